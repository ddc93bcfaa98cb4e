// A requested scene that cannot be loaded: one error naming the file and the
// place, then back to the fallback scene (the game's main menu); when that is
// what failed, the application is asked to quit and the failure is kept for
// the program's exit status.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/engine_world.h"
#include "scene/scenefile.h"

using namespace eng;
using namespace enginetest;

namespace {

std::string brokenFile(const std::string& name) {
    // One folder per process: the cases may run side by side.
    auto dir = std::filesystem::temp_directory_path() / ("busgame_scene_fallback_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / (name + ".json");
    std::ofstream(path, std::ios::binary) << "{\"objects\": [\n {\"id\": \"a\",\n  \"parent\": \"nobody\"}]}";
    return path.string();
}

int errors() {
    int n = 0;
    for (auto& l : Log::lines()) n += l.level == LogLevel::Error;
    return n;
}

struct FallbackCase {
    const char* name;
    const char* fallback;  // "" for none
    const char* request;   // the scene asked for
    const char* endsOn;    // the scene running two frames later
    bool failedForGood;
    int errorLines;
};

class SceneFallback : public ::testing::TestWithParam<FallbackCase> {};

}  // namespace

TEST_P(SceneFallback, AFailedRequestGoesBackOrQuits) {
    const FallbackCase& c = GetParam();
    World w;
    w.e.addScene("Loading", [](Engine& en) { World::probe(en, "loading", nullptr, {"create"}); });
    w.e.addScene("Menu", [](Engine& en) { World::probe(en, "menu", nullptr, {"create"}); });
    std::string level = brokenFile("level"), menu = brokenFile("menu");
    w.e.addSceneFile("Level", level);
    w.e.addSceneFile("BrokenMenu", menu);
    w.e.setFallbackScene(c.fallback);
    ASSERT_TRUE(w.e.openScene("Loading"));
    Log::clear();

    w.e.loadScene(c.request);
    w.step(2);
    EXPECT_EQ(w.e.sceneName(), c.endsOn);
    EXPECT_EQ(w.e.sceneFailedForGood(), c.failedForGood);
    EXPECT_EQ(w.e.app().quitRequested(), c.failedForGood);
    EXPECT_EQ(errors(), c.errorLines);
    // The first error names the scene, the file and the place in it.
    std::string file = std::string(c.request) == "Level" ? level : menu;
    EXPECT_TRUE(Log::has(LogLevel::Error, "Scene \"" + std::string(c.request) + "\" could not be loaded: " + file +
                                              ":3: /objects/0/parent: unknown object id \"nobody\""));
    std::filesystem::remove_all(std::filesystem::path(level).parent_path());
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneFallback,
                         ::testing::Values(FallbackCase{"backToTheMenu", "Menu", "Level", "Menu", false, 1},
                                           FallbackCase{"noFallbackStays", "", "Level", "Loading", false, 1},
                                           FallbackCase{"theMenuItselfFailed", "BrokenMenu", "BrokenMenu", "Loading",
                                                        true, 1},
                                           FallbackCase{"theMenuFailsToo", "BrokenMenu", "Level", "Loading", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });
