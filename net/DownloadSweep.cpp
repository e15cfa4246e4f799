/*
 * Deletes leftover download files from the writable directory. run loads the recorded file names
 * once, then walks the folder and passes each regular file through a name test, the record test
 * and an age test before removing it.
 */
#include "net/DownloadSweep.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "app/Helpers.h"
#include "engine/core/Log.h"
#include "store/DataTableFile.h"

namespace fs = std::filesystem;

namespace {

// 32 hexadecimal digits and 4 dashes.
constexpr size_t kTaskIdLength = 36;
constexpr const char* kPartMarker = ".part";

bool taskIdPrefix(const std::string& name) {
    // The length test comes first, so the index of the dot and the loop's indices stay inside the
    // name.
    if (name.size() <= kTaskIdLength || name[kTaskIdLength] != '.') {
        return false;
    }
    for (size_t i = 0; i < kTaskIdLength; ++i) {
        const char c = name[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool DownloadSweep::downloadName(const std::string& name) {
    return taskIdPrefix(name);
}

bool DownloadSweep::partName(const std::string& name) {
    // The search starts after the id, at the dot that may itself begin the marker.
    return taskIdPrefix(name) && name.find(kPartMarker, kTaskIdLength) != std::string::npos;
}

int DownloadSweep::run() {
    std::set<std::string> recorded;
    for (const DataFileInfo& file : DataTableFile::instance()->list()) {
        recorded.insert(file.fileName);
    }
    const auto oldest = fs::file_time_type::clock::now() - kMinimumAge;
    std::error_code error;
    int removed = 0;
    // stepped by hand: the range loop's step throws when the folder changes under it
    for (fs::directory_iterator next(writeFilePath(), error), end; !error && next != end;
         next.increment(error)) {
        const fs::directory_entry& entry = *next;
        // Kept apart from the loop's error, so one unreadable entry does not end the walk.
        std::error_code entryError;
        if (!entry.is_regular_file(entryError)) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        // A piece goes even if recorded; a whole file only if unrecorded.
        if (!downloadName(name) || (!partName(name) && recorded.count(name) != 0)) {
            continue;
        }
        const auto written = entry.last_write_time(entryError);
        // A file written 30 seconds ago stays, as does one whose time cannot be read.
        if (entryError || written > oldest) {
            continue;
        }
        if (fs::remove(entry.path(), entryError)) {
            ++removed;
        }
    }
    if (removed > 0) {
        engine::logf(engine::LogPriority::Error, "main", "---------> swept %d unrecorded files",
                     removed);
    }
    return removed;
}
