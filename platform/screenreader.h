// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a screen reader is on now: assistive technology listens (Qt's accessibility is
// active) and either the desktop's switch for a screen reader is on or one started by hand
// is a client of the accessibility bus; tools that only read the accessible tree do not
// count. Asked without waiting: on() gives the answer found last and asks again, at most
// every few seconds; the accessibility bus is joined on a thread of its own, and nothing
// here waits on the buses. On Linux (screenreader_linux.cpp) through the buses; elsewhere
// (screenreader_none.cpp) never.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace platform {

class ScreenReader : public QObject {
public:
    explicit ScreenReader(QObject* parent = nullptr);
    ~ScreenReader() override;

    bool on();
    // Whether screen readers of this desktop's accessibility bus refresh what they show of
    // a text on its changes only when the text is editable: those of AT-SPI 2.52 and
    // later, whose registry offers a help text beside the name. False until the bus has
    // been asked, which on() starts.
    bool editableTextOnly() const;
    // `changed` runs when the answer above differs from the one before.
    void onEditableTextOnlyChanged(std::function<void()> changed);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace platform
