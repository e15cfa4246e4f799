// Main thread only.
#pragma once

// Asks the host's activity to turn the screen to portrait (true) or landscape, and
// reshapes the engine's view to match: frame and design resolution change sides,
// the content scale stays. When the host has no such method nothing changes.
void setAppOrientation(bool portrait);
