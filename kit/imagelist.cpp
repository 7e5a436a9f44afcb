// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/imagelist.h"

#include <QPainter>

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

} // namespace kit
