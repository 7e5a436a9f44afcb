// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one policy on mouse input, applied where each of its top-level windows and
// lists receives its mouse events from the window system: one filter on the window's
// QWindow, ahead of every widget in it, so that nothing depends on the order filters were
// installed in. It decides two things:
// - Steady windows and lists: one that opens under a pointer at rest takes no press until
//   the pointer moves. Presses from a device wired into the mouse keep coming while the
//   user works the menus and windows from the keyboard; without this they would pick the
//   item under the pointer, close the list, or click whatever of a window came to lie
//   under the pointer. A list opened by a press is not held.
// - Every press that any watched window receives, held or not, is reported by pressed().
// Windows not handed in are not watched. Nothing is drawn.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QMenu;
class QMenuBar;

namespace kit {

class InputPolicy : public QObject {
    Q_OBJECT
public:
    // The application's policy, made on first use; it goes with the application.
    static InputPolicy* instance();

    // `window`, a top-level widget, has its mouse input decided here from now on.
    void watch(QWidget* window, bool steady);

signals:
    // A mouse button went down on a watched window, whether the press was held or not.
    void pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    struct Watched {
        QPointer<QWidget> top;
        bool steady;
        // Where the pointer was when the window opened with no button down, until it
        // leaves that spot.
        std::optional<QPoint> restingAt;
    };
    Watched* find(const QObject* top);
    Watched* findByWindow(const QObject* window);
    bool mouse(Watched& delivered, QEvent* event);

    std::vector<Watched> m_windows;
};

// The main window: its presses are reported, none is held.
void watchInput(QWidget* window);
// For every list of the bar, and the lists inside them.
void makePopupsSteady(QMenuBar* bar);
void makePopupsSteady(QMenu* menu);
// For a window and everything in it.
void makeWindowSteady(QWidget* window);

} // namespace kit
