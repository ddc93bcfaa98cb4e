// The registry: names, fields and operations by name.
#include "engine_world.h"

using namespace eng;
using namespace enginetest;

namespace {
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
    EXPECT_EQ(b->type(), &twinB);
    EXPECT_EQ(b->typeName(), "RegistryTwin");
}

TEST(Registry, OperationsAreCalledByNameWithTheirArguments) {
    World w;
    EngineProbe* p = nullptr;
    w.open([&](Engine& en) { p = World::probe(en, "p", nullptr, {"Ping", "Mark:a"}); });
    EXPECT_TRUE(invoke(*p, "Mark", {Arg{std::string("a")}}));
    EXPECT_TRUE(invoke(*p, "Ping"));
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
        EXPECT_NEAR(Quat::angle(a, b), deg, deg * 0.01f + 2e-4f) << deg;
    }
    EXPECT_NEAR(Quat::angle(Quat{}, Quat{0, 0, 0, -1}), 0, 1e-4);  // q and -q are one rotation
}
