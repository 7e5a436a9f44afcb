// The meter's control operations on the main window's real controls. Made on the spot
// by each handler; it holds nothing but references to the form and a glyph list.
#pragma once

#include "meter/controls.h"

class TForm1;
namespace kit {
class Image;
class ImageList;
class Label;
} // namespace kit

class MeterBinding : public meter::Controls {
public:
    // Glyphs are drawn from `glyphs`, or from the form's own glyph list when it is null.
    explicit MeterBinding(TForm1& form, const kit::ImageList* glyphs = nullptr);

    // The picture control of a reading cell, and back; cellOf throws
    // std::invalid_argument for a picture that is not a reading cell.
    kit::Image* pictureOf(meter::Cell cell) const;
    meter::Cell cellOf(const kit::Image* picture) const;

    std::string caption(meter::Label label) const override;
    void setCaption(meter::Label label, const std::string& text) override;
    void drawGlyph(meter::Cell cell, int index) override;
    void setButtonDown(meter::RangeButton button, bool down) override;
    void setItemChecked(meter::RangeItem item, bool checked) override;
    void setPanelText(int panel, const std::string& text) override;
    void setOverlayVisible(meter::Overlay overlay, bool visible) override;

private:
    kit::Label* labelOf(meter::Label label) const;

    TForm1& m_form;
    const kit::ImageList& m_glyphs;
};
