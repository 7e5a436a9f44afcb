#include "forms/meterbinding.h"

#include "forms/unit1.h"

#include "kit/image.h"
#include "kit/imagelist.h"
#include "kit/label.h"
#include "kit/statusbar.h"
#include "kit/toolbar.h"

#include <QAction>

#include <stdexcept>

namespace {

template <class E> std::size_t at(E e) { return static_cast<std::size_t>(e); }

} // namespace

MeterBinding::MeterBinding(TForm1& form, const kit::ImageList* glyphs)
    : m_form(form), m_glyphs(glyphs ? *glyphs : *form.ImageList1) {}

kit::Image* MeterBinding::pictureOf(meter::Cell cell) const {
    kit::Image* cells[] = {m_form.Image3, m_form.Image4};
    return cells[at(cell)];
}

meter::Cell MeterBinding::cellOf(const kit::Image* picture) const {
    for (meter::Cell cell : {meter::Cell::Image3, meter::Cell::Image4})
        if (pictureOf(cell) == picture)
            return cell;
    throw std::invalid_argument("not a reading cell");
}

kit::Label* MeterBinding::labelOf(meter::Label label) const {
    kit::Label* labels[] = {m_form.Label1, m_form.Label2, m_form.Label3};
    return labels[at(label)];
}

std::string MeterBinding::caption(meter::Label label) const {
    return labelOf(label)->caption().toStdString();
}

void MeterBinding::setCaption(meter::Label label, const std::string& text) {
    labelOf(label)->setCaption(QString::fromStdString(text));
}

void MeterBinding::drawGlyph(meter::Cell cell, int index) {
    pictureOf(cell)->setPicture(m_glyphs.bitmapOf(index));
}

void MeterBinding::setButtonDown(meter::RangeButton button, bool down) {
    kit::ToolButton* buttons[] = {m_form.ToolButton3, m_form.ToolButton4, m_form.ToolButton5,
                                  m_form.ToolButton6, m_form.ToolButton7, m_form.ToolButton8,
                                  m_form.ToolButton9};
    buttons[at(button)]->setStayDown(down);
}

void MeterBinding::setItemChecked(meter::RangeItem item, bool checked) {
    QAction* items[] = {m_form.N20Hz1,   m_form.N200Hz1, m_form.N2kHz1, m_form.N20kHz1,
                        m_form.N200kHz1, m_form.N2MHz1,  m_form.N20MHz1};
    items[at(item)]->setChecked(checked);
}

void MeterBinding::setPanelText(int panel, const std::string& text) {
    m_form.StatusBar1->setPanelText(panel, QString::fromStdString(text));
}

void MeterBinding::setOverlayVisible(meter::Overlay overlay, bool visible) {
    kit::Image* overlays[] = {m_form.Image10, m_form.Image11, m_form.Image12, m_form.Image13};
    overlays[at(overlay)]->setVisible(visible);
}
