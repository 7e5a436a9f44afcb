// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for start-up and memory: a Qt Widgets program that shows one window of the
// main window's size with one label in it, and runs its event loop, nothing more. The
// label brings in the font stack, which any window with text needs.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(225, 184);
    QLabel label(QStringLiteral("Rozdzielczość:"), &window);
    label.move(8, 8);
    window.show();
    return app.exec();
}
