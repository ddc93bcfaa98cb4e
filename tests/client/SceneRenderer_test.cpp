// The 3D view drawn into an offscreen GL context and read back: small scenes
// built in code, checked by the colours of regions with a tolerance.

#include "client/render/scene_renderer.h"

#include <gtest/gtest.h>

#include <GL/glcorearb.h>

#include <filesystem>
#include <functional>

#include "client/gl_context.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace {

using testgl::Picture;
using testgl::Rgb;

// Picture::mean takes fractions of the width and height, with y = 0 at the top, so the regions
// below depend on the 16:9 shape but not on these sizes.
constexpr int kW = 320, kH = 180;

// A test builds its world with scene(), draws it with picture() and then reads colours or the
// renderer's stats. The GL context must be ready before the renderer is set up; a skip or failure
// in SetUp keeps the test body from running. The engine is declared before the renderer, so it
// outlives it.
struct RenderWorld : ::testing::Test {
    eng::Engine e;
    client::SceneRenderer renderer;
    client::RenderSettings settings;
    int shots = 0;

    void SetUp() override {
        std::string error;
        if (!testgl::ready(error)) GTEST_SKIP() << "no OpenGL: " << error;
        ASSERT_TRUE(renderer.init(error)) << error;
    }

    // Steps one frame after opening, so the scene has been updated once before it is first drawn.
    // A second call in the same test replaces the scene, as the loop over shapes does.
    void scene(const std::function<void(eng::Engine&)>& build) {
        e.openScene("test", build);
        e.step(1.0 / 60);
    }
    // Steps between draws but not before the first, so picture() shows the present moment without
    // moving time, and picture(40) advances 39 frames. The picture read back is that of the last
    // draw.
    Picture picture(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            if (i) e.step(1.0 / 60);
            renderer.draw(e, kW, kH, settings);
        }
        // GL keeps an error recorded until it is read, so one check after the loop covers all the
        // draws.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        Picture p = testgl::read(kW, kH);
        // Kept beside the tests, to look at when one fails.
        std::filesystem::create_directories("render-tests");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        p.writePng("render-tests/" + std::string(info->name()) + "-" + std::to_string(++shots) + ".png");
        return p;
    }

    // Helpers that build scene pieces.
    static eng::Material* material(eng::Engine& e, const std::string& name, eng::Color c, eng::Color emission = {0, 0, 0, 0},
                                   const char* texture = nullptr) {
        eng::Material* m = e.assets().material(name);
        m->color = c;
        // Alpha is not counted: a colour whose red, green and blue are all zero means no emission,
        // and the property is then left unset.
        if (emission.r + emission.g + emission.b > 0) m->setColor("_EmissionColor", emission);
        if (texture) m->mainTexture = e.assets().texture(texture);
        return m;
    }
    // The shape's name also becomes the node's name. The size goes to the renderer and not into
    // the node's scale, so it is not passed on to children.
    static eng::Node* mesh(eng::Engine& e, const char* shape, eng::Vec3 pos, eng::Vec3 size, eng::Material* m) {
        eng::Node* n = e.createNode(shape);
        n->setLocalPosition(pos);
        n->add<eng::MeshRenderer>([&](eng::MeshRenderer& r) {
            r.mesh = shape;
            r.size = size;
            r.material = m;
        });
        return n;
    }
    static eng::Node* camera(eng::Engine& e, eng::Vec3 pos, eng::Vec3 target, float fov = 60) {
        eng::Node* n = e.createNode("Camera");
        n->setTag("MainCamera");
        n->setLocalPosition(pos);
        n->lookAt(target);
        // Straight down, the view direction is parallel to the up axis and leaves the roll open,
        // so the rotation is set outright. Only x and z are compared, so a target directly above
        // the camera would also end in a view downwards.
        if (pos.x == target.x && pos.z == target.z) n->setLocalRotation(eng::Quat::euler({90, 0, 0}));  // +z up the picture
        n->add<eng::Camera>([&](eng::Camera& c) { c.fieldOfView = fov; });
        return n;
    }
    // The fog argument only switches fog on; its colour and distances are set by the caller
    // through the returned component.
    static eng::Atmosphere* atmosphere(eng::Engine& e, eng::Color sky, eng::Color horizon, eng::Color ambient,
                                       bool fog = false) {
        eng::Node* n = e.createNode("Atmosphere");
        return n->add<eng::Atmosphere>([&](eng::Atmosphere& a) {
            a.skyColor = sky;
            a.horizon = horizon;
            a.ambient = ambient;
            a.fog = fog;
        });
    }
    // The x angle tilts the light down from +z: 45 sends it down and forwards at equal rates, 90
    // straight down.
    static eng::Node* sun(eng::Engine& e, eng::Vec3 eulerDegrees, float intensity = 1) {
        eng::Node* n = e.createNode("Sun");
        n->setLocalRotation(eng::Quat::euler(eulerDegrees));
        n->add<eng::Light>([&](eng::Light& l) {
            l.kind = eng::Light::Directional;
            l.intensity = intensity;
        });
        return n;
    }
};

// Each channel must be within the tolerance by itself, limits included; a large error in one is
// not evened out by the others.
bool near(Rgb c, Rgb want, int tol) {
    return std::abs(c.r - want.r) <= tol && std::abs(c.g - want.g) <= tol && std::abs(c.b - want.b) <= tol;
}
// Runs from 0 for black to 765 for white, so it ignores hue.
int brightness(Rgb c) { return c.r + c.g + c.b; }
::testing::AssertionResult looks(Rgb c, Rgb want, int tol) {
    if (near(c, want, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << c.r << ", " << c.g << ", " << c.b << "), want (" << want.r
                                         << ", " << want.g << ", " << want.b << ") within " << tol;
}

TEST_F(RenderWorld, RedBoxShowsInTheCentreUnderTheSkyColour) {
    scene([](eng::Engine& e) {
        atmosphere(e, {0.1f, 0.2f, 0.8f, 1}, {0.7f, 0.8f, 0.9f, 1}, {0.5f, 0.5f, 0.5f, 1});
        sun(e, {50, 0, 0});
        mesh(e, "box", {0, 1, 0}, {2, 2, 2}, material(e, "red", {1, 0, 0, 1}));
        camera(e, {0, 1, -6}, {0, 1, 0});
    });
    Picture p = picture();
    // The box's front face is 5 m away, where a 60 degree view is about 10.3 m wide, so its 2 m
    // span roughly 0.40 to 0.60 of the width and this region lies well inside.
    Rgb centre = p.mean(0.47f, 0.47f, 0.53f, 0.53f);
    EXPECT_GT(centre.r, 120);
    EXPECT_LT(centre.g, 40);
    EXPECT_LT(centre.b, 40);
    // Looking level, the top row is most of the way from the horizon to the top colour.
    Rgb top = p.mean(0, 0, 1, 0.02f);
    EXPECT_GT(top.b, top.r + 60);
    EXPECT_LT(top.r, 110);
    EXPECT_EQ(renderer.stats().objects, 1);
}

TEST_F(RenderWorld, EveryShapeDrawsFacingTheCamera) {
    // Culling must keep the outside of each shape (its winding follows the mirror of the view).
    for (const char* shape : {"box", "cylinder", "cone", "sphere", "capsule", "ramp", "plane", "teapot"}) {
        SCOPED_TRACE(shape);
        // A plane seen from its own level would be edge-on and leave nothing to measure, so it
        // gets a camera overhead.
        bool flat = std::string(shape) == "plane";
        scene([&](eng::Engine& e) {
            atmosphere(e, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
            mesh(e, shape, {0, 0, 0}, {2, 2, 2}, material(e, "white", {1, 1, 1, 1}));
            // From above for the plane, from the low side for the ramp, level otherwise.
            camera(e, flat ? eng::Vec3{0, 5, 0} : eng::Vec3{0, 0.2f, -6}, {0, 0, 0});
        });
        // The sky is black and the ambient light full, so a bright centre can only come from the
        // shape.
        Rgb c = picture().mean(0.48f, 0.45f, 0.52f, 0.55f);
        EXPECT_GT(brightness(c), 300) << c.r << " " << c.g << " " << c.b;
    }
}

TEST_F(RenderWorld, EmissionGlowsInTheDark) {
    scene([](eng::Engine& e) {
        // With no ambient light and no sun, the lamp's grey base adds nothing and what remains is
        // its green emission.
        atmosphere(e, {0, 0, 0.02f, 1}, {0, 0, 0.02f, 1}, {0, 0, 0, 1});
        mesh(e, "box", {0, 0, 0}, {2, 2, 2}, material(e, "lamp", {0.2f, 0.2f, 0.2f, 1}, {0, 1, 0, 1}));
        mesh(e, "box", {3, 0, 0}, {1, 1, 1}, material(e, "dull", {1, 1, 1, 1}));
        camera(e, {0, 0, -6}, {0, 0, 0});
    });
    Picture p = picture();
    EXPECT_TRUE(looks(p.mean(0.47f, 0.45f, 0.53f, 0.55f), {0, 255, 0}, 30));
    // The unlit box beside it stays black.
    EXPECT_LT(brightness(p.mean(0.8f, 0.45f, 0.85f, 0.55f)), 30);
}

TEST_F(RenderWorld, NightIsDarkWithAPoolOfLightUnderALamp) {
    scene([](eng::Engine& e) {
        atmosphere(e, {0.01f, 0.02f, 0.06f, 1}, {0.03f, 0.04f, 0.08f, 1}, {0.04f, 0.04f, 0.07f, 1});
        sun(e, {60, 30, 0}, 0.1f);  // moonlight
        mesh(e, "plane", {0, 0, 0}, {60, 1, 60}, material(e, "asphalt", {1, 1, 1, 1}, {0, 0, 0, 0}, "asphalt"));
        eng::Node* lamp = e.createNode("Lamp");
        lamp->setLocalPosition({0, 3, 0});
        lamp->add<eng::Light>([](eng::Light& l) {
            l.kind = eng::Light::Point;
            l.color = {1, 0.7f, 0.4f, 1};
            l.intensity = 2;
            l.range = 6;
        });
        camera(e, {0, 12, -12}, {0, 0, 0});
    });
    Picture p = picture();
    Rgb pool = p.mean(0.45f, 0.45f, 0.55f, 0.55f);
    // This corner looks at ground roughly 10 m to the left of the lamp, beyond its range of 6, so
    // only moonlight and ambient light reach it.
    Rgb dark = p.mean(0.0f, 0.7f, 0.15f, 0.95f);
    EXPECT_LT(brightness(dark), 90);
    // The offset keeps the test meaningful when the dark region is close to black: a dark value of
    // 20 asks for more than 120, and 0 still asks for more than 60.
    EXPECT_GT(brightness(pool), 3 * brightness(dark) + 60);
    EXPECT_GT(pool.r, pool.b);  // a warm lamp
    EXPECT_LT(brightness(p.mean(0, 0, 1, 0.05f)), 60);  // the night sky
    // The scene holds a sun and a lamp, so the directional light is not part of this count.
    EXPECT_EQ(renderer.stats().lights, 1);
}

TEST_F(RenderWorld, SpotLightLightsOnlyWhereItPoints) {
    scene([](eng::Engine& e) {
        atmosphere(e, {0, 0, 0, 1}, {0, 0, 0, 1}, {0.02f, 0.02f, 0.02f, 1});
        mesh(e, "plane", {0, 0, 0}, {60, 1, 60}, material(e, "ground", {0.8f, 0.8f, 0.8f, 1}));
        eng::Node* head = e.createNode("Headlight");
        head->setLocalPosition({0, 1, -4});
        head->lookAt({0, 0, 4});  // ahead and down
        head->add<eng::Light>([](eng::Light& l) {
            l.kind = eng::Light::Spot;
            l.intensity = 3;
            l.range = 20;
            l.spotAngle = 40;
        });
        camera(e, {0, 15, 0}, {0, 0, 0});  // from above, +z up the picture
    });
    // From 15 m up, half the picture's height covers about 8.7 m of ground (15 x tan 30). The lamp
    // at z = -4 is thus near 0.73 of the height, between the two regions.
    Picture p = picture();
    int ahead = brightness(p.mean(0.46f, 0.3f, 0.54f, 0.4f));   // z around +4
    int behind = brightness(p.mean(0.46f, 0.8f, 0.54f, 0.9f));  // z around -8, behind the lamp
    EXPECT_GT(ahead, 150);
    EXPECT_LT(behind, 40);
}

TEST_F(RenderWorld, SunCastsAShadowBehindABox) {
    auto build = [](eng::Engine& e) {
        atmosphere(e, {0.3f, 0.5f, 0.9f, 1}, {0.7f, 0.8f, 0.9f, 1}, {0.3f, 0.3f, 0.3f, 1});
        sun(e, {45, 0, 0});  // travels down and towards +z
        mesh(e, "plane", {0, 0, 0}, {80, 1, 80}, material(e, "ground", {0.8f, 0.8f, 0.8f, 1}));
        mesh(e, "box", {0, 2, 0}, {2, 4, 2}, material(e, "block", {0.8f, 0.8f, 0.8f, 1}));
        camera(e, {0, 25, 0}, {0, 0, 0}, 40);  // from above, +z up the picture
    };
    scene(build);
    Picture p = picture();
    // The shadow falls on +z of the box (up in the picture), about 4 m long.
    int shadowed = brightness(p.mean(0.48f, 0.3f, 0.52f, 0.36f));
    // Open ground at the same height in the picture, about 7 m to the side of the box, serves as
    // the reference for full sunlight.
    int side = brightness(p.mean(0.7f, 0.3f, 0.74f, 0.36f));
    int before = brightness(p.mean(0.48f, 0.64f, 0.52f, 0.7f));
    // Shadowed ground must be below 70 percent of the open ground: with 300 at the side, below
    // 210. It does not go black, because ambient light still reaches it.
    EXPECT_LT(shadowed * 10, side * 7) << shadowed << " vs " << side;
    EXPECT_NEAR(before, side, side / 10);

    // Drawing the same scene without shadows must bring the region back to within a tenth of the
    // open ground, which proves that the darkness was the cast shadow and not the box itself.
    settings.shadows = false;
    p = picture();
    EXPECT_NEAR(brightness(p.mean(0.48f, 0.3f, 0.52f, 0.36f)), side, side / 10);
}

TEST_F(RenderWorld, FogTintsFarObjects) {
    scene([](eng::Engine& e) {
        eng::Atmosphere* a = atmosphere(e, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, true);
        a->fogColor = {0.9f, 0.2f, 0.2f, 1};
        // The near box begins 4 m from the camera, before the fog starts, and keeps its own
        // colour. The far one begins at 94 m, past the end, and takes the fog colour entirely: 0.9
        // x 255 is 230 and 0.2 x 255 is 51.
        a->fogStart = 10;
        a->fogEnd = 60;
        mesh(e, "box", {-2, 0, 5}, {2, 2, 2}, material(e, "white", {1, 1, 1, 1}));
        mesh(e, "box", {20, 0, 100}, {12, 12, 12}, material(e, "white", {1, 1, 1, 1}));
        camera(e, {0, 0, 0}, {0, 0, 10});
    });
    Picture p = picture();
    EXPECT_TRUE(looks(p.mean(0.3f, 0.48f, 0.34f, 0.52f), {191, 191, 191}, 25));  // near: white in ambient light
    EXPECT_TRUE(looks(p.mean(0.6f, 0.48f, 0.63f, 0.52f), {230, 51, 51}, 25));    // far: the fog's colour
}

TEST_F(RenderWorld, TexturedMaterialsShowTheirPattern) {
    // Bricks are red with light mortar; a road's markings are white on grey.
    scene([](eng::Engine& e) {
        // Black sky, full white ambient light and white base colours leave the texture as the only
        // source of hue.
        atmosphere(e, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
        mesh(e, "box", {-1.2f, 0, 0}, {2, 2, 0.2f}, material(e, "wall", {1, 1, 1, 1}, {0, 0, 0, 0}, "Bricks"));
        mesh(e, "box", {1.2f, 0, 0}, {2, 2, 0.2f}, material(e, "grass", {1, 1, 1, 1}, {0, 0, 0, 0}, "day/grass"));
        camera(e, {0, 0, -4}, {0, 0, 0});
    });
    Picture p = picture();
    // Each region is wide enough to average over the pattern, so the checks ask for a lead of one
    // channel and not for an exact colour.
    Rgb bricks = p.mean(0.3f, 0.4f, 0.4f, 0.6f), grass = p.mean(0.6f, 0.4f, 0.7f, 0.6f);
    EXPECT_GT(bricks.r, bricks.g + 50);
    EXPECT_GT(grass.g, grass.r + 40);
    EXPECT_GT(grass.g, grass.b + 40);
}

TEST_F(RenderWorld, TerrainShowsItsFirstLayerAboveALowerGround) {
    // Grass terrain a little above a wide sand plane: the grass shows where
    // the terrain reaches, the sand beyond it.
    scene([](eng::Engine& e) {
        atmosphere(e, {0.3f, 0.5f, 0.9f, 1}, {0.7f, 0.8f, 0.9f, 1}, {1, 1, 1, 1});
        mesh(e, "plane", {0, -0.4f, 0}, {2000, 1, 2000}, material(e, "sand", {1, 1, 1, 1}, {0, 0, 0, 0}, "sand"));
        eng::Node* t = e.createNode("Terrain");
        // The ground below the camera is 300 m along x and 30 m along z from this origin, so the
        // terrain must reach at least that far for the centre to be grass. It lies 0.35 m above
        // the sand, which must not show through.
        t->setLocalPosition({-300, -0.05f, -30});
        t->add<eng::Terrain>([&](eng::Terrain& tr) { tr.layers.push_back({e.assets().texture("grass"), {15, 15}}); });
        camera(e, {0, 10, 0}, {0, 0, 0});  // straight down
    });
    Picture p = picture();
    Rgb centre = p.mean(0.4f, 0.4f, 0.6f, 0.6f);
    EXPECT_GT(centre.g, centre.r + 30);
    EXPECT_GT(centre.g, centre.b + 30);
}

// Covers three separate reasons to leave an object out: a hidden node, a position behind the
// camera, and a disabled renderer on a node that is itself shown.
TEST_F(RenderWorld, HiddenAndCulledObjectsAreNotDrawn) {
    scene([](eng::Engine& e) {
        atmosphere(e, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
        mesh(e, "box", {0, 0, 0}, {2, 2, 2}, material(e, "red", {1, 0, 0, 1}))->hide();
        mesh(e, "box", {0, 0, -20}, {2, 2, 2}, material(e, "red", {1, 0, 0, 1}));  // behind the camera
        eng::Node* off = mesh(e, "box", {3, 0, 0}, {1, 1, 1}, material(e, "red", {1, 0, 0, 1}));
        off->get<eng::MeshRenderer>()->setEnabled(false);
        camera(e, {0, 0, -6}, {0, 0, 0});
    });
    Picture p = picture();
    EXPECT_LT(brightness(p.mean(0.4f, 0.4f, 0.6f, 0.6f)), 10);
    // The picture alone could not tell a skipped box from one drawn out of view; the count shows
    // that none was submitted.
    EXPECT_EQ(renderer.stats().objects, 0);
}

TEST_F(RenderWorld, ChildrenFollowTheirParentsPose) {
    // A child of a turned and scaled parent lands where the engine puts it.
    eng::Node* child = nullptr;
    scene([&](eng::Engine& e) {
        atmosphere(e, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
        eng::Node* parent = e.createNode("Parent");
        parent->setLocalPosition({1, 0, 0});
        parent->setLocalRotation(eng::Quat::euler({0, 90, 0}));
        parent->setLocalScale({2, 2, 2});
        child = mesh(e, "box", {0, 0, 1}, {0.5f, 0.5f, 0.5f}, material(e, "green", {0, 1, 0, 1}));
        // Passing false keeps the local position, so (0, 0, 1) is now read in the parent's space:
        // doubled to 2 by the scale, turned from +z to +x, then moved by 1, which gives x = 3.
        child->setParent(parent, false);
        camera(e, {0, 0, -10}, {0, 0, 0}, 40);
    });
    eng::Vec3 at = child->position();  // (3, 0, 0)
    ASSERT_NEAR(at.x, 3, 1e-4);
    Picture p = picture();
    // 3 m right of the centre at 10 m with a 40 degree view: about 0.72 of the width.
    float x = 0.5f + 0.5f * (3.0f / 10.0f) / (std::tan(20 * 3.14159265f / 180) * kW / kH);
    EXPECT_GT(p.mean(x - 0.02f, 0.47f, x + 0.02f, 0.53f).g, 150);
    // The child's local position alone would put the box in the middle of the picture, so an empty
    // centre shows that the parent's pose was applied.
    EXPECT_LT(p.mean(0.48f, 0.47f, 0.52f, 0.53f).g, 20);
}

TEST_F(RenderWorld, PlayingParticlesShowAsSprites) {
    eng::Particles* fx = nullptr;
    scene([&](eng::Engine& e) {
        atmosphere(e, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
        eng::Node* n = e.createNode("Burst");
        fx = n->add<eng::Particles>([](eng::Particles& p) {
            p.playOnShow = false;
            p.color = {1, 0.9f, 0.2f, 1};
            p.size = 0.4f;
            p.rate = 200;
            p.speed = 1;
            p.lifetime = 2;
        });
        camera(e, {0, 1, -6}, {0, 1, 0});
    });
    // Nine frames pass without a particle, because playOnShow is off and play() has not been
    // called.
    Picture p = picture(10);
    EXPECT_EQ(renderer.stats().particles, 0);
    EXPECT_LT(brightness(p.mean(0.4f, 0.3f, 0.6f, 0.7f)), 10);
    fx->play();
    // 39 steps are 0.65 s, enough for about 130 particles at 200 a second. None has reached its 2
    // s lifetime, so the limit of 50 leaves ample room.
    p = picture(40);
    EXPECT_GT(renderer.stats().particles, 50);
    Rgb c = p.mean(0.4f, 0.3f, 0.6f, 0.7f);
    EXPECT_GT(c.r, 20);
    EXPECT_GT(c.r, c.b * 2);
}

TEST_F(RenderWorld, EffectsOnTheUiBurstInTheMiddleOfTheView) {
    // The win burst sits under a canvas, whose pose means nothing in 3D.
    scene([](eng::Engine& e) {
        atmosphere(e, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1});
        eng::Node* canvas = e.createNode("Canvas");
        canvas->add<eng::Canvas>();
        // A position far from the camera's line of sight, so a burst drawn at the canvas's pose
        // would miss the middle. The camera is also moved and turned away from the world origin,
        // which rules that out as well.
        canvas->setLocalPosition({500, -300, 20});
        eng::Node* fx = e.createNode("SuccessFx");
        fx->setParent(canvas, false);
        fx->add<eng::Particles>([](eng::Particles& p) {
            p.color = {0.2f, 1, 0.3f, 1};
            p.size = 0.5f;
            p.rate = 200;
            p.speed = 1;
        });
        camera(e, {10, 3, 10}, {30, 0, 40});
    });
    Picture p = picture(30);
    Rgb c = p.mean(0.46f, 0.4f, 0.54f, 0.52f);
    EXPECT_GT(c.g, 100);
    EXPECT_GT(c.g, c.r * 2);
}

TEST_F(RenderWorld, BlinkingLampsShowInTheFirstHalfOfEachPeriod) {
    scene([](eng::Engine& e) {
        atmosphere(e, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1});
        // The base colour and the ambient light are black, so red in the picture means that the
        // emission is on.
        eng::Node* lamp = mesh(e, "box", {0, 0, 0}, {2, 2, 2}, material(e, "amber", {0, 0, 0, 1}, {1, 0.6f, 0, 1}));
        lamp->get<eng::MeshRenderer>()->blinkHz = 1.5f;
        camera(e, {0, 0, -6}, {0, 0, 0});
    });
    // Position within the blink period, from 0 up to 1: a real time of 1 s gives 1.5 periods and
    // so a phase of 0.5. It has to use the same clock and rate as the lamp.
    auto phase = [&] {
        double p = e.time().realTime * 1.5;
        return p - std::floor(p);
    };
    // Draws a single frame without stepping, so the lamp is seen at the very phase the loop
    // stopped at.
    auto lit = [&] { return picture().mean(0.45f, 0.45f, 0.55f, 0.55f).r > 200; };
    // Stops well inside the lit half, away from its edges. A period is 40 frames, so 200 steps
    // cover five of them and the limit only guards against an endless loop.
    for (int i = 0; i < 200 && !(phase() > 0.1 && phase() < 0.4); ++i) e.step(1.0 / 60);
    EXPECT_TRUE(lit()) << "phase " << phase();
    for (int i = 0; i < 200 && !(phase() > 0.6 && phase() < 0.9); ++i) e.step(1.0 / 60);
    EXPECT_FALSE(lit()) << "phase " << phase();
}

TEST_F(RenderWorld, ResolutionScaleStillFillsTheTarget) {
    scene([](eng::Engine& e) {
        atmosphere(e, {0.1f, 0.2f, 0.8f, 1}, {0.1f, 0.2f, 0.8f, 1}, {1, 1, 1, 1});
        mesh(e, "box", {0, 0, 0}, {2, 2, 2}, material(e, "red", {1, 0, 0, 1}));
        camera(e, {0, 0, -6}, {0, 0, 0});
    });
    // The scene is drawn at 160 x 90 and must be enlarged to the full target. Left at its own size
    // it would fill a quarter of the picture, so the centre and both top corners could not all
    // have the right colours.
    settings.resolutionScale = 0.5f;
    Picture p = picture();
    EXPECT_TRUE(looks(p.mean(0.47f, 0.47f, 0.53f, 0.53f), {191, 0, 0}, 30));
    // Sky and horizon share one colour here, so the expected value is the same at any height: 0.1,
    // 0.2 and 0.8 of 255.
    EXPECT_TRUE(looks(p.mean(0.9f, 0, 1, 0.1f), {25, 51, 204}, 20));
    EXPECT_TRUE(looks(p.mean(0, 0, 0.1f, 0.1f), {25, 51, 204}, 20));
}

TEST_F(RenderWorld, NoCameraShowsTheSkyOnly) {
    scene([](eng::Engine& e) {
        atmosphere(e, {0.1f, 0.2f, 0.8f, 1}, {0.1f, 0.2f, 0.8f, 1}, {1, 1, 1, 1});
        mesh(e, "box", {0, 0, 0}, {2, 2, 2}, material(e, "red", {1, 0, 0, 1}));
    });
    Picture p = picture();
    EXPECT_EQ(renderer.stats().objects, 0);
    // The sky's red is about 25 and the lit box's would be about 191, so a limit of 100 tells them
    // apart.
    EXPECT_LT(p.mean(0.4f, 0.4f, 0.6f, 0.6f).r, 100);
}

}  // namespace
