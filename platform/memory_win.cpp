#include "kit/memory.h"
#include "kit/platform.h"

#include "art/icons.h"

#include <QPixmap>

#include <windows.h>

namespace kit {

std::optional<MemoryStatus> queryMemoryStatus() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return MemoryStatus{status.ullTotalPhys, static_cast<int>(status.dwMemoryLoad)};
}

// The executable also carries the picture as its MAINICON resource for the shell (made
// from the same art at build time); the windows take it from the art library.
QIcon programIcon() { return QIcon(QPixmap::fromImage(art::programIcon())); }

} // namespace kit
