#include "forms/mainaccess.h"

#include "forms/unit1.h"

#include "art/patterns.h"
#include "kit/accessible.h"
#include "kit/image.h"
#include "kit/imagelist.h"
#include "meter/reading.h"
#include "meter/spoken.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Every picture a display cell can show, with the character it reads as.
std::vector<std::pair<QImage, char>> knownPictures(const kit::ImageList& glyphs) {
    std::vector<std::pair<QImage, char>> known;
    for (int i = 0; i < glyphs.count(); ++i)
        known.emplace_back(glyphs.bitmapOf(i), i < 10 ? static_cast<char>('0' + i)
                                               : i == meter::kCommaGlyph ? ','
                                                                         : ' ');
    using art::CellPicture;
    const std::pair<CellPicture, char> fixed[] = {
        {CellPicture::F, 'F'},     {CellPicture::Equals, '='}, {CellPicture::H, 'H'},
        {CellPicture::z, 'z'},     {CellPicture::k, 'k'},      {CellPicture::M, 'M'},
        {CellPicture::Blank, ' '}, {CellPicture::Zero, '0'}};
    for (const auto& [cell, ch] : fixed)
        known.emplace_back(art::cellPicture(cell), ch);
    return known;
}

} // namespace

std::string DisplayShows(const TForm1& form) {
    const kit::Image* positions[] = {form.Image1, form.Image2, form.Image3,
                                     form.Image4, form.Image5, form.Image6,
                                     form.Image7, form.Image8, form.Image9};
    // Later overlays lie above earlier ones; a shown overlay hides the cell below it.
    const std::pair<const kit::Image*, int> overlays[] = {
        {form.Image10, 6}, {form.Image11, 6}, {form.Image12, 4}, {form.Image13, 5}};
    for (const auto& [overlay, position] : overlays)
        if (!overlay->isHidden())
            positions[position] = overlay;
    const std::vector<std::pair<QImage, char>> known = knownPictures(*form.ImageList1);
    std::string shown;
    for (const kit::Image* cell : positions) {
        const auto match = std::find_if(known.begin(), known.end(), [cell](const auto& k) {
            return k.first == cell->picture();
        });
        shown += cell->picture().isNull() ? ' ' : match != known.end() ? match->second : '?';
    }
    return shown;
}

void MakeMainWindowAccessible(TForm1& form) {
    // The display's frame, with its face and every cell inside it.
    kit::setAccessibleReadout(form.Panel1, QAccessible::StaticText, [&form] {
        return QString::fromStdString(meter::SpokenReading(DisplayShows(form)));
    });
    form.Image14->setAccessibleName(QStringLiteral("Pole pomiarowe"));
    form.Image14->setAccessibleDescription(
        QStringLiteral("Podczas pomiaru trzymaj kursor myszy na tym polu."));
}
