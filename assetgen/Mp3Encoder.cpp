/*
 * Converts WAV files by running one lame process for each job, at most m_parallel at a time.
 * encode() starts processes up to the limit and then reaps one before starting another, with
 * `running` tying each pid to its job so that a failure can name its file. After a failure the
 * loop takes no further job, and the remaining processes are reaped before returning.
 */
#include "Mp3Encoder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <utility>

extern char** environ;

namespace assetgen {

// A limit below 1 would make encode() wait with nothing running.
Mp3Encoder::Mp3Encoder(std::string lamePath, int parallel)
    : m_lamePath(std::move(lamePath)), m_parallel(parallel < 1 ? 1 : parallel) {}

bool Mp3Encoder::encode(const std::vector<Job>& jobs, std::string* error) const {
    std::map<pid_t, const Job*> running;
    bool ok = true;
    auto waitOne = [&]() {
        int status = 0;
        // This waits for any child of the process, so a pid absent from `running` is passed over.
        pid_t done = waitpid(-1, &status, 0);
        if (done < 0) {
            ok = false;
            // With nothing left to reap, emptying the map ends the loops that wait on it.
            running.clear();
            return;
        }
        auto job = running.find(done);
        if (job == running.end()) {
            return;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ok = false;
            if (error != nullptr) {
                *error = "lame failed on " + job->second->wavPath;
            }
        }
        running.erase(job);
    };
    for (const Job& job : jobs) {
        if (!ok) {
            break;
        }
        while (static_cast<int>(running.size()) >= m_parallel) {
            waitOne();
        }
        // mono, 32 kbit/s: small files that every decoder reads
        std::vector<std::string> args = {m_lamePath, "--quiet", "-m",        "m",
                                         "-b",       "32",      job.wavPath, job.mp3Path};
        // These pointers lead into `args`, which must stay unchanged until posix_spawn returns.
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, m_lamePath.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            ok = false;
            if (error != nullptr) {
                *error = "cannot run " + m_lamePath;
            }
            break;
        }
        // The map points into the caller's vector, which lives through the call.
        running.emplace(pid, &job);
    }
    while (!running.empty()) {
        waitOne();
    }
    return ok;
}

}  // namespace assetgen
