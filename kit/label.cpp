// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/label.h"

namespace kit {

Label::Label(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
    setIndent(0);
}

void Label::setCaption(const QString& caption) {
    // The main window's state labels are written at every press and never shown:
    // measuring their text through the font engine was most of a press's cost, and each
    // new text was a name change sent to every screen reader.
    if (isHidden()) {
        m_held = caption;
        return;
    }
    m_held.reset();
    setText(caption);
    adjustSize();
}

void Label::showEvent(QShowEvent* event) {
    if (m_held) {
        setText(*m_held);
        m_held.reset();
    }
    adjustSize();
    QLabel::showEvent(event);
}

} // namespace kit
