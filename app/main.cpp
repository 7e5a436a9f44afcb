// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/project1.h"

int main(int argc, char** argv) { return app::Project1(argc, argv); }
