// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Number formatting as the forms show it: whole numbers grouped by threes with the
// thousands separator taken from the locale once, at start-up.
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

#include <cstdint>

namespace kit {

// The first character of a locale's group separator, or a comma when it has none.
QChar thousandSeparatorFrom(const QString& groupSeparator);

// Takes the separator from the locale; later changes of the locale are not seen.
void captureFormatSettings(const QLocale& locale);
QChar thousandSeparator();

// Digits grouped by threes: 1234567 -> "1,234,567".
QString groupDigits(std::uint64_t value, QChar separator);

// A memory total as the About window shows it: bytes / 1024 rounded to nearest, halves
// up, grouped, then " KB", while that takes at most eight digits (below 95.4 GiB); else
// the same in the first of MB, GB, TB that does, so that the figure always fits beside
// its caption.
QString formatMemoryTotal(std::uint64_t bytes, QChar separator);

} // namespace kit
