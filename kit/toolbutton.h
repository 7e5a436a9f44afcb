// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A tool button with a sticky Down state: checkable, so the Down button is exposed as
// checked, but only the program sets that state; a click reports itself and no more.
#pragma once

#include <QToolButton>

namespace kit {

class ToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit ToolButton(QWidget* parent = nullptr);

protected:
    // QToolButton would toggle itself on a click; the program's command decides instead.
    void nextCheckState() override {}
};

} // namespace kit
