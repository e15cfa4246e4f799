// Main thread only.
// decode_peak_extra_mb: how far the resident memory of a process rises above its start while
// it decodes the card game's sheet (2024 x 2158) from its file, less the decoded picture it
// keeps: the file's bytes, libpng's state and whatever buffer the decoder holds beside the
// pixels. Each decode runs in a fresh child process, whose peak is reset before it starts, so
// that no memory freed by an earlier decode is counted or reused. game_sheet_decode_ms: the
// decode's time. Medians of a few runs.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ProcessMemory.h"
#include "assetgen/AssetPaths.h"
#include "engine/textures/Image.h"

namespace {

constexpr int kRuns = 5;

struct Figures {
    double peakExtraMb = -1;
    double decodeMs = -1;
    int width = 0;
    int height = 0;
};

// In the child: the figures of one decode.
Figures decodeOnce(const std::string& path) {
    Figures figures;
    if (!bench::resetPeakResidentSize()) {
        return figures;
    }
    const long startKb = bench::statusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    std::optional<engine::Image> image = engine::Image::decodeFile(path);
    const auto end = std::chrono::steady_clock::now();
    const long peakKb = bench::statusKb("VmHWM");
    if (!image || startKb < 0 || peakKb < 0) {
        return figures;
    }
    const double kept = static_cast<double>(image->pixels.size() * sizeof(uint32_t));
    figures.peakExtraMb = (static_cast<double>(peakKb - startKb) * 1024 - kept) / (1024 * 1024);
    figures.decodeMs = std::chrono::duration<double, std::milli>(end - start).count();
    figures.width = image->width;
    figures.height = image->height;
    return figures;
}

std::optional<Figures> decodeInChild(const std::string& path) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        const Figures figures = decodeOnce(path);
        const bool written = write(pipeEnds[1], &figures, sizeof figures) == sizeof figures;
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    Figures figures;
    const bool read = ::read(pipeEnds[0], &figures, sizeof figures) == sizeof figures;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || figures.peakExtraMb < -1e6 ||
        figures.decodeMs < 0) {
        return std::nullopt;
    }
    return figures;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    const std::string sheet = std::string(assetgen::kAppAssetsDir) + "Wumble/WumbleMain.png";
    std::vector<double> extras;
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const std::optional<Figures> figures = decodeInChild(sheet);
        if (!figures) {
            std::fprintf(stderr, "the game sheet %s did not decode\n", sheet.c_str());
            return 1;
        }
        std::fprintf(stderr, "%d x %d: %.2f MB above the picture at the peak, %.1f ms\n",
                     figures->width, figures->height, figures->peakExtraMb, figures->decodeMs);
        extras.push_back(figures->peakExtraMb);
        times.push_back(figures->decodeMs);
    }
    std::printf("decode_peak_extra_mb: %.2f\n", median(extras));
    std::printf("game_sheet_decode_ms: %.1f\n", median(times));
    return 0;
}
