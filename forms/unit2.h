// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The About window: name, version, credit line and two memory figures taken once, when
// the window is created. Closing it only hides it; it never refreshes its figures.
#pragma once

#include "kit/form.h"

#include "ui_unit2.h"

// The components are the generated members, named and ordered as in unit2.ui.
class TForm2 : public kit::Form, public Ui::TForm2 {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    void FormCreate();
    void Button1Click();
};

extern TForm2* Form2;
