/*
 * Checks an effect that recolours the vertices of a text mesh along a vertical or horizontal ramp.
 * The parameterised test puts a text and the effect on one node, asks the text for its mesh and
 * compares vertex colours by position. A separate test covers switching the effect off and passing
 * it an empty text. Colours are compared exactly, so a change in rounding will show here.
 */
#include "frontend/GradientText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

using namespace eng;
using game::GradientText;

namespace {

// The colour demanded at one position along the gradient's axis. Several vertices can share a
// position, and all of them must have this colour.
struct Expect {
    float at;  // x (horizontal) or y (vertical) of the vertices
    Color32 color;
};

struct GradientCase {
    const char* name;
    const char* text;
    GradientText::Type type;
    float offset;
    Color32 start, end;
    std::vector<Expect> expected;
};

constexpr Color32 kWhite{255, 255, 255, 255};
constexpr Color32 kBlack{0, 0, 0, 255};
// Halfway between 255 and 0 is 127.5; the fraction is dropped, not rounded up to 128.
constexpr Color32 kHalf{127, 127, 127, 255};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// `GradientCase`. A failing case then prints its name instead of its raw bytes.
void PrintTo(const GradientCase& c, std::ostream* os) { *os << c.name; }

class GradientTextTest : public ::testing::TestWithParam<GradientCase> {};

// Two lines of fontSize 10: vertices at y = 0, -10, -20. One line "AB": x = 0, 10, 20.
TEST_P(GradientTextTest, RecoloursEveryVertexAlongTheRamp) {
    const GradientCase& c = GetParam();
    Engine e;
    UiText* text = nullptr;
    e.openScene("t", [&](Engine& en) {
        Node* n = en.createNode("Title");
        text = n->add<UiText>([&](UiText& t) {
            t.fontSize = 10;
            // No ramp in the cases contains green, so a vertex that the effect skipped is easy to
            // tell from a recoloured one.
            t.color = Color::green();
            t.setText(c.text);
        });
        n->add<GradientText>([&](GradientText& g) {
            g.GradientType = c.type;
            g.Offset = c.offset;
            g.StartColor = c.start;
            g.EndColor = c.end;
        });
    });
    const auto& mesh = text->mesh();
    ASSERT_FALSE(mesh.empty());
    for (const UiVertex& v : mesh) {
        // Everything except `Vertical` is measured along x, including the unknown type.
        const float p = c.type == GradientText::Type::Vertical ? v.position.y : v.position.x;
        bool matched = false;
        // Comparing floats exactly works here because the positions are whole multiples of 10.
        // `matched` makes a vertex at an unlisted position fail instead of passing unchecked.
        for (const Expect& x : c.expected)
            if (x.at == p) {
                matched = true;
                EXPECT_EQ(v.color, x.color) << "at " << p << ": " << int(v.color.r) << "," << int(v.color.g) << ","
                                            << int(v.color.b) << "," << int(v.color.a);
            }
        EXPECT_TRUE(matched) << p;
    }
}

// The share of `StartColor` is the vertex's place between the lowest and highest position, minus
// `Offset`, held between 0 and 1. With an offset of 0.5, y = -10 gives 0.5 - 0.5 = 0, all
// `EndColor`, and y = 0 gives 1 - 0.5 = 0.5. With -0.5, y = 0 gives 1.5, which is held at 1 and
// stays `StartColor`.
INSTANTIATE_TEST_SUITE_P(
    Ramps, GradientTextTest,
    ::testing::Values(GradientCase{"VerticalBottomIsEndTopIsStart",
                                   "A\nB",
                                   GradientText::Type::Vertical,
                                   0,
                                   kWhite,
                                   kBlack,
                                   {{-20, kBlack}, {-10, kHalf}, {0, kWhite}}},
                      GradientCase{"OffsetHalfLowerHalfIsEndTopOnlyHalfway",
                                   "A\nB",
                                   GradientText::Type::Vertical,
                                   0.5f,
                                   kWhite,
                                   kBlack,
                                   {{-20, kBlack}, {-10, kBlack}, {0, kHalf}}},
                      GradientCase{"NegativeOffsetShiftsTowardStart",
                                   "A\nB",
                                   GradientText::Type::Vertical,
                                   -0.5f,
                                   kWhite,
                                   kBlack,
                                   {{-20, kHalf}, {-10, kWhite}, {0, kWhite}}},
                      GradientCase{"HorizontalLeftIsEndRightIsStart",
                                   "AB",
                                   GradientText::Type::Horizontal,
                                   0,
                                   kWhite,
                                   kBlack,
                                   {{0, kBlack}, {10, kHalf}, {20, kWhite}}},
                      GradientCase{"AlphaIsInterpolatedToo",
                                   "AB",
                                   GradientText::Type::Horizontal,
                                   0,
                                   Color32{255, 0, 0, 0},
                                   Color32{0, 0, 255, 255},
                                   {{0, {0, 0, 255, 255}}, {10, {127, 0, 127, 127}}, {20, {255, 0, 0, 0}}}},
                      // Another gradient type leaves the text's own colour (green).
                      GradientCase{"UnknownTypeLeavesTheMesh",
                                   "AB",
                                   static_cast<GradientText::Type>(5),
                                   0,
                                   kWhite,
                                   kBlack,
                                   {{0, {0, 255, 0, 255}}, {10, {0, 255, 0, 255}}, {20, {0, 255, 0, 255}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GradientTextEffectTest, DisabledEffectLeavesTheTextsColour) {
    Engine e;
    UiText* text = nullptr;
    GradientText* g = nullptr;
    e.openScene("t", [&](Engine& en) {
        Node* n = en.createNode("Title");
        text = n->add<UiText>([](UiText& t) {
            t.color = Color::red();
            t.setText("Hi");
        });
        g = n->add<GradientText>();
    });
    g->setEnabled(false);
    // Forces a rebuild, so the colours read next cannot come from a mesh made while the effect was
    // on.
    text->markMeshDirty();
    for (const UiVertex& v : text->mesh()) EXPECT_EQ(v.color, (Color32{255, 0, 0, 255}));
    // Back on, so that the empty text goes through the effect as well: without vertices there is
    // no lowest or highest position to measure.
    g->setEnabled(true);
    text->setText("");  // an empty mesh is left alone
    EXPECT_TRUE(text->mesh().empty());
}

}  // namespace
