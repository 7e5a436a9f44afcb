// The main window: range toolbar, dot-matrix display, target field, status bar, the
// hidden state labels, the gate timer and the menu. Its handlers run the meter logic on
// these controls; the logic itself lives in meter/.
#pragma once

#include "kit/form.h"

#include <string>

class QAction;
class QMenu;
class QMenuBar;
namespace kit {
class Image;
class ImageList;
class Label;
class Panel;
class StatusBar;
class Timer;
class ToolBar;
class ToolButton;
} // namespace kit

class TForm1 : public kit::Form {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    kit::Panel* Panel1 = nullptr;
    kit::Panel* Panel2 = nullptr;
    kit::Image* Image1 = nullptr;
    kit::Image* Image2 = nullptr;
    kit::Image* Image3 = nullptr;
    kit::Image* Image4 = nullptr;
    kit::Image* Image5 = nullptr;
    kit::Image* Image6 = nullptr;
    kit::Image* Image7 = nullptr;
    kit::Image* Image8 = nullptr;
    kit::Image* Image9 = nullptr;
    kit::ImageList* ImageList1 = nullptr;
    kit::Label* Label1 = nullptr;
    kit::Label* Label2 = nullptr;
    kit::Timer* Timer1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Plik1 = nullptr;
    QMenu* Zakres1 = nullptr;
    QMenu* Pomoc1 = nullptr;
    QAction* Wyj1 = nullptr;
    QAction* Pomoc2 = nullptr;
    QAction* N1 = nullptr;
    QAction* OProgramie1 = nullptr;
    kit::ToolBar* ToolBar1 = nullptr;
    kit::ToolButton* ToolButton1 = nullptr;
    kit::Label* Label3 = nullptr;
    kit::StatusBar* StatusBar1 = nullptr;
    kit::ToolButton* ToolButton3 = nullptr;
    kit::ToolButton* ToolButton4 = nullptr;
    kit::ToolButton* ToolButton5 = nullptr;
    kit::ToolButton* ToolButton6 = nullptr;
    kit::ToolButton* ToolButton7 = nullptr;
    kit::ToolButton* ToolButton8 = nullptr;
    kit::ImageList* ImageList2 = nullptr;
    kit::ToolButton* ToolButton9 = nullptr;
    kit::Image* Image10 = nullptr;
    kit::Image* Image11 = nullptr;
    kit::Image* Image12 = nullptr;
    kit::Image* Image13 = nullptr;
    QAction* N20Hz1 = nullptr;
    QAction* N200Hz1 = nullptr;
    QAction* N2kHz1 = nullptr;
    QAction* N20kHz1 = nullptr;
    QAction* N200kHz1 = nullptr;
    QAction* N2MHz1 = nullptr;
    QAction* N20MHz1 = nullptr;
    kit::Image* Image14 = nullptr;

    void Image14MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint Pos);
    void Timer1Timer();
    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton7Click();
    void ToolButton8Click();
    void ToolButton9Click();
    void N20Hz1Click();
    void N200Hz1Click();
    void N2kHz1Click();
    void N20kHz1Click();
    void N200kHz1Click();
    void N2MHz1Click();
    void N20MHz1Click();
    void Wyj1Click();
    void Pomoc2Click();
    void OProgramie1Click();

private:
    void ShowReading(const std::string& Text, const kit::ImageList* GlyphList);
    void DrawCellGlyph(kit::Image* Cell, char32_t Ch, const kit::ImageList* GlyphList);
};

extern TForm1* Form1;
