// Analytics events kept as JSON lines in a local file, rotated by size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/analytics.h"
#include "engine/app.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {
// Returns the lines without their newlines. A file that cannot be opened gives an empty list, not
// an error.
std::vector<std::string> readLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}
}  // namespace

TEST(AnalyticsFile, EventsAreJsonLinesEscapedAndRotatedBySize) {
    const fs::path dir = fs::temp_directory_path() / "busgame-analytics-test";
    // Leftovers of an interrupted run would change the sizes and the rotation. It also means that
    // the "state" folder does not exist when the file is opened.
    fs::remove_all(dir);
    const fs::path file = dir / "state" / "analytics.jsonl";
    AnalyticsFile a;
    std::string error;
    ASSERT_TRUE(a.open(file.string(), error, 300, 2)) << error;
    App app;
    // A fixed time in microseconds (seconds times 1000000) makes the written line exact enough to
    // compare whole.
    app.setEventSink([&](const std::string& e) { a.append(e, 1798084800LL * 1000000); });
    app.sendEvent("Level \"1\" won\n");
    // In the raw string the backslashes are real characters: quotes and the newline are stored
    // escaped, so one event stays on one line.
    EXPECT_EQ(readLines(file), std::vector<std::string>{R"({"time": "2026-12-24T04:00:00Z", "event": "Level \"1\" won\n"})"});
    // Each of these lines takes 53 or 54 bytes with its newline, so at most five fit in 300. Three
    // files hold at most 15 of the 21 events, which forces the oldest out.
    for (int i = 0; i < 20; ++i) app.sendEvent("event " + std::to_string(i));
    // The app's own list keeps all the events, whatever the file has dropped.
    EXPECT_EQ(app.events().size(), 21u);
    // Rotated: the live file and two older ones, each under the size, newest last.
    EXPECT_TRUE(fs::exists(file.string() + ".1"));
    EXPECT_TRUE(fs::exists(file.string() + ".2"));
    EXPECT_FALSE(fs::exists(file.string() + ".3"));
    for (const auto& f : {file.string(), file.string() + ".1", file.string() + ".2"}) EXPECT_LE(fs::file_size(f), 300u) << f;
    auto live = readLines(file);
    ASSERT_FALSE(live.empty());
    EXPECT_NE(live.back().find("\"event 19\""), std::string::npos);
    fs::remove_all(dir);
}

TEST(AnalyticsFile, DefaultPathFollowsXdgStateHome) {
    const char* old = std::getenv("XDG_STATE_HOME");
    // Copied at once, because setenv may invalidate the text that getenv points to.
    const std::string saved = old ? old : "";
    setenv("XDG_STATE_HOME", "/tmp/state-here", 1);
    EXPECT_EQ(AnalyticsFile::defaultPath(), "/tmp/state-here/busgame/analytics.jsonl");
    setenv("XDG_STATE_HOME", "relative/ignored", 1);
    // A relative value is passed over for the folder under the home directory. Only the tail is
    // searched for, since the home directory differs between machines.
    EXPECT_NE(AnalyticsFile::defaultPath().find("/.local/state/busgame/analytics.jsonl"), std::string::npos);
    // Unset and empty are different states, so a variable that was missing is removed again rather
    // than set to "".
    if (old)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}
