// Every content scene drawn as a player first sees it: each draws without a
// GL error into a picture with something in it, and the pictures are kept
// in the build folder (content-pictures/) to be looked at.

#include <gtest/gtest.h>

#include <GL/glcorearb.h>

#include <filesystem>

#include "client/gl_context.h"
#include "client/render/scene_renderer.h"
#include "content/ContentWorld.h"

namespace {

constexpr int kW = 640, kH = 360;

// Spread of the picture's brightness: a blank or one-colour picture has none.
int spread(const testgl::Picture& p) {
    int lo = 255 * 3, hi = 0;
    for (int y = 0; y < p.height; y += 4)
        for (int x = 0; x < p.width; x += 4) {
            testgl::Rgb c = p.at(x, y);
            int v = c.r + c.g + c.b;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    return hi - lo;
}

TEST(ContentScenesRender, EverySceneDrawsSomething) {
    std::string error;
    if (!testgl::ready(error)) GTEST_SKIP() << "no OpenGL: " << error;
    client::SceneRenderer renderer;
    ASSERT_TRUE(renderer.init(error)) << error;
    std::filesystem::create_directories("content-pictures");
    for (const auto& entry : game::kGameScenes) {
        SCOPED_TRACE(entry.name);
        content::World w;
        ASSERT_TRUE(w.open(entry.name));
        w.wait(3.0);  // past the first moments of an intro
        renderer.draw(w.e, kW, kH, client::RenderSettings{});
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        testgl::Picture p = testgl::read(kW, kH);
        p.writePng(std::string("content-pictures/") + entry.file + ".png");
        if (std::string(entry.file) != "splash") {
            EXPECT_GT(spread(p), 60) << "a flat picture";
        }
    }
}

}  // namespace
