// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: range toolbar, dot-matrix display, target field, status bar, the
// hidden state labels, the gate timer and the menu. Its handlers run the meter logic on
// these controls; the logic itself lives in meter/.
#pragma once

#include "kit/form.h"

#include "meter/schedule.h"
#include "platform/inputfence.h"

#include "ui_unit1.h"

#include <QTimer>

#include <string>

// The components are the generated members, named and ordered as in unit1.ui. Beside them
// the form keeps the gate schedule (which gate is running and the presses that came in for
// the gates after it), the one timer that brings the next look at the gates when the
// schedule asks for it, and the window system's confirmation that input is in.
class TForm1 : public kit::Form, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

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

    // Draws a reading's text on the display, as a gate's close does.
    void ShowReading(const std::string& Text, const kit::ImageList* GlyphList);

private:
    void DrawCellGlyph(kit::Image* Cell, char32_t Ch, const kit::ImageList* GlyphList);
    void FollowTimer();
    void LookAtGates();
    void InputConfirmed(std::uint32_t time);

    meter::Gates m_gates;
    QTimer m_look;
    platform::InputFence m_fence;
};

extern TForm1* Form1;
