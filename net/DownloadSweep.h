// Main thread, at start-up, before any download runs.
#pragma once

#include <chrono>
#include <string>

// Clears the writable directory of what interrupted downloads leave: files that no record of the
// file table names (a kill between the rename and the insert) and the ".part" pieces of
// transfers that never ended. Only names a download can have are touched, and only files older
// than a minute, so that a download another instance runs is left alone.
class DownloadSweep {
public:
    static constexpr std::chrono::seconds kMinimumAge{60};

    // Answers how many files were removed.
    static int run();

    // "<task id>.<suffix>" or such a name followed by ".part-" and more; a task id is
    // 8-4-4-4-12 hexadecimal digits.
    static bool downloadName(const std::string& name);
    static bool partName(const std::string& name);
};
