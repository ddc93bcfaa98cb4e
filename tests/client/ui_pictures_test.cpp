// What the player sees on the screens that carry the game's flow: regions and
// colours with a tolerance, never whole pictures (the 3D view behind the UI
// belongs to the renderer and changes with it).

#include "client_fixture.h"

namespace clienttest {
namespace {

TEST_F(ClientTest, SplashShowsTitleAndPromptOnItsBackground) {
    ASSERT_TRUE(engine.openScene(0));
    play("wait 10");
    Picture p = picture();
    ASSERT_EQ(p.w, 1280);
    ASSERT_EQ(p.h, 720);
    // The dark blue background fills the corners.
    EXPECT_GT(p.share(0, 0, 100, 100, 25, 50, 95, 30), 0.9);
    client::Rect prompt = rectOf("Canvas/Prompt");
    EXPECT_NEAR(prompt.cy(), 360 + 320 * 720.0 / 1080, 2);
    // The prompt's letters are light on the dark background.
    EXPECT_GT(p.bright(static_cast<int>(prompt.x), static_cast<int>(prompt.y), static_cast<int>(prompt.w),
                       static_cast<int>(prompt.h)),
              0.02);
    // The title is drawn in its yellow-to-orange gradient.
    client::Rect title = rectOf("Canvas/Title");
    EXPECT_GT(p.share(title, 255, 200, 40, 60), 0.02);
}

}  // namespace
}  // namespace clienttest
