/*
 * Checks that two renderers sharing one material each scroll a copy of their own, driven by
 * physics steps, and that the shared material stays as it was.
 */
#include "frontend/Scrolling_Texture.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/render.h"

using namespace eng;

TEST(Scrolling_TextureTest, EachRendererScrollsItsOwnCopyOnPhysicsSteps) {
    Engine e;
    Material* water = e.assets().material("water");
    MeshRenderer* a = nullptr;
    SpriteRenderer* b = nullptr;
    e.openScene("t", [&](Engine& en) {
        Node* na = en.createNode("RiverA");
        a = na->add<MeshRenderer>([&](MeshRenderer& m) { m.material = water; });
        na->add<game::Scrolling_Texture>([](game::Scrolling_Texture& s) {
            s.ScrollX = 1;
            s.ScrollY = -2;
        });
        Node* nb = en.createNode("RiverB");
        b = nb->add<SpriteRenderer>([&](SpriteRenderer& s) { s.material = water; });
        // Left at its default speeds, which show up below as 0.25 on both axes.
        nb->add<game::Scrolling_Texture>();
    });
    e.step(0.25);  // before the first frame: no steps yet
    e.step(0.25);
    ASSERT_NE(a->material, water);
    ASSERT_NE(b->material, water);
    ASSERT_NE(a->material, b->material);
    EXPECT_EQ(water->mainTextureOffset, (Vec2{0, 0}));
    // Over 0.5 s a speed of 1 gives 0.5 and -2 gives -1.
    EXPECT_EQ(a->material->mainTextureOffset, (Vec2{0.5f, -1}));
    EXPECT_EQ(b->material->mainTextureOffset, (Vec2{0.25f, 0.25f}));

    // Remembered to show that later frames keep using this copy instead of making another.
    Material* copy = a->material;
    e.setTimeScale(0);  // no physics steps while paused
    e.step(0.25);
    EXPECT_EQ(a->material, copy);
    EXPECT_EQ(copy->mainTextureOffset, (Vec2{0.5f, -1}));
}
