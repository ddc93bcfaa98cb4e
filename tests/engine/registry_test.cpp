// The registry: names, fields and operations by name.
#include "engine_world.h"

using namespace eng;
using namespace enginetest;

namespace {
// Checks what the engine looks up or converts by name and by type: registered types, operations
// called by name, numbers read into narrower types, and values nested very deeply. The two twin
// types register under one name while the program starts, before the tests run. The codec tests
// call FieldCodec and argAs directly with a minimal load context that keeps the reason for a
// refusal. A check of small rotation angles stands beside them.
struct RegistryTwinA : Component {
    int a = 0;
};
struct RegistryTwinB : Component {
    int b = 0;
};
// Both classes claim one name: the first keeps it, the second is still known by type.
const TypeInfo& twinA = []() -> const TypeInfo& {
    TypeBuilder<RegistryTwinA> t{registerType<RegistryTwinA>("RegistryTwin")};
    t.field("a", &RegistryTwinA::a);
    return t.info;
}();
// Initialisers in one file run in the order written, so this registers after twinA; swapping the
// two would give the name to RegistryTwinB.
const TypeInfo& twinB = []() -> const TypeInfo& {
    TypeBuilder<RegistryTwinB> t{registerType<RegistryTwinB>("RegistryTwin")};
    t.field("b", &RegistryTwinB::b);
    return t.info;
}();
}  // namespace

TEST(Registry, ANameRegisteredTwiceKeepsBothTypesAlive) {
    EXPECT_EQ(Registry::get().byName("RegistryTwin"), &twinA);
    EXPECT_EQ(Registry::get().byType(std::type_index(typeid(RegistryTwinB))), &twinB);
    EXPECT_NE(twinB.field("b"), nullptr);  // its table is intact
    World w;
    RegistryTwinB* b = nullptr;
    w.open([&](Engine& en) { b = en.createNode("n")->add<RegistryTwinB>(); });
    // The object finds its type by class, so it gets twinB although a lookup of the name gives
    // twinA.
    EXPECT_EQ(b->type(), &twinB);
    EXPECT_EQ(b->typeName(), "RegistryTwin");
}

TEST(Registry, OperationsAreCalledByNameWithTheirArguments) {
    World w;
    EngineProbe* p = nullptr;
    w.open([&](Engine& en) { p = World::probe(en, "p", nullptr, {"Ping", "Mark:a"}); });
    EXPECT_TRUE(invoke(*p, "Mark", {Arg{std::string("a")}}));
    EXPECT_TRUE(invoke(*p, "Ping"));
    // The result tells whether an operation of that name exists, not whether it ran: an unknown
    // name gives false, a refused argument below still gives true.
    EXPECT_FALSE(invoke(*p, "Nothing"));
    EXPECT_TRUE(invoke(*p, "Mark", {Arg{1.0}}));  // refused inside: wrong type
    EXPECT_EQ(trace(), (std::vector<std::string>{"p.Mark:a", "p.Ping"}));
    EXPECT_TRUE(Log::has(LogLevel::Error, "No operation \"Nothing\" on EngineProbe"));
    EXPECT_TRUE(Log::has(LogLevel::Error, "Call of EngineProbe.Mark refused: argument of the wrong type"));
}

TEST(QuatAngle, TellsSmallAnglesApart) {
    for (float deg : {0.001f, 0.01f, 0.5f, 45.0f, 179.0f}) {
        Quat a = Quat::euler({0, 30, 0});
        Quat b = Quat::euler({0, 30 + deg, 0});
        // The allowance for 0.001 degrees is about 0.0002, so an answer of 0 fails. An arccosine
        // in single precision would give just that, since the cosine is too close to 1.
        EXPECT_NEAR(Quat::angle(a, b), deg, deg * 0.01f + 2e-4f) << deg;
    }
    EXPECT_NEAR(Quat::angle(Quat{}, Quat{0, 0, 0, -1}), 0, 1e-4);  // q and -q are one rotation
}

namespace {
// Keeps the latest reason given to fail. No test sets e, so this serves only codecs that do not
// ask for the engine.
struct CodecContext : LoadContext {
    std::string why;
    Engine* e = nullptr;
    Node* nodeById(const std::string&) override { return nullptr; }
    Engine& engine() override { return *e; }
    void fail(const std::string& reason) override { why = reason; }
};
// The one-byte base type sets the range 0 to 255 in the refusal text, not the two named values.
enum class RegistryMode : std::uint8_t { Off, On };
}  // namespace

// Every number conversion a codec or a call makes is checked first: out of
// the target's range it would be undefined.
TEST(Registry, NumbersBeyondTheirTypeAreRefused) {
    struct Case {
        double value;
        bool asEnum, asFloat, asInt64;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 300 and -1 miss the enum's byte, and 1.5 is refused there for its fraction, though the
    // integers accept it. 9223372036854775808 is 2^63, one past the largest int64, while -2^63 is
    // exactly the smallest and passes. 1e300 is beyond even a float.
    for (const Case& c : {Case{300, false, true, true}, Case{-1, false, true, true}, Case{1.5, false, true, true},
                          Case{1e300, false, false, false}, Case{9223372036854775808.0, false, true, false},
                          Case{-9223372036854775808.0, false, true, true}, Case{1, true, true, true}}) {
        CodecContext ctx;
        RegistryMode m{};
        float f = 0;
        std::int64_t i = 0;
        FieldValue v{c.value};
        EXPECT_EQ(FieldCodec<RegistryMode>::read(v, m, ctx), c.asEnum) << c.value << " " << ctx.why;
        EXPECT_EQ(FieldCodec<float>::read(v, f, ctx), c.asFloat) << c.value;
        EXPECT_EQ(FieldCodec<std::int64_t>::read(v, i, ctx), c.asInt64) << c.value;
        bool argInt = c.value >= -2147483648.0 && c.value <= 2147483647.0;
        int n = 0;
        EXPECT_EQ(detail::argAs(Arg{c.value}, n), argInt) << c.value;
    }
    CodecContext ctx;
    float f = 0;
    EXPECT_FALSE(FieldCodec<float>::read(FieldValue{inf}, f, ctx));
    EXPECT_EQ(ctx.why, "number is not finite");
    RegistryMode m{};
    EXPECT_FALSE(FieldCodec<RegistryMode>::read(FieldValue{1e300}, m, ctx));
    EXPECT_EQ(ctx.why, "number 1e+300 is out of range (0 to 255)");
}

// A tree far deeper than any stack is freed, copied-from and moved without recursion.
TEST(FieldValueTree, ADeepTreeIsFreedWithoutRecursion) {
    for (bool objects : {false, true}) {
        FieldValue root;
        FieldValue* at = &root;
        for (int i = 0; i < 1000000; ++i) {
            if (objects) {
                at->v = FieldValue::Object{};
                auto& o = at->asObject();
                o.push_back(FieldMember{"k", FieldValue{}});
                o.push_back(FieldMember{"x", FieldValue{1.0}});
                // Taken after both push_backs, since the second may move the first member. The
                // nested value is first here and last in the array branch, so both places are
                // tried.
                at = &o.front().second;
            } else {
                at->v = FieldValue::Array{};
                auto& a = at->asArray();
                a.emplace_back(FieldValue{"s"});
                a.emplace_back();
                at = &a.back();
            }
        }
        FieldValue moved = std::move(root);
        EXPECT_TRUE(moved.isArray() || moved.isObject());
        // A destructor calling itself would need a nested call for each of the million levels
        // here.
        moved = FieldValue{true};  // frees the old tree
        EXPECT_TRUE(moved.asBool());
    }
}
