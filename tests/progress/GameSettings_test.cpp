/*
 * Checks how link settings get their values: built-in defaults, then a JSON file, then environment
 * variables, with the later source winning. A file is taken as a whole or not at all, while an
 * unknown key in a good file is skipped with a warning. Some tests use game::settings(), which
 * goes with the current engine, and the others use their own GameSettings object.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "progress/GameSettings.h"

using namespace eng;
using game::GameSettings;
namespace setting = game::setting;

namespace {
// The temporary stream closes at the end of its statement, so the text is on disk before the path
// is returned. Using a name again overwrites the earlier file.
std::string writeTemp(const std::string& name, const std::string& text) {
    auto path = std::filesystem::temp_directory_path() / ("busgame-settings-" + name + ".json");
    std::ofstream(path) << text;
    return path.string();
}
}  // namespace

TEST(GameSettingsTest, DefaultsAreWebLinksPerEngine) {
    Engine e;
    for (const char* key : {setting::StorePageLink, setting::DeveloperPageLink, setting::PrivacyPolicyLink})
        EXPECT_TRUE(App::isWebLink(game::settings().text(key))) << key;
    game::settings().set(setting::StorePageLink, "https://changed.example");
    Engine other;  // a fresh engine starts from the defaults again
    EXPECT_NE(game::settings().text(setting::StorePageLink), "https://changed.example");
}

TEST(GameSettingsTest, FileOverridesKnownKeysAndSkipsUnknownOnes) {
    Log::clear();
    GameSettings s;
    std::string path = writeTemp("good", R"({"privacy_policy_link": "https://p.example/policy", "no_such": "x"})");
    EXPECT_TRUE(s.loadFile(path));
    EXPECT_EQ(s.text(setting::PrivacyPolicyLink), "https://p.example/policy");
    EXPECT_FALSE(s.has("no_such"));
    // The single line is the warning about no_such; neither the accepted key nor the has() call
    // above logs anything.
    EXPECT_EQ(Log::lines().size(), 1u);
    EXPECT_EQ(Log::lines()[0].level, LogLevel::Warning);
}

TEST(GameSettingsTest, BrokenFileChangesNothing) {
    GameSettings s;
    const std::string before = s.text(setting::StorePageLink);
    // The last text has a good link followed by a value of the wrong type. The good link must not
    // be applied either, so all values have to be checked before the first is stored.
    for (const char* text : {"{not json", "[1, 2]", R"({"store_page_link": "https://x.example", "privacy_policy_link": [1]})"}) {
        EXPECT_FALSE(s.loadFile(writeTemp("bad", text))) << text;
        EXPECT_EQ(s.text(setting::StorePageLink), before) << text;
    }
    EXPECT_FALSE(s.loadFile("/nonexistent/settings.json"));
}

TEST(GameSettingsTest, BrokenFileIsReportedWithItsLineAndReason) {
    struct Case {
        const char* text;
        const char* logged;
    };
    // The first text lacks a colon on its third line, hence ":3:". The numbers are 2^64 - 1, which
    // would turn into -1 in 32 bits, and one below the smallest 32-bit value, which would wrap to
    // 2147483647.
    const Case cases[] = {
        {"{\n  \"store_page_link\": \"https://x.example\",\n  \"privacy_policy_link\" 2\n}",
         ":3: not valid JSON: syntax error while parsing object separator"},
        // Past the 32-bit range a number would come back as another number.
        {R"({"store_page_link": 18446744073709551615})", "is 18446744073709551615, outside the whole numbers"},
        {R"({"store_page_link": -2147483649})", "is -2147483649, outside the whole numbers"},
    };
    for (const Case& c : cases) {
        Log::clear();
        GameSettings s;
        const std::string before = s.text(setting::StorePageLink);
        const std::string path = writeTemp("line", c.text);
        EXPECT_FALSE(s.loadFile(path)) << c.text;
        EXPECT_EQ(s.text(setting::StorePageLink), before);
        ASSERT_FALSE(Log::lines().empty());
        EXPECT_NE(Log::lines().back().text.find("\"" + path + "\""), std::string::npos) << Log::lines().back().text;
        EXPECT_NE(Log::lines().back().text.find(c.logged), std::string::npos) << Log::lines().back().text;
    }
    // The largest 32-bit number is still accepted, and it is kept as text.
    GameSettings s;
    EXPECT_TRUE(s.loadFile(writeTemp("max", R"({"store_page_link": 2147483647})")));
    EXPECT_EQ(s.text(setting::StorePageLink), "2147483647");
}

TEST(GameSettingsTest, EnvironmentOverridesTheFile) {
    GameSettings s;
    // The name is the key in capitals after "BUSGAME_".
    ASSERT_EQ(GameSettings::environmentName(setting::DeveloperPageLink), "BUSGAME_DEVELOPER_PAGE_LINK");
    std::string path = writeTemp("env", R"({"developer_page_link": "https://file.example"})");
    setenv("BUSGAME_DEVELOPER_PAGE_LINK", "https://env.example", 1);
    s.configure(path);
    // Removed straight after configure so that later tests in the process don't see it. The value
    // stays, as configure has already copied it into the settings.
    unsetenv("BUSGAME_DEVELOPER_PAGE_LINK");
    EXPECT_EQ(s.text(setting::DeveloperPageLink), "https://env.example");
}

TEST(GameSettingsTest, UnknownKeysAreErrorsNotNewSettings) {
    Log::clear();
    GameSettings s;
    EXPECT_EQ(s.text("missing"), "");
    EXPECT_FALSE(s.set("missing", "1"));
    EXPECT_FALSE(s.has("missing"));
    // text and set report the missing key, one line each, while has only answers.
    EXPECT_EQ(Log::count("Unknown setting \"missing\""), 2);
}
