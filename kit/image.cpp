// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/image.h"

#include <QMouseEvent>
#include <QPainter>

namespace kit {

Image::Image(QWidget* parent) : QWidget(parent) {}

// The same picture again is not drawn again, which would only wake the window system.
void Image::setPicture(const QImage& picture, const QString& shows) {
    const bool same = picture == m_picture;
    m_picture = picture;
    m_shows = shows;
    if (!same)
        update();
    emit pictureChanged();
}

void Image::paintEvent(QPaintEvent*) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void Image::mousePressEvent(QMouseEvent* event) {
    m_pressTime = event->timestamp();
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

// Qt delivers the second press of a double-click as a double-click event, not a press.
void Image::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

} // namespace kit
