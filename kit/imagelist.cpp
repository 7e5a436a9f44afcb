// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/imagelist.h"

#include "art/icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <stdexcept>
#include <string>

namespace kit {

ImageList::ImageList(QObject* parent) : QObject(parent) {}

void ImageList::add(const QImage& picture) {
    if (picture.width() != m_width || picture.height() != m_height)
        throw std::invalid_argument("picture does not match the image list's size");
    m_pictures.push_back(picture);
}

const QImage& ImageList::at(int index) const {
    if (index < 0 || index >= count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return m_pictures[index];
}

QImage ImageList::bitmapOf(int index) const {
    const QImage& picture = at(index);
    QImage bitmap(m_width, m_height, QImage::Format_ARGB32);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, picture);
    return bitmap;
}

namespace {

class PixelIconEngine final : public QIconEngine {
public:
    explicit PixelIconEngine(const QImage& picture) : m_picture(picture) {}

    QIconEngine* clone() const override { return new PixelIconEngine(m_picture); }
    QString key() const override { return QStringLiteral("zelvan.pixel"); }

    // Exactly the size asked for, so that QIcon gives it the device pixel ratio it was
    // asked for and the painter draws it one to one.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QPixmap out = QPixmap::fromImage(art::fitted(m_picture, size));
        if (mode == QIcon::Normal || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return out;
        QStyleOption option;
        option.palette = QApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, out, &option);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatio();
        QPixmap shown = pixmap(rect.size() * ratio, mode, state);
        shown.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), shown);
    }

    bool isNull() override { return m_picture.isNull(); }

private:
    const QImage m_picture;
};

} // namespace

QIcon pixelIcon(const QImage& picture) { return QIcon(new PixelIconEngine(picture)); }

} // namespace kit
