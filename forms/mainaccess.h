// What assistive technology is told of the main window beyond its controls' own names: the
// display as one object named by its reading, and the target field's name and purpose. It
// adds nothing that is drawn and keeps no state of its own in the form.
#pragma once

#include <string>

class TForm1;

// The characters display positions 1 to 9 show now, overlays included, read back from
// the cells' pictures: a digit, ',', a letter or '=', ' ' for an unlit cell, '?' for a
// picture that is none of the display's.
std::string DisplayShows(const TForm1& form);

void MakeMainWindowAccessible(TForm1& form);
