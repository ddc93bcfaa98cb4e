// The log's outputs: the terminal shows warnings and errors, the file every
// line, both fold back-to-back repeats; the sink keeps every line whatever
// the outputs do; log files rotate, a few kept.
#include "engine/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Runs a fixed mix of log lines through Log and counts what arrives in the file, on stderr and in
// the sink. The LogDir fixture starts a test with an empty folder and a cleared log, since Log's
// state is shared by the whole process. Output is read back after closeFile or setEcho(false),
// because a run of repeats may still be pending until then. Rotation, an unusable folder and the
// default folder have tests of their own.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int occurrences(const std::string& hay, const std::string& needle) {
    int n = 0;
    // Searching on from at + 1 counts overlapping matches too: "aa" in "aaa" gives 2.
    for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

struct LogDir : ::testing::Test {
    // The process id keeps test programs running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("busgame-log-test-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        Log::clear();
    }
    void TearDown() override {
        // Runs even when an ASSERT ends the test early, so no open file or echo leaks into the
        // next test.
        Log::closeFile();
        Log::setEcho(false);
        fs::remove_all(dir);
    }
};

void logRun() {
    Log::info("Scene loaded: \"MainMenu\"");
    // Differs from the lines around it, so exactly 300 equal lines form one run: the first is
    // written and 299 are counted.
    for (int i = 0; i < 300; ++i) Log::info("Not in Bounds");
    Log::warning("Missing reference: camera");
    Log::warning("Missing reference: camera");
    Log::error("Scene \"Level 3\" could not be loaded");
}

}  // namespace

TEST_F(LogDir, FileHasEveryLevelAndFoldsRepeatsWhileTheSinkKeepsEveryLine) {
    ASSERT_EQ(Log::openFile(dir.string()), "");
    EXPECT_EQ(Log::filePath(), (dir / "busgame.log").string());
    logRun();
    Log::closeFile();
    std::string text = slurp(dir / "busgame.log");
    EXPECT_EQ(occurrences(text, "[info] Not in Bounds"), 1);
    EXPECT_EQ(occurrences(text, "(the line above came 299 more times)"), 1);
    EXPECT_EQ(occurrences(text, "[warning] Missing reference: camera"), 1);
    EXPECT_EQ(occurrences(text, "(the line above came 1 more time)"), 1);
    EXPECT_EQ(occurrences(text, "[info] Scene loaded: \"MainMenu\""), 1);
    EXPECT_EQ(occurrences(text, "[error] Scene \"Level 3\" could not be loaded"), 1);
    EXPECT_EQ(Log::count("Not in Bounds"), 300);
    EXPECT_EQ(Log::count("Missing reference: camera"), 2);
}

TEST_F(LogDir, TerminalShowsWarningsAndErrorsUnlessVerbose) {
    Log::setEcho(true);
    ::testing::internal::CaptureStderr();
    logRun();
    Log::setEcho(false);  // ends the pending run
    std::string quiet = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(quiet, "[info]"), 0);
    EXPECT_EQ(occurrences(quiet, "[warning] Missing reference: camera"), 1);
    EXPECT_EQ(occurrences(quiet, "[error] Scene \"Level 3\" could not be loaded"), 1);

    Log::setEcho(true, LogLevel::Info);
    ::testing::internal::CaptureStderr();
    logRun();
    Log::setEcho(false);
    std::string verbose = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(verbose, "[info] Not in Bounds"), 1);
    EXPECT_EQ(occurrences(verbose, "(the line above came 299 more times)"), 1);
}

TEST_F(LogDir, EachRunStartsAFreshFileAndKeepsTheLastFour) {
    for (int run = 0; run < 7; ++run) {
        ASSERT_EQ(Log::openFile(dir.string()), "");
        Log::info("run " + std::to_string(run));
        Log::closeFile();
    }
    // Seven runs shift the names along: busgame.log holds run 6, .1 run 5, .2 run 4, .3 run 3 and
    // .4 run 2; runs 0 and 1 are gone.
    EXPECT_NE(slurp(dir / "busgame.log").find("run 6"), std::string::npos);
    EXPECT_NE(slurp(dir / "busgame.1.log").find("run 5"), std::string::npos);
    EXPECT_NE(slurp(dir / "busgame.4.log").find("run 2"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "busgame.5.log"));
}

TEST_F(LogDir, AFolderThatCannotBeMadeIsReportedAndTheSinkGoesOn) {
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, leaving a plain file where
    // openFile would need a folder.
    std::ofstream(dir / "file") << "not a folder";
    std::string why = Log::openFile((dir / "file" / "logs").string());
    EXPECT_NE(why, "");
    EXPECT_EQ(Log::filePath(), "");
    Log::info("still kept");
    EXPECT_TRUE(Log::has("still kept"));
}

TEST(LogFolder, FollowsXdgStateHomeThenHome) {
    // Copied into a string because setenv may invalidate the pointer getenv returned; hadXdg tells
    // an empty variable from an unset one when restoring.
    std::string savedXdg = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    bool hadXdg = std::getenv("XDG_STATE_HOME") != nullptr;
    ::setenv("XDG_STATE_HOME", "/tmp/state", 1);
    EXPECT_EQ(Log::defaultDir(), "/tmp/state/busgame");
    ::setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        EXPECT_EQ(Log::defaultDir(), std::string(home) + "/.local/state/busgame");
    }
    if (hadXdg)
        ::setenv("XDG_STATE_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}
