// Any thread.
#pragma once

#include <optional>
#include <string>

namespace engine::audio {

// The playing time in seconds of a WAV or MP3 file, read from its headers (and, for a
// constant-bit-rate MP3, its size); nothing when it is neither or its headers make no sense.
std::optional<double> audioFileLength(const std::string& path);

// The same for a whole file already in memory.
std::optional<double> audioLength(const std::string& bytes);

}  // namespace engine::audio
