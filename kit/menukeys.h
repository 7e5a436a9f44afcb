// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic menu access keys: an item keeps the key its caption marks unless an earlier
// item of the same menu took it; the rest get the first free letter or digit, in order.
#pragma once

#include <QStringList>

class QMenu;
class QMenuBar;

namespace kit {

// Captions use "&" to mark a key and "&&" for a literal ampersand; "-" is a separator
// and gets no key. Returns the captions with the keys as assigned.
QStringList assignAccessKeys(const QStringList& captions);

// Assigns keys among the bar's titles and, recursively, among each menu's items.
void applyAccessKeys(QMenuBar* bar);
void applyAccessKeys(QMenu* menu);

} // namespace kit
