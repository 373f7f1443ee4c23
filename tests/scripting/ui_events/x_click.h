// Faked pointer input through the X server's test extension (kept apart: X11's macros clash
// with everything else).
#pragma once

namespace XClick {
/// Connects to $DISPLAY; false when there is none.
bool Open();
void Close();
/// Moves the pointer to the middle of the topmost window and presses or releases button 1.
void ButtonAtTopWindowCentre(bool down);
} // namespace XClick
