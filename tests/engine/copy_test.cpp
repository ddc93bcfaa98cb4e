// Copying objects: the subtree, its settings, and references remapped into
// the copy.
#include "engine_world.h"

using namespace eng;
using namespace enginetest;

using Lines = std::vector<std::string>;

namespace {
// Holds a reference in each form the copy has to remap: to a node, to a component, inside a list
// and inside a binding, plus a plain number that must come through as it is.
struct CopyLinker : Component {
    Ref<Node> target;
    Ref<EngineProbe> probe;
    Ref<Node> outside;
    std::vector<Ref<Node>> list;
    Binding binding;
    int number = 0;
};
// Cannot be copied (a copy would share the handle), so it is left out of copies.
struct CopyLoner : Component {
    // Declaring the copy constructor suppresses the implicit default one, which is needed to add
    // the component at all.
    CopyLoner() = default;
    CopyLoner(const CopyLoner&) = delete;
};
}  // namespace

REGISTER_COMPONENT(CopyLinker) {
    t.field("target", &CopyLinker::target);
    t.field("probe", &CopyLinker::probe);
    t.field("outside", &CopyLinker::outside);
    t.field("list", &CopyLinker::list);
    t.field("binding", &CopyLinker::binding);
    t.field("number", &CopyLinker::number);
}
REGISTER_COMPONENT(CopyLoner) {}

TEST(EngineCopy, CopiesTheSubtreeAndRemapsReferencesIntoTheCopy) {
    World w;
    Node *original = nullptr, *child = nullptr, *elsewhere = nullptr;
    w.open([&](Engine& en) {
        elsewhere = en.createNode("elsewhere");
        original = en.createNode("car");
        original->setTag("Traffic");
        original->add<CopyLoner>();
        child = en.createNode("wheel", original);
        child->setLocalPosition({1, 0, 0});
        Node* hiddenChild = en.createNode("spare", original);
        hiddenChild->setShown(false);
        // A component that is not copied stands before the probe on its object.
        Node* probeHolder = en.createNode("wheelProbe", child);
        // Because this one is left out, the probe is second on the original node but first on the
        // copy. Matching components by their position on the node would therefore miss it.
        probeHolder->add<CopyLoner>();
        EngineProbe* wheelProbe = probeHolder->add<EngineProbe>([](EngineProbe& p) {
            p.label = "wheelProbe";
            p.only = {"create", "show", "Ping"};
        });
        original->add<CopyLinker>([&](CopyLinker& l) {
            // The three single references cover a child of the copied object, a component two
            // levels down and a node outside it. The list mixes a child, an outsider and the
            // copied root itself.
            l.target = child;
            l.probe = wheelProbe;
            l.outside = elsewhere;
            l.list = {child, elsewhere, original};
            l.binding = Binding{Ref<Component>(wheelProbe), "Ping", {}};
            l.number = 7;
        });
    });
    // Drops the lines the original probe wrote when the scene opened, so that what follows comes
    // from the copy alone.
    trace().clear();
    Node* copy = w.e.copy(*original, Vec3{0, 0, 50}, Quat::euler({0, 90, 0}));
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->name(), "car");
    EXPECT_EQ(copy->tag(), "Traffic");
    EXPECT_EQ(copy->parent(), nullptr);
    // Both children come along, the hidden one included, and keep their order; the lookups by
    // index below depend on that.
    EXPECT_EQ(copy->childCount(), 2u);
    EXPECT_FALSE(copy->child(1)->shown());
    EXPECT_EQ(copy->position(), (Vec3{0, 0, 50}));
    EXPECT_EQ(copy->get<CopyLoner>(), nullptr);
    // A component that cannot be copied is reported with its object's name, and the rest of the
    // subtree is still copied.
    EXPECT_TRUE(Log::has(LogLevel::Error, "Cannot copy component CopyLoner of car"));
    EXPECT_TRUE(Log::has(LogLevel::Error, "Cannot copy component CopyLoner of wheelProbe"));
    // The copy is created and shown like anything new on an active object.
    EXPECT_EQ(trace(), (Lines{"wheelProbe.create", "wheelProbe.show"}));

    auto* l = copy->get<CopyLinker>();
    ASSERT_NE(l, nullptr);
    Node* copyWheel = copy->child(0);
    EXPECT_EQ(l->number, 7);
    EXPECT_EQ(l->target.get(), copyWheel);
    EXPECT_EQ(l->probe.get(), copyWheel->child(0)->get<EngineProbe>());
    EXPECT_EQ(l->outside.get(), elsewhere);  // outside the copy: unchanged
    EXPECT_EQ(l->list[0].get(), copyWheel);
    EXPECT_EQ(l->list[1].get(), elsewhere);
    // The root counts as part of the subtree, so a reference to it becomes one to the copy.
    EXPECT_EQ(l->list[2].get(), copy);
    trace().clear();
    invoke(l->binding);
    // Both probes carry the label "wheelProbe", so the trace cannot tell which one answered. The
    // comparison of the binding's target below settles it.
    EXPECT_EQ(trace(), (Lines{"wheelProbe.Ping"}));
    EXPECT_EQ(l->binding.target.get(), copyWheel->child(0)->get<EngineProbe>());
    // The original is untouched.
    EXPECT_EQ(original->get<CopyLinker>()->target.get(), child);
}

TEST(EngineCopy, ACopyUnderAHiddenParentWaitsAndACopyIntoItselfIsFinite) {
    World w;
    Node *original = nullptr, *shelf = nullptr;
    w.open([&](Engine& en) {
        original = &World::probe(en, "crate", nullptr, {"create"})->node();
        en.createNode("inside", original);
        shelf = en.createNode("shelf");
        shelf->setShown(false);
    });
    trace().clear();
    // This form takes a parent instead of a position and rotation. The shelf is hidden, so the
    // copy is inactive and its creation callback is held back.
    Node* c = w.e.copy(*original, shelf);
    EXPECT_FALSE(c->activeInTree());
    EXPECT_TRUE(trace().empty());
    shelf->show();
    // The waiting callback runs inside show(), without a frame being stepped.
    EXPECT_EQ(trace(), (Lines{"crate.create"}));
    // Copied into its own subtree: the copy holds what the original held before.
    Node* nested = w.e.copy(*original, original->child(0));
    // The tree crate/inside becomes crate/inside/crate/inside. A walk that also took in the nodes
    // it was adding would keep meeting its own copy and never end.
    EXPECT_EQ(nested->childCount(), 1u);
    EXPECT_EQ(original->child(0)->childCount(), 1u);
}
