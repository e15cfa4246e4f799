// Main thread only; the constants may be read on any thread.
#pragma once

// The sprite-sheet catalogues: for each sheet its file, a constant per frame name and a
// creator per frame (create + the constant's name, first letter in upper case, + Sprite).
#include "app/TexturePackerDialog.h"
#include "app/TexturePackerLogin.h"
#include "app/TexturePackerMain.h"
#include "app/TexturePackerWumbleMain.h"
#include "app/TexturePackerWumbleUpdate.h"
