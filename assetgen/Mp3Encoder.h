// One thread at a time.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

// Turns WAV files into MP3 files with the lame command, a few at a time.
class Mp3Encoder {
public:
    struct Job {
        std::string wavPath;
        std::string mp3Path;
    };

    explicit Mp3Encoder(std::string lamePath, int parallel = 4);

    // False with `error` set when lame could not be started or failed on a file.
    bool encode(const std::vector<Job>& jobs, std::string* error) const;

private:
    std::string m_lamePath;
    int m_parallel;
};

}  // namespace assetgen
