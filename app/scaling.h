// Whole-number scaling: the pictures are pixel art, so the factor by which Qt scales the
// windows is rounded to a whole number before the application object exists. At 96 dpi
// (factor 1) nothing changes. It does not decide the layout; that stays the forms'.
#pragma once

namespace app {

// Rounds the screen-derived factor and any factor the user sets in QT_SCALE_FACTOR or
// QT_SCREEN_SCALE_FACTORS to the nearest whole number, at least 1. Call before the
// application object is made.
void useWholeScaleFactors();

} // namespace app
