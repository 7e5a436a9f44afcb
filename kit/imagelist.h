// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A list of same-sized pictures, drawn by index into fresh bitmaps, and the icons made from
// such pictures. It holds the pictures only; which list is used where is the form's business.
#pragma once

#include <QIcon>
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

// An icon of `picture` that Qt draws, at every size and device pixel ratio it asks for, by
// art::fitted: whole-number pixel repetition, centred on transparent, never smoothed. A
// QIcon made from one small pixmap would be smoothly enlarged at a scale of 2 and above.
// Modes other than Normal are the style's generated pixmaps of that picture.
QIcon pixelIcon(const QImage& picture);

} // namespace kit
