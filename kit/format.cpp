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

QString formatKilobytes(std::uint64_t bytes, QChar separator) {
    // Integer rounding gives exactly what rounding the floating-point quotient would.
    const std::uint64_t kilobytes = bytes / 1024 + (bytes % 1024 >= 512 ? 1 : 0);
    return groupDigits(kilobytes, separator) + QStringLiteral(" KB");
}

} // namespace kit
