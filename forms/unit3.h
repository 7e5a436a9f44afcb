// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Help window: a fixed, read-only instruction text and an OK button. Closing it
// only hides it, so the text keeps its scroll position for the next time.
#pragma once

#include "kit/form.h"

#include "ui_unit3.h"

// The components are the generated members, named and ordered as in unit3.ui.
class TForm3 : public kit::Form, public Ui::TForm3 {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    void Button1Click();
};

extern TForm3* Form3;
