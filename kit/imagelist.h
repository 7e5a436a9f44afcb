// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A list of same-sized pictures, drawn by index into fresh bitmaps. It holds the pictures
// only; which list is used where is the form's business.
#pragma once

#include <QImage>
#include <QObject>
#include <QVector>

namespace kit {

class ImageList : public QObject {
    Q_OBJECT
    Q_PROPERTY(int width READ width WRITE setWidth)
    Q_PROPERTY(int height READ height WRITE setHeight)
public:
    explicit ImageList(QObject* parent = nullptr);

    int width() const { return m_width; }
    int height() const { return m_height; }
    void setWidth(int width) { m_width = width; }
    void setHeight(int height) { m_height = height; }

    // Pictures of another size are refused with std::invalid_argument.
    void add(const QImage& picture);
    int count() const { return static_cast<int>(m_pictures.size()); }
    const QImage& at(int index) const;

    // A new bitmap of the list's size with picture `index` drawn at (0, 0) through its
    // alpha; pixels the picture leaves transparent stay transparent black.
    QImage bitmapOf(int index) const;

private:
    int m_width = 16;
    int m_height = 16;
    QVector<QImage> m_pictures;
};

} // namespace kit
