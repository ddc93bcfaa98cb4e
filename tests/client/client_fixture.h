#pragma once
// A game in an offscreen window (SDL's offscreen video driver, no X server):
// the real scene list and content, a store in memory, and helpers that read
// regions of the picture.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/canvas_view.h"
#include "client/window_client.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/progress.h"
#include "engine/ui.h"
#include "playtest/playtest.h"
#include "progress/SceneList.h"
#include "scene/scenefile.h"

namespace clienttest {

// Through the splash to the main menu, with the daily-reward window closed.
inline const std::string kToMainMenu = R"(
set key RateUs = 1
set key InAppPenals = 1
wait-until text Canvas/Prompt "Click to continue" within 30s
tap
wait-until scene MainMenu within 30s
wait-until hidden Canvas/StartCover within 30s
click DailyRewards/Window/CloseWindow
)";

// The left mouse button pressed or released at (x, y), as the window hears it.
inline void pushMouse(float x, float y, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.x = static_cast<int>(x);
    ev.button.y = static_cast<int>(y);
    SDL_PushEvent(&ev);
}

// A click at (x, y): press and release.
inline void pushClick(float x, float y) {
    pushMouse(x, y, true);
    pushMouse(x, y, false);
}

struct Picture {
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    // Share of pixels in [x, x+w) × [y, y+h) within `tol` of the colour per channel.
    double share(int x, int y, int rw, int rh, int r, int g, int b, int tol = 40) const {
        long hit = 0, all = 0;
        for (int j = std::max(0, y); j < std::min(h, y + rh); ++j)
            for (int i = std::max(0, x); i < std::min(w, x + rw); ++i) {
                const std::uint8_t* p = &px[(static_cast<std::size_t>(j) * w + i) * 4];
                ++all;
                if (std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol) ++hit;
            }
        return all ? static_cast<double>(hit) / static_cast<double>(all) : 0;
    }
    // Share of pixels brighter than `level` on every channel (white text).
    double bright(int x, int y, int rw, int rh, int level = 200) const {
        return share(x, y, rw, rh, 255, 255, 255, 255 - level);
    }
    // Share of pixels darker than `level` on every channel (a dark panel, whatever is behind it).
    double dark(const client::Rect& r, int level = 80) const { return share(r, 0, 0, 0, level); }
    double share(const client::Rect& r, int cr, int cg, int cb, int tol = 40) const {
        return share(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h), cr, cg,
                     cb, tol);
    }
};

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LP_NUM_THREADS", "2", 0);  // as on a CI machine
        engine.setStore(eng::ProgressStore::inMemory());
        eng::registerSceneFileLoader();
        game::addGameScenes(engine, std::string(BUSGAME_SOURCE_DIR) + "/content");
        client::WindowOptions o;
        o.width = winW;
        o.height = winH;
        o.settingsFile = ::testing::TempDir() + "/busgame-graphics.json";
        std::string why;
        ASSERT_TRUE(win.open(o, why)) << why;
        win.attach(engine);
        win.setPresentInHook(false);
        runner.frame = 1.0 / 60.0;
    }
    void TearDown() override { win.detach(); }
    void play(const std::string& script) {
        eng::PlaytestResult r = runner.runText(script);
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_GT(r.commands, 0) << "an empty script";
        std::fprintf(stderr, "script: %d commands, scene %s\n", r.commands, engine.sceneName().c_str());
    }
    Picture picture() {
        win.drawFrame();
        Picture p;
        EXPECT_TRUE(win.capture(p.px, p.w, p.h));
        // BUSGAME_TEST_PICTURES=DIR keeps the pictures, to look at a failure.
        if (const char* dir = std::getenv("BUSGAME_TEST_PICTURES")) {
            std::string err;
            win.saveScreenshot(std::string(dir) + "/" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                                   std::to_string(++shots) + ".png",
                               err);
        }
        return p;
    }
    client::Rect rectOf(const std::string& path) {
        eng::Node* n = engine.findByPath(path);
        EXPECT_NE(n, nullptr) << path;
        return win.canvas().rectOf(n);
    }

    int shots = 0;
    int winW = 1280, winH = 720;  // set before SetUp for another window size
    eng::Engine engine;
    client::WindowClient win;
    eng::PlaytestRunner runner{engine};
};

}  // namespace clienttest
