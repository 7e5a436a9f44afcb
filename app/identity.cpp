// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/identity.h"

#include "art/icons.h"

namespace app {

// On Windows the program file also carries the picture as its MAINICON resource for the
// shell, made from the same art at build time; the windows take it from here.
kit::Identity identity() {
    return {QStringLiteral("Zelvan"), QStringLiteral(ZELVAN_VERSION), QStringLiteral(ZELVAN_APP_ID),
            art::programIcon()};
}

} // namespace app
