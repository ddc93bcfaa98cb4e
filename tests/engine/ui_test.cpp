// UI basics: button clicks call their bindings, sliders keep their range,
// text meshes pass through mesh effects.
#include "engine_world.h"

#include <cmath>

#include "engine/ui.h"

using namespace eng;
using namespace enginetest;

using Lines = std::vector<std::string>;

TEST(UiButton, AClickCallsItsBindingsThenItsListenersOnlyWhenItCanBePressed) {
    World w;
    UiButton* button = nullptr;
    EngineProbe* target = nullptr;
    w.open([&](Engine& en) {
        target = World::probe(en, "target", nullptr, {"Ping", "Mark:go"});
        button = en.createNode("button")->add<UiButton>();
    });
    button->onClick = {Binding{Ref<Component>(target), "Ping", {}}, Binding{Ref<Component>(target), "Mark", {Arg{std::string("go")}}}};
    button->listeners.push_back([] { trace().push_back("listener"); });
    EXPECT_TRUE(button->click());
    EXPECT_EQ(trace(), (Lines{"target.Ping", "target.Mark:go", "listener"}));

    trace().clear();
    button->interactable = false;
    EXPECT_FALSE(button->click());
    button->interactable = true;
    button->node().hide();
    EXPECT_FALSE(button->click());
    button->node().show();
    button->setEnabled(false);
    EXPECT_FALSE(button->click());
    EXPECT_TRUE(trace().empty());

    // A gone target is a scene fault: logged, the other bindings still run.
    button->setEnabled(true);
    button->onClick.insert(button->onClick.begin(), Binding{Ref<Component>(), "Ping", {}});
    EXPECT_TRUE(button->click());
    EXPECT_TRUE(Log::has(LogLevel::Error, "Call of \"Ping\": its target is gone"));
    EXPECT_EQ(traced("target.Ping"), 1);
}

namespace {
struct SliderCase {
    const char* name;
    float min, max, set, want;
};
class UiSliderRange : public ::testing::TestWithParam<SliderCase> {};
}  // namespace

TEST_P(UiSliderRange, KeepsItsValueWithinTheRange) {
    const SliderCase& c = GetParam();
    World w;
    UiSlider* s = nullptr;
    w.open([&](Engine& en) { s = en.createNode("slider")->add<UiSlider>(); });
    s->minValue = c.min;
    s->maxValue = c.max;
    s->setValue(c.set);
    EXPECT_FLOAT_EQ(s->value(), c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, UiSliderRange,
                         ::testing::Values(SliderCase{"inside", 0, 1, 0.25f, 0.25f}, SliderCase{"below", 0, 1, -3, 0},
                                           SliderCase{"above", 2, 10, 11, 10}, SliderCase{"atEdge", 2, 10, 2, 2},
                                           SliderCase{"reversedRange", 10, 2, 20, 10},
                                           SliderCase{"notANumber", 1, 5, std::nanf(""), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
// Colours the top vertices of every glyph red, and counts its runs.
struct RedTops : MeshEffect {
    int runs = 0;
    void ModifyMesh(MeshBuilder& mesh) override {
        ++runs;
        for (int i = 0; i < mesh.vertexCount(); ++i) {
            UiVertex v = mesh.vertex(i);
            if (v.position.y == 0) v.color = Color32{255, 0, 0, 255};
            mesh.setVertex(i, v);
        }
    }
};
}  // namespace

TEST(UiText, MeshEffectsRewriteTheTextsMeshWheneverItIsRebuilt) {
    World w;
    UiText* text = nullptr;
    RedTops* fx = nullptr;
    w.open([&](Engine& en) {
        Node* n = en.createNode("label");
        text = n->add<UiText>([](UiText& t) {
            t.setText("ab c");
            t.fontSize = 10;
            t.color = Color::white();
        });
        fx = n->add<RedTops>();
    });
    const auto& mesh = text->mesh();
    ASSERT_EQ(mesh.size(), 18u);  // three glyphs, six vertices each; blanks take room but no glyph
    EXPECT_EQ(mesh[12].position.x, 30);  // "c" after the blank
    int red = 0, white = 0;
    for (auto& v : mesh) {
        red += v.color == Color32{255, 0, 0, 255};
        white += v.color == Color32{255, 255, 255, 255};
    }
    EXPECT_EQ(red, 9);  // tl, tr, tl of each glyph
    EXPECT_EQ(white, 9);
    text->mesh();
    EXPECT_EQ(fx->runs, 1);  // unchanged: not rebuilt

    // A change of colour rebuilds, and the effect runs again on the new mesh.
    text->color = Color{0, 0, 0, 1};
    EXPECT_EQ(text->mesh()[4].color, (Color32{0, 0, 0, 255}));
    EXPECT_EQ(text->mesh()[0].color, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(fx->runs, 2);
    // Switching the effect off takes it out of the mesh.
    fx->setEnabled(false);
    EXPECT_EQ(text->mesh()[0].color, (Color32{0, 0, 0, 255}));
    text->setText("xy");
    EXPECT_EQ(text->mesh().size(), 12u);
}
