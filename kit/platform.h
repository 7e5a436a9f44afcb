// Platform resources the forms use: the program icon as the system shows it.
// Memory figures are in memory.h.
#pragma once

#include <QIcon>

namespace kit {

QIcon programIcon();

} // namespace kit
