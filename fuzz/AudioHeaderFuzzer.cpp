// An audio file's headers (WAV or MP3), as a downloaded card audio reaches the player: its
// playing time read from the bytes in memory and from the same bytes as a file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "FuzzHarness.h"
#include "engine/audio/AudioFileLength.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzHarness::setUp();
    const std::string bytes = FuzzHarness::text(data, size);
    const std::optional<double> inMemory = engine::audio::audioLength(bytes);
    if (inMemory && !(std::isfinite(*inMemory) && *inMemory >= 0)) {
        std::fprintf(stderr, "a playing time of %f seconds\n", *inMemory);
        std::abort();
    }
    const std::string path = FuzzHarness::dataDir() + "writable/input.audio";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const std::optional<double> fromFile = engine::audio::audioFileLength(path);
    if (fromFile && !(std::isfinite(*fromFile) && *fromFile >= 0)) {
        std::fprintf(stderr, "a playing time of %f seconds\n", *fromFile);
        std::abort();
    }
    return 0;
}
