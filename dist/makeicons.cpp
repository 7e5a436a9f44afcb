// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: writes the program icon as the hicolor PNG sizes and as a Windows .ico,
// scaled from the 32 x 32 art by whole factors only, so the pixels stay square.
#include "art/icons.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>

namespace {

// Each size takes the largest whole factor whose picture fits, centred on a transparent
// square. Below the art's own size the picture is halved: every second column from the
// second and every second row from the first, the phase that keeps the display, the dial
// and two of the three lamps (a one-pixel outline loses one side either way).
QImage scaled(const QImage& art, int side) {
    const int factor = side / art.width();
    const bool half = factor == 0;
    const int picture = half ? art.width() / 2 : art.width() * factor;
    QImage out(side, side, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const int offset = (side - picture) / 2;
    for (int y = 0; y < picture; ++y)
        for (int x = 0; x < picture; ++x) {
            const QRgb pixel =
                half ? art.pixel(2 * x + 1, 2 * y) : art.pixel(x / factor, y / factor);
            out.setPixel(offset + x, offset + y, pixel);
        }
    return out;
}

bool write(const QImage& image, const QString& path, const char* format) {
    QImageWriter writer(path, format);
    if (writer.write(image))
        return true;
    std::fprintf(stderr, "makeicons: %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // for the image format plugins (ico)
    if (argc < 5) {
        std::fprintf(stderr, "usage: makeicons OUTDIR ICON_NAME ICO_FILE SIDE...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const QImage art = art::programIcon();
    for (int i = 4; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(outDir).arg(side);
        if (side < art.width() / 2 || !QDir().mkpath(dir) ||
            !write(scaled(art, side), QStringLiteral("%1/%2.png").arg(dir, name), "png"))
            return 1;
    }
    return write(art, QString::fromLocal8Bit(argv[3]), "ico") ? 0 : 1;
}
