// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/statusbar.h"

#include <QLabel>
#include <QStatusBar>

#include <stdexcept>
#include <string>

namespace kit {

namespace {

// QStatusBar draws each panel's sunken frame 2 px beside its label and 1 px above and
// below it, and puts 6 px between labels: 2 px between frames.
constexpr int kFrameBeside = 2;
constexpr int kLabelGap = 6;

} // namespace

void addStatusPanels(QStatusBar* bar, std::initializer_list<StatusPanel> panels) {
    bar->setSizeGripEnabled(false);
    // Without these margins the last frame would end past the bar's right and bottom edges.
    bar->setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false); // lets a margin be negative
    bar->setContentsMargins(0, 0, kFrameBeside, -1);
    int left = static_cast<int>(panels.size());
    for (const StatusPanel& panel : panels) {
        auto* label = new QLabel(panel.text);
        label->setTextFormat(Qt::PlainText);
        if (--left > 0)
            label->setFixedWidth(panel.width - kLabelGap);
        bar->addWidget(label, left > 0 ? 0 : 1);
    }
}

QLabel* statusPanel(const QStatusBar* bar, int index) {
    const QList<QLabel*> panels = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    if (index < 0 || index >= panels.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return panels[index];
}

} // namespace kit
