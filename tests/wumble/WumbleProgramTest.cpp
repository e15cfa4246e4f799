/*
 * Runs the built program as a separate process and judges it from outside, by its exit status, its
 * printed lines and the files it leaves. A test puts a script together, often beginning with
 * signIn(), stores it with writeScript(), completes the flags with withSink() and gets a
 * ProgramRun back from runProgram(), which returns only when the program has ended. Where two runs
 * share a data folder, the second leaves out --fresh and relies on the sign-in that the first one
 * stored there. The checks depend on the exact wording of the program's messages, so rewording one
 * means changing it here too.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assetgen/AssetPaths.h"
#include "service/LocalService.h"
#include "support/TestEnvironment.h"

namespace {

// `status` stays -1 unless the process exited normally, so a crash cannot pass for one of the
// expected statuses 0, 1 or 2.
struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and error together
    std::vector<std::string> lines;

    bool has(const std::string& text) const { return output.find(text) != std::string::npos; }
    // Counts lines, not occurrences: a line holding `text` twice counts once.
    int linesWith(const std::string& text) const {
        int count = 0;
        for (const auto& line : lines) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }
    // The position of the first line holding `text`, or -1.
    int lineOf(const std::string& text) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

// Makes `text` a single shell word. Nothing is special inside single quotes except the quote
// itself, which is written by closing the string, adding an escaped quote and opening it again:
// it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Runs the program with `arguments`, its standard input read from `input` (empty: nothing).
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& input = "",
                      const std::string& environment = "") {
    // A folder of its own for each run keeps the input and output of different runs apart.
    const std::string dir = testsupport::makeTempDir("run");
    const std::string inputPath = dir + "/input.txt";
    const std::string outputPath = dir + "/output.txt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the shell opens it.
    std::ofstream(inputPath) << input;
    // headless, even on a desktop
    std::string command = "DISPLAY= WAYLAND_DISPLAY= " + environment + " " + quoted(WUMBLE_PROGRAM);
    for (const auto& argument : arguments) {
        command.append(" ").append(quoted(argument));
    }
    // The order of the redirections matters: 2>&1 copies where standard output points at that
    // moment, so it has to follow the redirection to the file for errors to land there too.
    command += " < " + quoted(inputPath) + " > " + quoted(outputPath) + " 2>&1";
    ProgramRun run;
    const int raw = std::system(command.c_str());
    // WEXITSTATUS has a meaning only when WIFEXITED holds.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream file(outputPath);
    std::stringstream text;
    text << file.rdbuf();
    run.output = text.str();
    // Empty lines are kept as entries, so a check on the number of lines also notices stray blank
    // ones.
    std::istringstream stream(run.output);
    for (std::string line; std::getline(stream, line);) {
        run.lines.push_back(line);
    }
    return run;
}

std::string writeScript(const std::string& text) {
    const std::string path = testsupport::makeTempDir("script") + "/script.txt";
    std::ofstream(path) << text;
    return path;
}

// the local service's sample accounts' password in these runs
constexpr const char* kPassword = "sample-secret";

// With the local service (no --service), its sample accounts take kPassword.
std::vector<std::string> withSink(std::vector<std::string> arguments) {
    // The audio goes to a GStreamer sink that discards it; sync=true makes it keep to the clock,
    // so a sound still takes its playing time. The value is one argument with a space in it, which
    // quoted() keeps together. --password is added only without --service, because the program
    // refuses the two together.
    arguments.push_back("--audio-sink");
    arguments.push_back("fakesink sync=true");
    if (std::find(arguments.begin(), arguments.end(), "--service") == arguments.end()) {
        arguments.push_back("--password");
        arguments.push_back(kPassword);
    }
    return arguments;
}

// The lines a person's sign-in takes on the login scene, the sample account's phone and
// `password` typed; they end once the scene `until` runs.
std::string signIn(const std::string& until = "WumbleMainScene",
                   const std::string& password = kPassword) {
    // The first tap opens the phone sign-in, and the wait for its text comes before the fields are
    // used. 手机号 and 密码 are captions, and tapping one focuses its field for the `type` line that
    // follows. The final expectation makes later script lines start in the scene `until`.
    return "expect scene LoginScene\ntap LoginPhone\nexpect shown 忘记密码？\ntap 手机号\n"
           "type 13800138000\ntap 密码\ntype " +
           password + "\ntap 登陆\nexpect scene " + until + "\n";
}

// A port on this machine that nothing listens on.
int closedPort() {
    // The port in the zeroed address is 0, which asks the system to choose a free one; getsockname
    // then tells which. The socket is closed without ever listening, so a connection to the port
    // is refused.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// Part of the line that announces the local service. The tests look for it only to show that it is
// absent, as proof that a run stopped before starting anything.
constexpr const char* kStarted = "local web service at";

TEST(WumbleProgram, HelpPrintsTheUsageAndSucceeds) {
    const ProgramRun run = runProgram({"--help"});
    EXPECT_EQ(0, run.status);
    // rfind with position 0 can match only at the very start, so the usage has to be the first
    // thing printed.
    EXPECT_EQ(0, run.output.rfind("usage: wumble", 0)) << run.output;
    EXPECT_TRUE(run.has("--quiet"));
    EXPECT_FALSE(run.has(kStarted));
}

TEST(WumbleProgram, ABadFlagOrValueNamesTheFlagAndStartsNothing) {
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
    };
    // Covers unknown flags, values of the wrong form or range, a flag whose value is missing at
    // the end, and flags that do not go together with --service.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frame", "12"}, "--frame"},
        {{"--frame", "0x720"}, "--frame"},
        {{"--frames"}, "--frames"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--fresh", "--data"}, "--data"},
        {{"--catalogue", "cards", "--service", "http://127.0.0.1:1"}, "--catalogue"},
        {{"--password", "secret", "--service", "http://127.0.0.1:1"}, "--password"},
        // the flags of the drivers the screen's commands replaced
        {{"--snapshot", "shots"}, "--snapshot"},
        {{"--mobile", "13800138000"}, "--mobile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const ProgramRun run = runProgram(c.arguments);
        EXPECT_EQ(2, run.status);
        // Exactly one line is allowed, and the ASSERT also protects the access to lines[0] below.
        ASSERT_EQ(1u, run.lines.size()) << run.output;
        EXPECT_NE(std::string::npos, run.lines[0].find(c.named)) << run.output;
        EXPECT_FALSE(run.has("usage:"));
    }
}

TEST(WumbleProgram, AScriptThatIsAFolderIsAnError) {
    const std::string folder = testsupport::makeTempDir("script-folder");
    const ProgramRun run = runProgram({"--script", folder});
    EXPECT_NE(0, run.status);
    EXPECT_TRUE(run.has("the script " + folder + " is a folder")) << run.output;
    EXPECT_FALSE(run.has(kStarted));
}

TEST(WumbleProgram, ADataFolderThatCannotBeWrittenStopsTheProgramBeforeItStarts) {
    std::string folder = "/proc/self";  // not even root makes files there
    // Root is not held back by permission bits, so the folder without write permission works only
    // for other users; root gets a place where the system itself allows no new files.
    if (geteuid() != 0) {
        folder = testsupport::makeTempDir("read-only");
        ASSERT_EQ(0, chmod(folder.c_str(), 0555));
    }
    const ProgramRun run =
        runProgram(withSink({"--data", folder, "--script", writeScript("nfc 104\n")}));
    EXPECT_NE(0, run.status);
    EXPECT_TRUE(run.has("the data folder " + folder + " cannot be written")) << run.output;
    EXPECT_FALSE(run.has(kStarted));
    // The refusal has to come from the program's own check and not show up as a database error.
    EXPECT_FALSE(run.has("SQL"));
}

// The last card of a script or of piped input is not dropped: the program leaves once its
// audio list has come, its file has downloaded and its audio has started.
TEST(WumbleProgram, TheEndOfTheInputWaitsForTheWorkAlreadyStarted) {
    // The same lines are given once as a script file and once on standard input, because the end
    // of either has to wait in the same way.
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "piped" : "script");
        const std::string data = testsupport::makeTempDir("settle-data");
        std::vector<std::string> arguments = {"--data", data, "--fresh"};
        if (!piped) {
            arguments.push_back("--script");
            arguments.push_back(writeScript(signIn() + "nfc 104\n"));
        }
        const ProgramRun run = runProgram(withSink(arguments), piped ? signIn() + "nfc 104\n" : "");
        EXPECT_EQ(0, run.status);
        const int started = run.lineOf("started " + data);
        ASSERT_NE(-1, started) << run.output;
        // If the leaving line is missing, lineOf gives -1 and the comparison fails, so this also
        // checks that the line was printed.
        EXPECT_LT(started, run.lineOf("wumble: leaving"));
        EXPECT_EQ(0, run.linesWith("still running"));
    }
}

TEST(WumbleProgram, AnUnknownCardPrintsOneLineOfTheProgramsOwn) {
    const ProgramRun run =
        runProgram(withSink({"--data", testsupport::makeTempDir("unknown"), "--fresh", "--quiet",
                             "--script", writeScript("nfc 999\n")}));
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(1, run.linesWith("wumble: card 999 is not in the catalogue")) << run.output;
    EXPECT_EQ(2, run.linesWith("999"));  // that and the script's own line
}

TEST(WumbleProgram, AnUnreachableServicePrintsOneLinePerRequestWhileTheNetworkIsOn) {
    const std::string data = testsupport::makeTempDir("unreachable");
    // signed in against the local service once: the next start has somebody signed in
    ASSERT_EQ(0,
              runProgram(withSink({"--data", data, "--fresh", "--script", writeScript(signIn())}))
                  .status);
    // The second run points at a port that refuses connections. It has no --fresh, so the stored
    // sign-in is still there, and its script is empty, so the requests come from the program's own
    // start.
    const std::string service = "http://127.0.0.1:" + std::to_string(closedPort());
    const ProgramRun run = runProgram(
        withSink({"--data", data, "--service", service, "--quiet", "--script", writeScript("")}));
    EXPECT_EQ(0, run.status);
    // named by whichever of the update's first requests failed first
    EXPECT_EQ(1, run.linesWith("the card catalogue is not up to date: the service cannot be "
                               "reached (" +
                               service + "/"))
        << run.output;
    // the catalogue update asks once, then again only after a growing delay
    const int asked =
        run.linesWith("the service cannot be reached (" + service + "/api/card/app/type/list.do)");
    // A range and not a fixed number, since how many repeats fit in depends on how long the run
    // lasts.
    EXPECT_GE(asked, 1) << run.output;
    EXPECT_LE(asked, 3) << run.output;
}

TEST(WumbleProgram, AnHttpErrorStatusIsReportedAsSuch) {
    service::LocalService::Options options;
    options.filesDir = assetgen::kServiceFilesDir;
    service::LocalService local(options);
    ASSERT_TRUE(local.start());
    // Only the card list fails, with status 500; signing in still works. That is why the script
    // below waits for WumbleUpdateScene and not for the main scene.
    local.setFault("/api/card/app/list.do", service::Fault::serverError());
    const ProgramRun run = runProgram(withSink(
        {"--data", testsupport::makeTempDir("status"), "--fresh", "--service", local.baseUrl(),
         "--quiet", "--script", writeScript(signIn("WumbleUpdateScene", local.samplePassword()))}));
    // The service runs inside the test process and must stay up for the whole run; runProgram has
    // already waited for the program to end.
    local.stop();
    EXPECT_EQ(0, run.status);
    EXPECT_TRUE(run.has("signed in; now on")) << run.output;
    EXPECT_EQ(1, run.linesWith("the card catalogue is not up to date: the service answered HTTP "
                               "status 500 to " +
                               local.baseUrl() + "/api/card/app/list.do"))
        << run.output;
    // The body of an error answer must not be parsed and then reported as a second, misleading
    // problem.
    EXPECT_FALSE(run.has("not JSON"));
}

TEST(WumbleProgram, QuietLeavesOnlyTheProgramsOwnLines) {
    const std::string script = writeScript(signIn() + "nfc 104\n");
    const ProgramRun loud = runProgram(
        withSink({"--data", testsupport::makeTempDir("loud"), "--fresh", "--script", script}));
    // The loud run proves that these lines exist for the same script; without it, their absence
    // from the quiet run would show nothing.
    EXPECT_GT(loud.linesWith("E/main: "), 0);
    EXPECT_GT(loud.linesWith("wumble: service: "), 0);

    const std::string data = testsupport::makeTempDir("quiet");
    const ProgramRun quiet =
        runProgram(withSink({"--data", data, "--fresh", "--quiet", "--script", script}));
    EXPECT_EQ(0, quiet.status);
    for (const auto& line : quiet.lines) {
        // rfind gives 0 only when the line begins with the prefix, so any line from elsewhere
        // fails here.
        EXPECT_EQ(0u, line.rfind("wumble: ", 0)) << line;
        EXPECT_EQ(std::string::npos, line.find("wumble: service: ")) << line;
    }
    // The program repeats each script line after "wumble: > ", and being quiet must not remove
    // that echo.
    EXPECT_EQ(1, quiet.linesWith("wumble: > nfc 104"));
    EXPECT_EQ(1, quiet.linesWith("started " + data));
}

}  // namespace

namespace {

// A script's line that cannot be done or an expectation not met ends the script with status
// 1, naming the line and what was there instead; the lines after it do not run.
TEST(WumbleProgram, AFailedScreenCommandOrExpectationEndsTheScriptWithStatusOne) {
    struct Case {
        std::string line;
        std::string said;
    };
    // With a fresh data folder the program starts in LoginScene with no field focused, which is
    // what makes each of these lines fail.
    const Case cases[] = {
        {"expect scene WumbleMainScene", "the running scene is LoginScene"},
        {"tap \"a button nobody shows\"", "shows \"a button nobody shows\""},
        {"type 1234", "no edit box has the focus"},
        {"key return", "no edit box has the focus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ProgramRun run = runProgram(withSink(
            {"--data", testsupport::makeTempDir("failing"), "--fresh", "--quiet", "--script",
             writeScript("expect scene LoginScene\n" + c.line + "\nnfc 104\n")}));
        EXPECT_EQ(1, run.status);
        EXPECT_TRUE(run.has(c.said)) << run.output;
        EXPECT_EQ(1, run.linesWith("wumble: line 2: ")) << run.output;
        EXPECT_FALSE(run.has("> nfc 104"));
    }
}

TEST(WumbleProgram, AScriptThatMeetsItsExpectationsWritesItsSnapshotsAndNamesTheirFolder) {
    // Snapshot names are taken relative to this folder. The script also writes to
    // again/second.png, and nothing here creates that subfolder, so the program has to.
    const std::string folder = testsupport::makeTempDir("shots");
    const std::string data = testsupport::makeTempDir("met");
    const ProgramRun run = runProgram(
        withSink({"--data", data, "--fresh", "--quiet", "--snapshots", folder, "--script",
                  writeScript("expect scene LoginScene\nsnapshot first.png\n" + signIn() +
                              "nfc 104\n"
                              "expect playing 104\n"
                              "snapshot again/second.png\n")}));
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1, run.linesWith("wumble: 2 snapshots in " + folder)) << run.output;
    for (const std::string name : {"first.png", "again/second.png"}) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        char signature[8] = {};
        file.read(signature, sizeof signature);
        // The eight bytes that open every PNG file. The length is given explicitly to compare
        // exactly eight; if a file is missing, the buffer stays zero and the comparison fails.
        EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), std::string(signature, 8)) << name;
    }
    // a card not laid did not play
    const ProgramRun silent = runProgram(withSink(
        {"--data", data, "--quiet", "--script", writeScript("nfc 104\nexpect playing 105\n")}));
    // This run uses the data folder again without --fresh, so it needs no sign-in lines. Card 104
    // is laid but 105 is expected, and the message has to say what was heard instead.
    EXPECT_EQ(1, silent.status);
    EXPECT_TRUE(silent.has("expected 105 to play; heard ")) << silent.output;
}

// With somebody signed in, the personal centre and the scenes after it are drawn from the
// running scenes, the app going on between them: nothing drawn outlives its scene.
TEST(WumbleProgram, ThePersonalCentreOfSomebodySignedInIsDrawnAndTheAppGoesOn) {
    // Each tap follows an expectation that its target is shown, and each snapshot follows one for
    // its scene or a node in it, so nothing is tapped or drawn before it is there.
    const std::string folder = testsupport::makeTempDir("signed-in-shots");
    const ProgramRun run = runProgram(withSink(
        {"--data", testsupport::makeTempDir("signed-in"), "--fresh", "--quiet", "--snapshots",
         folder, "--script",
         writeScript(signIn() +
                     "expect shown MainUserHeadBackground\n"
                     "tap MainUserHeadBackground\nexpect shown SaveButton\n"
                     "snapshot PersonalCenter.png\nhome\nexpect scene MainScene\n"
                     "snapshot MainScene.png\nexpect shown MainIcoWumble\ntap MainIcoWumble\n"
                     "expect scene WumbleMainScene\nsnapshot WumbleMainScene.png\n")}));
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1, run.linesWith("wumble: 3 snapshots in " + folder)) << run.output;
    // Catches memory errors and undefined behaviour when the program is built with sanitizers,
    // whose reports contain these words; in a build without them the two checks pass without
    // testing anything.
    EXPECT_FALSE(run.has("Sanitizer")) << run.output;
    EXPECT_FALSE(run.has("runtime error")) << run.output;
    for (const std::string name : {"PersonalCenter.png", "MainScene.png", "WumbleMainScene.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + name)) << name;
    }
}

// The example catalogue folder served: a sign-in, one of its cards laid, its own sound heard.
TEST(WumbleProgram, ACatalogueFolderIsServedAndItsCardPlaysItsOwnSound) {
    // The sound is played from a copy inside the data folder, which is why the started line is
    // searched for with this path.
    const std::string data = testsupport::makeTempDir("folder");
    const ProgramRun run = runProgram(withSink({"--data", data, "--fresh", "--quiet", "--catalogue",
                                                assetgen::kExampleCatalogueDir, "--script",
                                                writeScript(signIn() + "nfc 41\nexpect playing 41\n"
                                                                       "wait 7\n")}));
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1, run.linesWith("serves the catalogue folder")) << run.output;
    const int started = run.lineOf(" started " + data);
    ASSERT_GE(started, 0) << run.output;
    std::string line = run.lines[started];
    // " started " is 9 characters long, so adding 9 lands on the first character of the path. The
    // next line cuts at the following space, so the path itself must not contain one.
    std::string path = line.substr(line.find(" started ") + 9);
    path = path.substr(0, path.find(' '));
    std::ifstream played(path, std::ios::binary);
    std::stringstream playedBytes;
    playedBytes << played.rdbuf();
    // The folder constant is joined without a separator, so it has to end in a slash.
    std::ifstream example(std::string(assetgen::kExampleCatalogueDir) + "audio/my-kitten.mp3",
                          std::ios::binary);
    std::stringstream exampleBytes;
    exampleBytes << example.rdbuf();
    // Two files that could not be read would both give empty strings and compare equal; this keeps
    // that from passing.
    EXPECT_FALSE(exampleBytes.str().empty());
    EXPECT_EQ(exampleBytes.str(), playedBytes.str()) << path;
    // it was heard to its end
    const std::string id =
        line.substr(line.find("audio "), line.find(" started ") - line.find("audio "));
    // The id is the text from "audio " up to " started ", for example "audio 3", so the finish has
    // to belong to the same sound. The script's `wait` keeps the program running after the sound
    // has begun.
    EXPECT_EQ(1, run.linesWith(id + " finished")) << run.output;
}

TEST(WumbleProgram, ACatalogueFolderThatDoesNotLoadNamesTheFieldAndStartsNothing) {
    const std::string folder = testsupport::makeTempDir("bad-folder");
    // The manifest is valid JSON, but the folder holds neither x.png nor x.mp3. The message is
    // expected to name the cover, with its position in the manifest.
    std::ofstream(folder + "/catalogue.json")
        << R"({"groups": [{"id": "animal"}], "cards": [{"id": "x", "group": "animal",
              "name": "x", "rfid": 41, "cover": "x.png", "audios": [{"file": "x.mp3"}]}]})";
    const ProgramRun run =
        runProgram(withSink({"--data", testsupport::makeTempDir("bad-folder-data"), "--fresh",
                             "--quiet", "--catalogue", folder, "--script", writeScript(signIn())}));
    EXPECT_EQ(1, run.status);
    // Builds the path with std::filesystem so that it is spelled as the message is expected to
    // spell it.
    const std::string manifest = (std::filesystem::path(folder) / "catalogue.json").string();
    EXPECT_EQ(1, run.linesWith("the catalogue folder cannot be served: " + manifest +
                               ": cards[0].cover: \"x.png\": there is no such file"))
        << run.output;
    EXPECT_FALSE(run.has(kStarted));
}

TEST(WumbleProgram, AWindowWithoutADisplaySaysSoAndStartsNothing) {
    for (const std::string display : {"", ":4097"}) {
        SCOPED_TRACE(display);
        // The assignment is placed after the empty DISPLAY that runProgram sets, and the later one
        // wins in the shell. WAYLAND_DISPLAY stays empty, so the program cannot turn to Wayland
        // instead.
        const ProgramRun run = runProgram(
            {"--window", "--data", testsupport::makeTempDir("window")}, "", "DISPLAY=" + display);
        EXPECT_EQ(2, run.status);
        EXPECT_EQ(1, run.linesWith("wumble: no display to open the window on")) << run.output;
        // The message has to point to the flag for running without a window.
        EXPECT_TRUE(run.has("--headless"));
        EXPECT_FALSE(run.has(kStarted));
    }
}

}  // namespace
