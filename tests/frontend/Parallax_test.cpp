/*
 * Checks that a component scrolls its image's material by scaled game time, and that a missing
 * material is logged without flooding the log.
 */
#include "frontend/Parallax.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/ui.h"

using namespace eng;

TEST(ParallaxTest, ScrollsTheImageTextureSidewaysWithGameTime) {
    Engine e;
    Material* sky = e.assets().material("clouds");
    game::Parallax* p = nullptr;
    e.openScene("t", [&](Engine& en) {
        Node* n = en.createNode("Clouds");
        n->add<UiImage>([&](UiImage& i) { i.material = sky; });
        p = n->add<game::Parallax>([](game::Parallax& x) {
            x.start = 0.25f;
            // The 9 is there to be overwritten, since x is computed from start, while the 3 must
            // survive.
            x.offset = {9, 3};
        });
    });
    e.stepFrames(2, 0.25);
    EXPECT_EQ(p->offset, (Vec2{0.5f, 3}));  // 0.25 + 0.5 s × 0.5; y kept
    EXPECT_EQ(sky->mainTextureOffset, (Vec2{0.5f, 3}));
    // At time scale 0 a further step adds no game time, so the offset stays.
    e.setTimeScale(0);
    e.step(0.25);
    EXPECT_EQ(sky->mainTextureOffset, (Vec2{0.5f, 3}));
}

TEST(ParallaxTest, ImageWithoutMaterialIsReportedOnce) {
    Engine e;
    Log::clear();
    e.openScene("t", [&](Engine& en) {
        Node* n = en.createNode("Clouds");
        n->add<UiImage>();
        n->add<game::Parallax>();
    });
    // A report repeated in each frame would leave five lines instead of one.
    e.stepFrames(5);
    EXPECT_EQ(Log::lines().size(), 1u);
}
