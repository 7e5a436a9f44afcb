// The Help window: a fixed, read-only instruction text and an OK button. Closing it
// only hides it, so the text keeps its scroll position for the next time.
#pragma once

#include "kit/form.h"

class QPlainTextEdit;
class QPushButton;

class TForm3 : public kit::Form {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click();
};

extern TForm3* Form3;
