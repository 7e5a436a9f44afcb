// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/format.h"

namespace kit {

namespace {
QChar capturedSeparator = QLatin1Char(',');
}

QChar thousandSeparatorFrom(const QString& groupSeparator) {
    return groupSeparator.isEmpty() ? QLatin1Char(',') : groupSeparator.front();
}

void captureFormatSettings(const QLocale& locale) {
    capturedSeparator = thousandSeparatorFrom(locale.groupSeparator());
}

QChar thousandSeparator() { return capturedSeparator; }

QString groupDigits(std::uint64_t value, QChar separator) {
    const QString digits = QString::number(value);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

namespace {

// bytes / 1024^power rounded to nearest, halves up. Integer rounding gives exactly what
// rounding the floating-point quotient would.
std::uint64_t roundedQuotient(std::uint64_t bytes, int power) {
    const std::uint64_t unit = std::uint64_t{1} << (10 * power);
    return bytes / unit + (bytes % unit >= unit / 2 ? 1 : 0);
}

} // namespace

QString formatMemoryTotal(std::uint64_t bytes, QChar separator) {
    static const char* const units[] = {" KB", " MB", " GB", " TB"};
    constexpr std::uint64_t kLimit = 100'000'000; // nine digits no longer fit
    int power = 1;
    while (power < 4 && roundedQuotient(bytes, power) >= kLimit)
        ++power;
    return groupDigits(roundedQuotient(bytes, power), separator) + QLatin1String(units[power - 1]);
}

} // namespace kit
