#include "app/scaling.h"

#include <QByteArray>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// "1.5" gives "2"; text that is not a number stays as it is, for Qt to judge.
QByteArray rounded(const QByteArray& factor) {
    bool ok = false;
    const double f = factor.toDouble(&ok);
    if (!ok || !(f > 0))
        return factor;
    return QByteArray::number(std::max(1.0, std::floor(f + 0.5)));
}

// QT_SCREEN_SCALE_FACTORS is a ";"-separated list of factors or name=factor pairs.
QByteArray roundedList(const QByteArray& list) {
    QList<QByteArray> items = list.split(';');
    for (QByteArray& item : items) {
        const qsizetype eq = item.lastIndexOf('=');
        item = item.left(eq + 1) + rounded(item.mid(eq + 1));
    }
    return items.join(';');
}

} // namespace

void useWholeScaleFactors() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", rounded(qgetenv("QT_SCALE_FACTOR")));
    if (qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS"))
        qputenv("QT_SCREEN_SCALE_FACTORS", roundedList(qgetenv("QT_SCREEN_SCALE_FACTORS")));
}

} // namespace app
