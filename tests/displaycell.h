// Reads a 16 x 22 display cell back from screen pixels, for the tests that watch the real
// program from outside. It knows only the art, not where a window puts its cells.
#pragma once

#include "art/patterns.h"

#include <QImage>
#include <QString>

#include <utility>

// "0".."9", "," or " " from the glyph list, or the name of a fixed picture: "F", "=", "H",
// "z", "k", "M", "_" (blank) or "o" (overlay zero); "?" when it matches nothing.
inline QString readCell(const QImage& cell) {
    const QImage rgb = cell.convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < art::kGlyphCount; ++i)
        if (rgb == art::glyph(i).convertToFormat(QImage::Format_RGB32))
            return i < 10 ? QString::number(i) : (i == 10 ? "," : " ");
    const std::pair<art::CellPicture, const char*> pictures[] = {
        {art::CellPicture::F, "F"},     {art::CellPicture::Equals, "="}, {art::CellPicture::H, "H"},
        {art::CellPicture::z, "z"},     {art::CellPicture::k, "k"},      {art::CellPicture::M, "M"},
        {art::CellPicture::Blank, "_"}, {art::CellPicture::Zero, "o"}};
    for (const auto& [picture, name] : pictures)
        if (rgb == art::cellPicture(picture).convertToFormat(QImage::Format_RGB32))
            return name;
    return "?";
}
