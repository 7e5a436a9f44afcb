#include "forms/unit1.h"

#include "ui_unit1.h"

#include "forms/meterbinding.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "art/icons.h"
#include "art/patterns.h"
#include "art/targetfield.h"
#include "kit/accesskeys.h"
#include "kit/connect.h"
#include "meter/gate.h"
#include "meter/ranges.h"
#include "meter/reading.h"

#include <utility>

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : kit::Form(parent) {
    Ui::TForm1 ui;
    ui.setupUi(this); // starts the gate timer
    Panel1 = ui.Panel1;
    Panel2 = ui.Panel2;
    Image1 = ui.Image1;
    Image2 = ui.Image2;
    Image3 = ui.Image3;
    Image4 = ui.Image4;
    Image5 = ui.Image5;
    Image6 = ui.Image6;
    Image7 = ui.Image7;
    Image8 = ui.Image8;
    Image9 = ui.Image9;
    ImageList1 = ui.ImageList1;
    Label1 = ui.Label1;
    Label2 = ui.Label2;
    Timer1 = ui.Timer1;
    MainMenu1 = ui.MainMenu1;
    Plik1 = ui.Plik1;
    Zakres1 = ui.Zakres1;
    Pomoc1 = ui.Pomoc1;
    Wyj1 = ui.Wyj1;
    Pomoc2 = ui.Pomoc2;
    N1 = ui.N1;
    OProgramie1 = ui.OProgramie1;
    ToolBar1 = ui.ToolBar1;
    ToolButton1 = ui.ToolButton1;
    Label3 = ui.Label3;
    StatusBar1 = ui.StatusBar1;
    ToolButton3 = ui.ToolButton3;
    ToolButton4 = ui.ToolButton4;
    ToolButton5 = ui.ToolButton5;
    ToolButton6 = ui.ToolButton6;
    ToolButton7 = ui.ToolButton7;
    ToolButton8 = ui.ToolButton8;
    ImageList2 = ui.ImageList2;
    ToolButton9 = ui.ToolButton9;
    Image10 = ui.Image10;
    Image11 = ui.Image11;
    Image12 = ui.Image12;
    Image13 = ui.Image13;
    N20Hz1 = ui.N20Hz1;
    N200Hz1 = ui.N200Hz1;
    N2kHz1 = ui.N2kHz1;
    N20kHz1 = ui.N20kHz1;
    N200kHz1 = ui.N200kHz1;
    N2MHz1 = ui.N2MHz1;
    N20MHz1 = ui.N20MHz1;
    Image14 = ui.Image14;

    // Pictures, image lists and status panels, as the form description would carry them.
    using art::CellPicture;
    const std::pair<kit::Image*, CellPicture> cells[] = {
        {Image1, CellPicture::F},     {Image2, CellPicture::Equals}, {Image3, CellPicture::Blank},
        {Image4, CellPicture::Blank}, {Image5, CellPicture::Blank},  {Image6, CellPicture::Blank},
        {Image7, CellPicture::Blank}, {Image8, CellPicture::H},      {Image9, CellPicture::z},
        {Image10, CellPicture::k},    {Image11, CellPicture::M},     {Image12, CellPicture::Zero},
        {Image13, CellPicture::Zero}};
    for (const auto& [cell, picture] : cells)
        cell->setPicture(art::cellPicture(picture));
    Image14->setPicture(art::targetField());
    for (int i = 0; i < art::kGlyphCount; ++i)
        ImageList1->add(art::glyph(i));
    for (int i = 0; i < art::kRangeIconCount; ++i)
        ImageList2->add(art::rangeIcon(i));
    ToolBar1->setImages(ImageList2);
    StatusBar1->addPanel(QStringLiteral("Rozdzielczość:"), 80);
    StatusBar1->addPanel(QStringLiteral("1Hz"), 50);
    const std::pair<QAction*, art::MenuPicture> menuPictures[] = {
        {Wyj1, art::MenuPicture::Footprints},
        {Pomoc2, art::MenuPicture::Book},
        {OProgramie1, art::MenuPicture::Balloon}};
    for (const auto& [item, picture] : menuPictures)
        item->setIcon(QPixmap::fromImage(art::withCornerTransparent(art::menuPicture(picture))));
    kit::applyAccessKeys(MainMenu1);
    setBorder(Border::Single);
    setClientSize(225, 184);

    kit::on(Image14, &kit::Image::mouseDown, this, &TForm1::Image14MouseDown);
    kit::on(Timer1, &kit::Timer::timer, this, &TForm1::Timer1Timer);
    const std::pair<kit::ToolButton*, void (TForm1::*)()> buttons[] = {
        {ToolButton3, &TForm1::ToolButton3Click}, {ToolButton4, &TForm1::ToolButton4Click},
        {ToolButton5, &TForm1::ToolButton5Click}, {ToolButton6, &TForm1::ToolButton6Click},
        {ToolButton7, &TForm1::ToolButton7Click}, {ToolButton8, &TForm1::ToolButton8Click},
        {ToolButton9, &TForm1::ToolButton9Click}};
    for (const auto& [button, handler] : buttons)
        kit::on(button, &kit::ToolButton::clicked, this, handler);
    const std::pair<QAction*, void (TForm1::*)()> items[] = {
        {N20Hz1, &TForm1::N20Hz1Click},     {N200Hz1, &TForm1::N200Hz1Click},
        {N2kHz1, &TForm1::N2kHz1Click},     {N20kHz1, &TForm1::N20kHz1Click},
        {N200kHz1, &TForm1::N200kHz1Click}, {N2MHz1, &TForm1::N2MHz1Click},
        {N20MHz1, &TForm1::N20MHz1Click},   {Wyj1, &TForm1::Wyj1Click},
        {Pomoc2, &TForm1::Pomoc2Click},     {OProgramie1, &TForm1::OProgramie1Click}};
    for (const auto& [item, handler] : items)
        kit::on(item, &QAction::triggered, this, handler);
}

void TForm1::Image14MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    meter::Pulse(MeterBinding(*this));
}

void TForm1::Timer1Timer() { ShowReading(meter::LatchGate(MeterBinding(*this)), ImageList1); }

void TForm1::ToolButton3Click() { meter::SelectRange(MeterBinding(*this), 1); }
void TForm1::ToolButton4Click() { meter::SelectRange(MeterBinding(*this), 2); }
void TForm1::ToolButton5Click() { meter::SelectRange(MeterBinding(*this), 3); }
void TForm1::ToolButton6Click() { meter::SelectRange(MeterBinding(*this), 4); }
void TForm1::ToolButton7Click() { meter::SelectRange(MeterBinding(*this), 5); }
void TForm1::ToolButton8Click() { meter::SelectRange(MeterBinding(*this), 6); }
void TForm1::ToolButton9Click() { meter::SelectRange(MeterBinding(*this), 7); }
void TForm1::N20Hz1Click() { meter::SelectRange(MeterBinding(*this), 1); }
void TForm1::N200Hz1Click() { meter::SelectRange(MeterBinding(*this), 2); }
void TForm1::N2kHz1Click() { meter::SelectRange(MeterBinding(*this), 3); }
void TForm1::N20kHz1Click() { meter::SelectRange(MeterBinding(*this), 4); }
void TForm1::N200kHz1Click() { meter::SelectRange(MeterBinding(*this), 5); }
void TForm1::N2MHz1Click() { meter::SelectRange(MeterBinding(*this), 6); }
void TForm1::N20MHz1Click() { meter::SelectRange(MeterBinding(*this), 7); }

void TForm1::Wyj1Click() { close(); }
void TForm1::Pomoc2Click() { Form3->Show(); }
void TForm1::OProgramie1Click() { Form2->Show(); }

void TForm1::ShowReading(const std::string& Text, const kit::ImageList* GlyphList) {
    const MeterBinding binding(*this, GlyphList);
    meter::ShowReading(Text, [this, &binding, GlyphList](meter::Cell cell, char32_t ch) {
        DrawCellGlyph(binding.pictureOf(cell), ch, GlyphList);
    });
}

void TForm1::DrawCellGlyph(kit::Image* Cell, char32_t Ch, const kit::ImageList* GlyphList) {
    MeterBinding binding(*this, GlyphList);
    meter::DrawCellGlyph(binding, binding.cellOf(Cell), Ch);
}
