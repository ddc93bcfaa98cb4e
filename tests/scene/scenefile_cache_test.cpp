// The scene file cache must never serve a file that changed on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/engine.h"
#include "scene/scenefile.h"

namespace {
void writeScene(const std::string& path, const std::string& objectName) {
    std::ofstream(path) << R"({"scene": "Cached", "objects": [{"id": "a", "name": ")" << objectName << R"("}]})";
}
}  // namespace

TEST(SceneFileCache, ReloadsAFileThatChangedAndKeepsServingAnUnchangedOne) {
    auto dir = std::filesystem::temp_directory_path() / ("busgame-cache-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "cached.json").string();
    writeScene(path, "First");
    eng::Engine e;
    e.addSceneFile("Cached", path);
    ASSERT_TRUE(e.openScene("Cached"));
    EXPECT_NE(e.findByName("First"), nullptr);
    ASSERT_TRUE(e.openScene("Cached"));  // from the cache
    EXPECT_NE(e.findByName("First"), nullptr);
    writeScene(path, "SecondName");  // a different size, and a later time
    ASSERT_TRUE(e.openScene("Cached"));
    EXPECT_EQ(e.findByName("First"), nullptr);
    EXPECT_NE(e.findByName("SecondName"), nullptr);
    std::filesystem::remove_all(dir);
}
