// Any thread: a constant.
#pragma once

// The font file of every label and edit box the app's scenes draw text with, under the
// app's assets.
inline constexpr const char* kFont = "fonts/HuaKangFangYuanTIW7-GB_0.ttf";
