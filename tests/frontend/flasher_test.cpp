/*
 * Checks that a sprite, a mesh, a light and a UI group on one node all follow the same wave driven
 * by flasher. The test steps a fixed time, works out the wave value v by hand and compares each
 * colour and the group's alpha with a blend at that v.
 */
#include "frontend/flasher.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"

using namespace eng;

namespace {

void expectColor(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-5);
    EXPECT_NEAR(got.g, want.g, 1e-5);
    EXPECT_NEAR(got.b, want.b, 1e-5);
    EXPECT_NEAR(got.a, want.a, 1e-5);
}

TEST(flasherTest, EverythingOnTheObjectFollowsOneTriangleWave) {
    Engine e;
    Material* spriteMat = e.assets().material("lampSprite");
    Material* meshMat = e.assets().material("lampMesh");
    Light* light = nullptr;
    UiGroup* group = nullptr;
    e.openScene("t", [&](Engine& en) {
        Node* n = en.createNode("Beacon");
        n->add<SpriteRenderer>([&](SpriteRenderer& s) { s.material = spriteMat; });
        n->add<MeshRenderer>([&](MeshRenderer& m) { m.material = meshMat; });
        light = n->add<Light>();
        group = n->add<UiGroup>();
        // With speed 2, v is twice the elapsed time, so a step of 0.125 s adds 0.25.
        n->add<game::flasher>([](game::flasher& f) { f.speed = 2; });
    });
    const Color yellow{1, 0.92156863f, 0.015686275f, 1};

    e.step(0.125);  // v = 0.25
    // The sprite blends up from grey, whereas the mesh and the light blend up from red.
    expectColor(spriteMat->color, Color::lerp({0.5f, 0.5f, 0.5f, 1}, yellow, 0.25f));
    expectColor(meshMat->color, Color::lerp(Color::red(), yellow, 0.25f));
    expectColor(light->color, Color::lerp(Color::red(), yellow, 0.25f));
    EXPECT_FLOAT_EQ(group->alpha, 0.4f + 0.6f * 0.25f);

    // Four steps make 0.5 s, so v = 2 * 0.5 = 1.
    e.stepFrames(3, 0.125);  // v = 1: the peak
    expectColor(spriteMat->color, yellow);
    expectColor(light->color, yellow);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);

    // At 0.75 s v is 1.5, which folds back to 2 - 1.5 = 0.5, giving an alpha of 0.4 + 0.6 * 0.5 =
    // 0.7.
    e.stepFrames(2, 0.125);  // v = 1.5: on the way back
    expectColor(meshMat->color, Color::lerp(Color::red(), yellow, 0.5f));
    EXPECT_FLOAT_EQ(group->alpha, 0.7f);
}

}  // namespace
