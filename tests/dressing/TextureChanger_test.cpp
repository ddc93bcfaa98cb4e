/*
 * Checks how a stored number, "Env", picks the look of a scene: terrain layers, sky, tree texture
 * and snow node. Each test sets that number or carries it over in a store file, builds the same
 * small scene with recognisable texture names, and compares the names found afterwards with the
 * theme's or the authored ones. A known theme also moves the number on for the next run, so the
 * store has to be in place before the scene is built. The remaining tests cover short texture
 * lists, unset references and numbers outside the known themes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "store/store.h"
#include "dressing/TextureChanger.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render.h"

using namespace eng;
using game::TextureChanger;

namespace {
namespace fs = std::filesystem;

// Builds a scene whose authored look differs by name from all three themes, so a part that was
// left alone can be told from one that was replaced. It keeps raw pointers into the engine's scene
// and assets, so the engine must outlive it.
struct ThemeScene {
    TextureChanger* tc = nullptr;
    Terrain* terrain = nullptr;
    Node* snow = nullptr;
    Material* tree = nullptr;

    // `snowTextures` textures in the snow theme.
    explicit ThemeScene(Engine& e, int snowTextures = 2, const std::function<void(TextureChanger&)>& edit = {}) {
        // The authored tree texture and sky are set before the scene opens, so that the theme is
        // applied on top of them and not overwritten by them.
        Assets& a = e.assets();
        tree = a.material("trees");
        tree->mainTexture = a.texture("authoredTree");
        e.sky = a.material("authoredSky");
        e.openScene("themed", [&](Engine& en) {
            terrain = en.createNode("terrain")->add<Terrain>([&](Terrain& t) { t.layers = {TerrainLayer{a.texture("authored")}}; });
            snow = en.createNode("snow");
            snow->hide();
            tc = en.createNode("themes")->add<TextureChanger>([&](TextureChanger& c) {
                c.GreenMountainTex = {a.texture("g0"), a.texture("g1"), a.texture("g2")};
                for (int i = 0; i < snowTextures; ++i) c.SnowTex.push_back(a.texture("s" + std::to_string(i)));
                c.DirtTex = {a.texture("d0"), a.texture("d1")};
                c.trn = terrain;
                c.snowparticle = snow;
                c.TreeMat = tree;
                c.SkyGreen = a.material("skyGreen");
                c.SkyDirt = a.material("skyDirt");
                c.SkySnow = a.material("skySnow");
                c.GreenTree = a.texture("greenTree");
                c.Snowtree = a.texture("snowTree");
                // Runs after all the defaults are filled in, so a test can unset a single
                // reference and leave the rest of the theme intact.
                if (edit) edit(c);
            });
        });
        e.step(1.0 / 60);
    }
    std::vector<std::string> layerNames() const {
        std::vector<std::string> out;
        // A layer without a texture is listed as "-", which keeps the list as long as the
        // terrain's layers.
        for (auto& l : terrain->layers) out.push_back(l.texture ? l.texture->name : "-");
        return out;
    }
};

std::string tempStorePath() {
    std::string tmpl = (fs::temp_directory_path() / "busgame-env-XXXXXX").string();
    // mkdtemp replaces the X characters in place and creates the directory, hence the writable
    // string. An empty result tells the caller that it failed.
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl + "/progress.db";
}
}  // namespace

// One run of the game per loop turn: a new engine on the same store file.
TEST(TextureChanger, ThemeCyclesGreenSnowDirtAcrossRuns) {
    std::string path = tempStorePath();
    ASSERT_FALSE(path.empty());
    struct Run {
        std::vector<std::string> layers;
        const char* sky;
        const char* tree;
        bool snowShown;
        int envAfter;
    };
    // The stored number goes 0, 1, 2 and back to 0, so the fourth row repeats the first and proves
    // the wrap. Each envAfter is the theme that the next row expects to see.
    const Run runs[] = {
        {{"g0", "g1", "g2"}, "skyGreen", "greenTree", false, 1},
        {{"s0", "s1"}, "skySnow", "snowTree", true, 2},
        {{"d0", "d1"}, "skyDirt", "greenTree", false, 0},
        {{"g0", "g1", "g2"}, "skyGreen", "greenTree", false, 1},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.sky);
        Engine e;
        auto opened = openStoreFile(path);
        ASSERT_TRUE(opened.problem.empty()) << opened.problem;
        // The store must be swapped in before ThemeScene is built, because the theme is chosen
        // from it while that scene starts.
        e.setStore(std::move(opened.store));
        // Without this, the line logged by the snow run would still be found in the dirt run after
        // it, where it must be absent.
        Log::clear();
        ThemeScene s(e);
        EXPECT_EQ(s.layerNames(), r.layers);
        EXPECT_EQ(e.sky->name, r.sky);
        EXPECT_EQ(s.tree->mainTexture->name, r.tree);
        EXPECT_EQ(s.snow->shown(), r.snowShown);
        EXPECT_EQ(Log::has(LogLevel::Info, "env = 1"), r.snowShown);
        EXPECT_EQ(e.store().readInt("Env"), r.envAfter);
    }
    // Removes the whole temporary directory, not just the store file in it.
    fs::remove_all(fs::path(path).parent_path());
}

TEST(TextureChanger, SnowRetilesOnlyTheSecondLayer) {
    Engine e;
    e.store().writeInt("Env", 1);
    // Three textures put a layer on each side of the second one, so a change of tiling that
    // reached the wrong layer would show.
    ThemeScene s(e, 3);
    ASSERT_EQ(s.terrain->layers.size(), 3u);
    EXPECT_EQ(s.terrain->layers[0].tileSize, TerrainLayer{}.tileSize);
    EXPECT_EQ(s.terrain->layers[1].tileSize, (Vec2{5, 5}));
    EXPECT_EQ(s.terrain->layers[2].tileSize, TerrainLayer{}.tileSize);
}

TEST(TextureChanger, SnowWithOneTextureAppliesTheThemeAndWarns) {
    Engine e;
    e.store().writeInt("Env", 1);
    Log::clear();
    // With a single texture there is no second layer to retile. The theme must still apply in full
    // and move the stored number on to 2.
    ThemeScene s(e, 1);
    EXPECT_EQ(s.layerNames(), (std::vector<std::string>{"s0"}));
    EXPECT_EQ(s.terrain->layers[0].tileSize, TerrainLayer{}.tileSize);
    EXPECT_EQ(e.sky->name, "skySnow");
    EXPECT_EQ(e.store().readInt("Env"), 2);
    EXPECT_TRUE(Log::has(LogLevel::Warning,
                         "TextureChanger: SnowTex has fewer than two textures; the second layer's tiling is skipped"));
}

TEST(TextureChanger, AnUnsetSkyOrTreeTextureKeepsTheAuthoredOneAndIsReported) {
    struct Case {
        int env;
        std::function<void(TextureChanger&)> edit;
        const char *sky, *tree, *error;
    };
    // Each row unsets one reference of the theme that its number selects. The last row, for
    // example, runs snow without its tree texture: the sky still changes to skySnow, while the
    // tree stays authoredTree and the error names the field.
    const Case cases[] = {
        {0, [](TextureChanger& c) { c.SkyGreen = nullptr; }, "authoredSky", "greenTree", "Missing reference: TextureChanger.SkyGreen"},
        {1, [](TextureChanger& c) { c.SkySnow = nullptr; }, "authoredSky", "snowTree", "Missing reference: TextureChanger.SkySnow"},
        {2, [](TextureChanger& c) { c.GreenTree = nullptr; }, "skyDirt", "authoredTree", "Missing reference: TextureChanger.GreenTree"},
        {1, [](TextureChanger& c) { c.Snowtree = nullptr; }, "skySnow", "authoredTree", "Missing reference: TextureChanger.Snowtree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Engine e;
        e.store().writeInt("Env", c.env);
        Log::clear();
        ThemeScene s(e, 2, c.edit);
        EXPECT_EQ(e.sky->name, c.sky);
        EXPECT_EQ(s.tree->mainTexture->name, c.tree);
        EXPECT_TRUE(Log::has(LogLevel::Error, c.error));
        EXPECT_NE(s.layerNames(), (std::vector<std::string>{"authored"}));  // the rest of the theme still applies
    }
}

TEST(TextureChanger, UnknownThemeNumberKeepsTheAuthoredLook) {
    // The known themes are 0 to 2, so these values lie just outside either end. The stored number
    // must stay as it was, neither moved on nor wrapped back to 0.
    for (int env : {3, -1}) {
        Engine e;
        e.store().writeInt("Env", env);
        ThemeScene s(e);
        EXPECT_EQ(s.layerNames(), (std::vector<std::string>{"authored"}));
        EXPECT_EQ(e.sky->name, "authoredSky");
        EXPECT_EQ(s.tree->mainTexture->name, "authoredTree");
        EXPECT_EQ(e.store().readInt("Env"), env);
    }
}
