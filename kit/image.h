// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A picture control: shows one bitmap at its top-left corner and reports every mouse
// press on it, the second press of a double-click included. It does no scaling.
#pragma once

#include <QImage>
#include <QWidget>

namespace kit {

class Image : public QWidget {
    Q_OBJECT
public:
    explicit Image(QWidget* parent = nullptr);

    // The control takes the new bitmap; the one it held before is released. `shows` is
    // what the picture stands for as text, as the one who drew it says; it is not drawn.
    void setPicture(const QImage& picture, const QString& shows = {});
    const QImage& picture() const { return m_picture; }
    const QString& shows() const { return m_shows; }
    // The window system's time of the press being reported, in its own milliseconds;
    // 0 when it gave none.
    quint64 pressTime() const { return m_pressTime; }

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    QString m_shows;
    quint64 m_pressTime = 0;
};

} // namespace kit
