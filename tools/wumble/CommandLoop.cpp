/*
 * Feeds commands from a script or the terminal to the phone's devices and screen, running the
 * app's frames in between. run() takes a line, parses it and hands it to start(), which acts at
 * once or notes something to wait for. While an expectation is pending or a wait runs, no further
 * line is read. met() is asked again between frames until it holds, fails or its time is up.
 * runLine() is a second way in, for lines that do not come from the source, and shares start() and
 * its state.
 */
#include "CommandLoop.h"

#include <algorithm>
#include <cstdio>

#include "CommandSource.h"
#include "Console.h"
#include "FrameLoop.h"
#include "KitCommands.h"
#include "PhoneDevices.h"
#include "ScreenCommands.h"
#include "engine/ui/EditBox.h"

namespace {

using Clock = std::chrono::steady_clock;

// a guard against work that never settles
constexpr auto kSettleLimit = std::chrono::seconds(60);

Clock::duration seconds(double value) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(value));
}

// start() lists the same kinds. One missing here would get past the refusal in runLine().
bool isExpect(Command::Kind kind) {
    return kind == Command::Kind::ExpectScene || kind == Command::Kind::ExpectPlaying ||
           kind == Command::Kind::ExpectText || kind == Command::Kind::ExpectMessage ||
           kind == Command::Kind::ExpectShown;
}

bool isKit(Command::Kind kind) {
    return kind == Command::Kind::Verify || kind == Command::Kind::Pick;
}

// The line as the program echoes it: what is typed into a password field as "***".
std::string echo(const std::string& line) {
    // Depends on the focus at this moment, so a line is echoed before its command runs and can
    // move the focus.
    const engine::EditBox* focused = engine::EditBox::getFocused();
    const size_t verb = line.find_first_not_of(" \t");
    if (focused == nullptr || focused->getInputFlag() != engine::EditBox::InputFlag::PASSWORD ||
        verb == std::string::npos || line.compare(verb, 5, "type ") != 0) {
        return line;
    }
    return line.substr(0, verb) + "type ***";
}

}  // namespace

CommandLoop::CommandLoop(CommandSource& source, PhoneDevices& devices, ScreenCommands& screen)
    : m_source(source), m_devices(devices), m_screen(screen), m_busyUntil(Clock::now()) {}

// The false it returns lets a caller report and hand on the failure in one expression.
bool CommandLoop::failed(const std::string& why) {
    say("line " + std::to_string(m_source.lineNumber()) + ": " + why);
    return false;
}

// False only when the screen refuses a command. For expectations and kit commands true means no
// more than that the waiting has begun: run() finds out the result through met().
bool CommandLoop::start(const Command& command) {
    using Kind = Command::Kind;
    switch (command.kind) {
        case Kind::None:
            return true;
        case Kind::Wait:
            m_busyUntil = Clock::now() + seconds(command.seconds);
            return true;
        case Kind::Help:
            std::printf("%s\n", Command::help());
            return true;
        case Kind::Quit:
            m_quit = true;
            return true;
        case Kind::TapPoint:
        case Kind::TapName:
        case Kind::Type:
        case Kind::Key:
        case Kind::Snapshot:
        case Kind::Locate:
        case Kind::Screenshot:
        case Kind::What:
        case Kind::Home:
            return m_screen.run(command);
        case Kind::ExpectScene:
        case Kind::ExpectPlaying:
        case Kind::ExpectText:
        case Kind::ExpectMessage:
        case Kind::ExpectShown:
        case Kind::Verify:
        case Kind::Pick:
            m_expecting = command;
            m_kitDone = false;
            // Set once, so for a kit command this covers both the wait until it can run and the
            // wait until it has settled.
            m_expectUntil = Clock::now() + seconds(kExpectSeconds);
            return true;
        // What is left are the card, reader, network and call commands. A new kind not listed
        // above would land here too.
        default:
            m_devices.run(command);
            return true;
    }
}

// False alone means not yet, and the caller asks again; with failedNow set it is final.
// Expectations are simply asked anew, while a kit command waits until it is ready, runs once and
// then waits to settle.
bool CommandLoop::met(const Command& command, bool& failedNow) {
    failedNow = false;
    if (!isKit(command.kind)) {
        return m_screen.holds(command);
    }
    if (!m_kitDone) {
        if (!KitCommands::ready(command)) {
            return false;
        }
        // Set before the run, so later calls go straight to settled() and the command is not done
        // twice.
        m_kitDone = true;
        if (!KitCommands::run(command)) {
            failedNow = true;
            return false;
        }
    }
    return KitCommands::settled(command);
}

bool CommandLoop::runLine(const std::string& line, const std::string& from) {
    say(from + "> " + echo(line));
    std::string error;
    std::optional<Command> command = Command::parse(line, error);
    if (!command) {
        say(error);
        return false;
    }
    if (isKit(command->kind)) {
        // from the controls at once: the code or the kit's question is there, or it is not
        if (!KitCommands::ready(*command)) {
            KitCommands::reportUnready(*command);
            return false;
        }
        return KitCommands::run(*command);
    }
    // Both would overwrite the one expectation or waiting time that run() is following.
    if (isExpect(command->kind) || command->kind == Command::Kind::Wait) {
        say("only a script or the terminal waits or expects");
        return false;
    }
    return start(*command);
}

int CommandLoop::run() {
    const bool script = m_source.fromScript();
    if (!script) {
        say("ready: type a command (help lists them)");
    }
    int status = 0;
    // In a script the first failure ends the loop with status 1. At the terminal it is only
    // reported, and the status stays 0.
    for (;;) {
        bool failedNow = false;
        if (m_expecting) {
            if (met(*m_expecting, failedNow)) {
                m_expecting.reset();
            } else if (failedNow) {
                m_expecting.reset();
                failed("the command could not be done");
                if (script) {
                    status = 1;
                    break;
                }
            } else if (Clock::now() >= m_expectUntil) {
                if (isKit(m_expecting->kind)) {
                    KitCommands::reportUnready(*m_expecting);
                } else {
                    m_screen.reportUnmet(*m_expecting);
                }
                m_expecting.reset();
                failed("the expectation was not met");
                if (script) {
                    status = 1;
                    break;
                }
            }
        } else if (Clock::now() >= m_busyUntil) {
            // No line does not mean the end: unless the source is finished, frames go on and it is
            // asked again.
            if (std::optional<std::string> line = m_source.next()) {
                const bool blank = line->find_first_not_of(" \t\r") == std::string::npos;
                if (script && !blank) {
                    say("> " + echo(*line));
                }
                std::string error;
                std::optional<Command> command = Command::parse(*line, error);
                const bool ok = command ? start(*command) : failed(error);
                // A line that did not parse has been reported by failed(error) already.
                if (!ok && command) {
                    failed("the command could not be done");
                }
                if (!ok && script) {
                    status = 1;
                    break;
                }
                if (m_quit) {
                    break;
                }
                if (m_expecting) {
                    continue;  // asked at once: what is already there needs no frame
                }
            } else if (m_source.finished()) {
                if (script) {
                    say("end of the script");
                }
                break;
            }
        }
        // reports from the host run as they come, between the frames
        const Clock::time_point next = Clock::now() + seconds(1.0 / 60);
        // With an expectation pending, runs a sixtieth of a second and then asks again. Otherwise
        // it runs to the end of a wait in one go: "wait 2" is one call of two seconds. False ends
        // the loop.
        if (!FrameLoop::runUntil(m_expecting ? next : std::max(m_busyUntil, next))) {
            say("the window was closed");
            break;
        }
    }
    if (m_screen.snapshotsWritten() > 0) {
        say(std::to_string(m_screen.snapshotsWritten()) + " snapshots in " +
            (m_screen.snapshotFolder().empty() ? std::string("the working folder")
                                               : m_screen.snapshotFolder()));
    }
    // a quit typed at the terminal leaves; a script's only ends the script
    if (m_stay && !FrameLoop::leaving() && !(m_quit && !script)) {
        say("the script has ended; the app runs on until the window is closed");
        // A script's own quit would otherwise end the loop below at once. Now a quit through
        // runLine() can end it. The script's status is kept and returned afterwards.
        m_quit = false;
        while (!m_quit && FrameLoop::runFrame()) {
        }
    }
    if (!FrameLoop::leaving()) {
        m_devices.settle(kSettleLimit);
    }
    return status;
}
