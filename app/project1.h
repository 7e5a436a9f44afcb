// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program body: initialise the application, create the three windows in order, run
// the message loop until the main window closes. Nothing is read or saved.
#pragma once

#include <functional>

namespace app {

// Returns the exit code: 0 after a normal end, 1 when creating the windows failed.
// `running`, when given, is called once the windows exist and before the loop runs.
int Project1(int& argc, char** argv, const std::function<void()>& running = {});

} // namespace app
