// The About window: name, version, credit line and two memory figures taken once, when
// the window is created. Closing it only hides it; it never refreshes its figures.
#pragma once

#include "kit/form.h"

class QPushButton;
namespace kit {
class Bevel;
class Image;
class Label;
} // namespace kit

class TForm2 : public kit::Form {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    kit::Label* Label1 = nullptr;
    kit::Label* Label2 = nullptr;
    kit::Label* Label3 = nullptr;
    kit::Label* Label4 = nullptr;
    kit::Bevel* Bevel1 = nullptr;
    QPushButton* Button1 = nullptr;
    kit::Image* Image1 = nullptr;
    kit::Label* Label5 = nullptr;
    kit::Label* Label6 = nullptr;
    kit::Label* Label7 = nullptr;
    kit::Label* Label8 = nullptr;

    void FormCreate();
    void Button1Click();
};

extern TForm2* Form2;
