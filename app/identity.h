// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Who the program is: its title, version, application id and icon, as the application
// object is given them. The values themselves come from the build and the art.
#pragma once

#include "kit/application.h"

namespace app {

kit::Identity identity();

} // namespace app
