// The window's own behaviour: layout that follows the window's size, the F1
// overlay, the graphics settings file, and screenshots from a script.

#include <stb_image.h>

#include <filesystem>
#include <fstream>

#include "client/graphics_settings.h"
#include "client_fixture.h"
#include "engine/log.h"

namespace clienttest {
namespace {

// The offscreen driver keeps a window's first size, so each size is its own window.
class LayoutTest : public ClientTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    // GoogleTest builds a new fixture for each parameter, and the constructor runs before SetUp
    // and the test body, so the size is in place before either needs it.
    LayoutTest() {
        winW = GetParam().first;
        winH = GetParam().second;
    }
};

TEST_P(LayoutTest, FollowsTheWindowsSizeAndAspectRatio) {
    const int w = winW, h = winH;
    ASSERT_TRUE(engine.openScene(0));
    play("wait 5");
    Picture p = picture();
    ASSERT_EQ(p.w, w);
    ASSERT_EQ(p.h, h);
    EXPECT_EQ(engine.app().screenWidth(), w);
    // The smaller ratio wins, so the layout fits in both directions. 1024x768 gives min(0.533,
    // 0.711) = 0.533, and 1600x600 gives min(0.833, 0.556) = 0.556.
    const float s = std::min(w / 1920.0f, h / 1080.0f);
    EXPECT_FLOAT_EQ(win.canvas().scale(), s);
    // The background stretches to the whole window; the title keeps its place from the centre.
    client::Rect bg = rectOf("Canvas/Background");
    EXPECT_FLOAT_EQ(bg.w, static_cast<float>(w));
    EXPECT_FLOAT_EQ(bg.h, static_cast<float>(h));
    client::Rect title = rectOf("Canvas/Title");
    EXPECT_NEAR(title.cx(), w / 2.0, 0.5);
    // The title's centre is 60 layout units below the window's. At 1024x768 that is 384 + 32 =
    // 416.
    EXPECT_NEAR(title.cy(), h / 2.0 + 60 * s, 0.5);
    EXPECT_NEAR(title.h, 120 * s, 0.5);
    EXPECT_GT(p.share(0, 0, 40, 40, 25, 50, 95, 30), 0.9) << "the top-left corner is background";
    // The far corner is compared with a darker blue than the near one, because the background is a
    // gradient.
    EXPECT_GT(p.share(w - 40, h - 40, 40, 40, 5, 12, 30, 30), 0.9) << "so is the bottom-right one";
}

// One size with the layout's own 16:9 shape, a narrower one where the width sets the scale, and a
// wider one where the height does.
INSTANTIATE_TEST_SUITE_P(Sizes, LayoutTest,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(1024, 768),
                                           std::make_pair(1600, 600)));

TEST_F(ClientTest, F1OpensTheOverlayOverTheGame) {
    ASSERT_TRUE(engine.openScene(0));
    play("wait 5");
    Picture before = picture();
    // The key goes through SDL's queue like a real one, so nothing happens until pumpEvents takes
    // it out. The braces zero the fields that aren't set here.
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = SDLK_F1;
    SDL_PushEvent(&ev);
    win.pumpEvents();
    Picture open = picture();
    // ImGui's window sits at the top left, a dark grey-blue over the splash's gradient.
    EXPECT_LT(before.share(20, 60, 300, 200, 15, 15, 15, 12), 0.1);
    // The same region and colour are measured before, during and after. The first reading shows
    // that the game's own picture doesn't already match.
    EXPECT_GT(open.share(20, 60, 300, 200, 15, 15, 15, 12), 0.3);
    // SDL copies the event when it is pushed, so the same variable can be sent again. A second
    // key-down closes the overlay, with no key-up in between.
    SDL_PushEvent(&ev);
    win.pumpEvents();
    Picture closed = picture();
    EXPECT_LT(closed.share(20, 60, 300, 200, 15, 15, 15, 12), 0.1);
}

TEST_F(ClientTest, ScriptScreenshotWritesThePictureOnScreen) {
    ASSERT_TRUE(engine.openScene(0));
    const std::string file = ::testing::TempDir() + "/busgame-shot.png";
    // A picture left by an earlier run would otherwise satisfy the checks below.
    std::filesystem::remove(file);
    // Draws a frame before saving, so the file holds the game as it stands at that command of the
    // script. The result and the error text go back to the runner.
    runner.onScreenshot = [&](const std::string& f, std::string& error) {
        win.drawFrame();
        return win.saveScreenshot(f, error);
    };
    play("wait 5\nscreenshot " + file);
    int w = 0, h = 0, n = 0;
    // The 4 asks for four channels whatever the file holds, so each pixel is four bytes: index 2
    // is blue and index 3 alpha.
    unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // Top rows are the top of the picture (rows flipped from GL's order): the gradient is lighter at the top.
    EXPECT_GT(px[2], px[(static_cast<std::size_t>(h - 1) * w) * 4 + 2]);
    EXPECT_EQ(px[3], 255);
    stbi_image_free(px);
    // The folder doesn't exist, so saving fails, and that failure has to end up in the script's
    // own result and message.
    eng::PlaytestResult bad = runner.runText("screenshot /no/such/folder/x.png");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.message.find("cannot write"), std::string::npos) << bad.message;
}

TEST(GraphicsSettings, KeptInTheFileAndABrokenFileIsLeftAlone) {
    const std::string dir = ::testing::TempDir() + "/busgame-settings";
    // Clearing the whole folder makes the first load meet a missing file, and leaves it to save to
    // create the folder.
    std::filesystem::remove_all(dir);
    const std::string path = dir + "/graphics.json";
    client::GraphicsSettings s;
    std::string problem;
    EXPECT_TRUE(s.load(path, problem)) << "a missing file gives the defaults";
    EXPECT_TRUE(s.shadows);
    s.shadows = false;
    s.resolutionScale = 0.5f;
    s.vsync = false;
    ASSERT_TRUE(s.save(path, problem)) << problem;
    // A fresh object, so the values can only have come from the file.
    client::GraphicsSettings back;
    ASSERT_TRUE(back.load(path, problem));
    EXPECT_FALSE(back.shadows);
    EXPECT_FLOAT_EQ(back.resolutionScale, 0.5f);
    EXPECT_FALSE(back.vsync);

    { std::ofstream(path) << R"({"resolutionScale": 40, "shadows": "yes"})"; }
    // The object still holds shadows = false from the load before. Getting true below shows that a
    // wrong type falls back to the default and not to the previous value.
    ASSERT_TRUE(back.load(path, problem));
    EXPECT_FLOAT_EQ(back.resolutionScale, 1.0f) << "out of range is held to the range";
    EXPECT_TRUE(back.shadows) << "a wrong type keeps the default";

    { std::ofstream(path) << "not json {"; }
    client::GraphicsSettings broken;
    EXPECT_FALSE(broken.load(path, problem));
    EXPECT_NE(problem.find("untouched"), std::string::npos) << problem;
    // Reads the file back byte by byte: a failed load must not have written defaults over what the
    // player had.
    std::ifstream in(path);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "not json {");
}

TEST(PlaytestScreenshot, HeadlessItSaysThereIsNoPictureAndGoesOn) {
    eng::Engine e;
    e.setStore(eng::ProgressStore::inMemory());
    e.openScene("empty", [](eng::Engine&) {});
    eng::PlaytestRunner r(e);
    // The log is shared, so it is emptied first; the message found below then belongs to this run.
    eng::Log::clear();
    eng::PlaytestResult res = r.runText("screenshot out.png\nnote \"after\"");
    EXPECT_TRUE(res.ok) << res.message;
    // Both commands are counted, which shows that the script went on to the note after the
    // screenshot had nothing to save.
    EXPECT_EQ(res.commands, 2);
    EXPECT_TRUE(eng::Log::has("playtest: no picture for out.png (no window)"));
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}

}  // namespace
}  // namespace clienttest
