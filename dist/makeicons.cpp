// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: writes the program icon as the hicolor PNG sizes and as a Windows .ico,
// made from the 32 x 32 art by art::fitted, so the pixels stay square.
#include "art/icons.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>

namespace {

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
            !write(art::fitted(art, QSize(side, side)), QStringLiteral("%1/%2.png").arg(dir, name),
                   "png"))
            return 1;
    }
    return write(art, QString::fromLocal8Bit(argv[3]), "ico") ? 0 : 1;
}
