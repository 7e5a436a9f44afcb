// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Text panels on a QStatusBar with the classic panel widths: each panel takes its width,
// the gap to the next included, and the last one reaches the bar's right end. The panels
// are labels, so their text is what a screen reader reads. Ours because QStatusBar sizes
// its widgets by their contents and draws their frames outside them.
#pragma once

#include <QString>

#include <initializer_list>

class QLabel;
class QStatusBar;

namespace kit {

struct StatusPanel {
    QString text;
    int width;
};

// Call once, on a bar that has no widgets yet. There is no size grip.
void addStatusPanels(QStatusBar* bar, std::initializer_list<StatusPanel> panels);

// Panel `index`, counted from 0; throws std::out_of_range for one that does not exist.
QLabel* statusPanel(const QStatusBar* bar, int index);

} // namespace kit
