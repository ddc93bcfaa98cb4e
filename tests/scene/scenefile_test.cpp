// Scene files: JSON turned into objects and components through the registry;
// a broken file names its place and reason and creates nothing.
#include "engine/engine_world.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "scene/scenefile.h"
#include "engine/ui.h"

using namespace eng;
using namespace enginetest;

using Lines = std::vector<std::string>;

namespace {
// A component with one field of each kind these tests write into scene files, plus an operation
// for bindings to call. The tests read the fields back after loading.
struct SceneFileSample : Component {
    int Count = 0;
    float Speed = 0;
    bool Flag = false;
    std::string Title;
    std::vector<std::string> Levels;
    Ref<Node> Target;
    Ref<UiText> Label;
    std::vector<Binding> OnDone;
    Vec3 Offset{};
    // What the creation callback saw: every field and every other object is in place.
    std::string seenAtCreate;
    // Records the target's name, the label's text and the number of objects, with "-" for a
    // reference that is not set. The label's text is a field of another object's component, so
    // seeing it here proves that other objects' fields were filled in first.
    void onCreate() override {
        seenAtCreate = (Target ? Target->name() : "-") + "/" + (Label ? Label->text() : "-") + "/" +
                       std::to_string(engine().allNodes().size());
    }
    // Leaves a line in the shared trace, with the title telling which component was called.
    void Done() { trace().push_back("Done:" + Title); }
};
}  // namespace

// The names given here are the keys a scene file may use under "fields"; a key outside them, such
// as "Cuont", is refused as unknown. They are names apart from the C++ members, so renaming one
// breaks the files that use it.
REGISTER_COMPONENT(SceneFileSample) {
    t.field("Count", &SceneFileSample::Count);
    t.field("Speed", &SceneFileSample::Speed);
    t.field("Flag", &SceneFileSample::Flag);
    t.field("Title", &SceneFileSample::Title);
    t.field("Levels", &SceneFileSample::Levels);
    t.field("Target", &SceneFileSample::Target);
    t.field("Label", &SceneFileSample::Label);
    t.field("OnDone", &SceneFileSample::OnDone);
    t.field("Offset", &SceneFileSample::Offset);
    // Makes Done available to a binding's "call" by this name; a name that is not registered is
    // refused when the file loads.
    t.op("Done", &SceneFileSample::Done);
}

namespace {
// The order in the file is awkward on purpose: the wheel comes before its parent, the controller
// refers to objects listed later, and the slider gives its value before its range. References use
// the "id", not the "name". A plain id serves for an object, and "id:Type" picks a component on
// it. The binding to "probe" gives no type although that object has two components; the test
// expects the first to answer.
const char* kGood = R"({
  "scene": "Night Parking Lot",
  "objects": [
    { "id": "wheel", "name": "Wheel", "parent": "bus", "position": [1, 0, 0] },
    { "id": "controller", "name": "GameController", "_note": "comments are keys starting with _",
      "components": [ { "type": "SceneFileSample",
                        "fields": { "Count": 3, "Speed": 2.5, "Flag": true, "Title": "ctl",
                                    "Levels": ["level0", "level1"], "Target": "bus",
                                    "Label": "text:UiText", "Offset": [0, 1, 2],
                                    "OnDone": [ { "target": "controller:SceneFileSample", "call": "Done" },
                                                { "target": "probe", "call": "Mark", "args": ["x"] } ] } } ] },
    { "id": "bus", "name": "Bus", "tag": "Player", "position": [0, 0, -20], "rotation": [0, 90, 0],
      "scale": [2, 2, 2],
      "components": [ { "type": "BoxCollider", "fields": { "size": [2.5, 3, 10], "isTrigger": true } },
                      { "type": "RigidBody", "fields": { "isKinematic": true } } ] },
    { "id": "text", "name": "CrashText", "components": [ { "type": "UiText", "fields": { "text": "3" } } ] },
    { "id": "probe", "name": "Probe", "keep": true,
      "components": [ { "type": "EngineProbe", "fields": { "label": "probe" } },
                      { "type": "EngineProbe", "enabled": false, "fields": { "label": "off" } } ] },
    { "id": "hidden", "shown": false, "parent": "controller",
      "components": [ { "type": "EngineProbe", "fields": { "label": "hidden" } } ] },
    { "id": "slider", "components": [ { "type": "UiSlider", "fields": { "value": 7, "maxValue": 10 } } ] }
  ] })";

// Written in binary so that the line breaks reach the reader unchanged and the expected line
// numbers hold on every platform. The stream is a temporary, closed at the end of its statement,
// so the text is on disk before the path is returned. A file of the same name is overwritten.
std::string writeTemp(const std::string& name, const std::string& text) {
    auto dir = std::filesystem::temp_directory_path() / "busgame_scenefile_test";
    std::filesystem::create_directories(dir);
    auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}
}  // namespace

TEST(SceneFile, BuildsObjectsComponentsAndReferencesThenRunsCallbacks) {
    World w;
    std::string error;
    // Loads from memory; the file name given here is what an error message would begin with.
    ASSERT_TRUE(loadSceneText(w.e, kGood, "night.json", error)) << error;
    EXPECT_EQ(w.e.sceneName(), "Night Parking Lot");

    Node* bus = w.e.findByName("Bus");
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->tag(), "Player");
    EXPECT_EQ(bus->localScale(), (Vec3{2, 2, 2}));
    // An unturned object faces along z; the 90 degrees about y turn that to +x.
    EXPECT_NEAR(bus->forward().x, 1, 1e-5);
    // A parent listed after its child; poses are local to the parent.
    Node* wheel = w.e.findByName("Wheel");
    ASSERT_EQ(wheel->parent(), bus);
    // The local offset (1, 0, 0) is doubled to (2, 0, 0) and turned to (0, 0, -2), which added to
    // the bus at z -20 gives -22.
    EXPECT_NEAR(wheel->position().z, -20 - 2, 1e-4);  // one unit along the turned, doubled x axis
    EXPECT_TRUE(bus->get<BoxCollider>()->isTrigger);  // a base class's field
    EXPECT_EQ(bus->get<BoxCollider>()->size, (Vec3{2.5f, 3, 10}));
    EXPECT_TRUE(bus->get<RigidBody>()->isKinematic());

    auto* s = w.e.findByName("GameController")->get<SceneFileSample>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Count, 3);
    EXPECT_FLOAT_EQ(s->Speed, 2.5f);
    EXPECT_TRUE(s->Flag);
    EXPECT_EQ(s->Levels, (std::vector<std::string>{"level0", "level1"}));
    EXPECT_EQ(s->Target.get(), bus);
    EXPECT_EQ(s->Offset, (Vec3{0, 1, 2}));
    EXPECT_EQ(s->Label.get(), w.e.findByName("CrashText")->get<UiText>());
    // Creation came after every object, component and field existed.
    EXPECT_EQ(s->seenAtCreate, "Bus/3/" + std::to_string(w.e.allNodes().size()));

    // Drops whatever loading itself traced, so that only the two bindings are compared.
    trace().clear();
    // The bindings run in the order of the file's list: first Done on this component, then Mark on
    // the probe with its argument "x".
    for (auto& b : s->OnDone) invoke(b);
    EXPECT_EQ(trace(), (Lines{"Done:ctl", "probe.Mark:x"}));

    // Shown flags, enabled flags and keeping.
    Node* hidden = w.e.findByPath("GameController/hidden");
    // An object without a "name" goes by its id, here below the controller, whose name differs
    // from its id.
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->activeInTree());
    Node* probe = w.e.findByName("Probe");
    EXPECT_TRUE(probe->keptAcrossLoads());
    // Components keep the order of the file, so index 1 is the one marked as not enabled.
    EXPECT_FALSE(probe->components()[1]->enabled());
    // Fields are set in the order the class declares them: the range before the value.
    EXPECT_FLOAT_EQ(w.e.findByName("slider")->get<UiSlider>()->value(), 7);
}

TEST(SceneFile, ListedSceneFilesLoadByNameThroughTheEngine) {
    World w;
    std::string path = writeTemp("listed.json", kGood);
    // The returned position can be used in place of the name when requesting the scene.
    int pos = w.e.addSceneFile("Night Parking Lot", path);
    w.e.addScene("Other", [](Engine& en) { World::probe(en, "other", nullptr, {"create"}); });
    ASSERT_TRUE(w.e.openScene("Other"));
    // loadScene only makes a request, which the next step carries out, whereas openScene above has
    // taken effect by the time it returns.
    w.e.loadScene(pos);
    w.step();
    EXPECT_EQ(w.e.sceneName(), "Night Parking Lot");
    EXPECT_EQ(w.e.scenePositionNow(), pos);
    EXPECT_NE(w.e.findByName("Bus"), nullptr);
    // The earlier scene's object is gone, so the file's scene has replaced it rather than been
    // added to it.
    EXPECT_EQ(w.e.findByName("other"), nullptr);
    // The direct way, from the file.
    std::string error;
    // No listing is involved here; the scene's name comes from the "scene" key in the file.
    EXPECT_TRUE(loadSceneFile(w.e, path, error)) << error;
    EXPECT_EQ(w.e.sceneName(), "Night Parking Lot");
}

namespace {
// One broken file and the message it must produce. The message is put together as path, line,
// pointer and reason, and the line or pointer is left out when the case has none.
struct BrokenCase {
    // Serves as the file's name and as the test's name, so it must be unique and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    const char* text;
    // A JSON Pointer to the faulty place, or "" when the fault belongs to the text as a whole.
    const char* pointer;
    // Counted from 1; 0 means that the message carries no line.
    int line;
    const char* reason;  // a part of the reason
};
class SceneFileBroken : public ::testing::TestWithParam<BrokenCase> {};
}  // namespace

// Each case goes through both ways of loading, by a request to the engine and by a direct call.
// Both must give the same message and leave the running scene with its objects untouched.
TEST_P(SceneFileBroken, NamesThePlaceAndCreatesNothing) {
    const BrokenCase& c = GetParam();
    World w;
    // The probe traces being hidden and destroyed as well as its frames, so even a brief departure
    // from the scene would show.
    w.e.addScene("Running", [](Engine& en) { World::probe(en, "running", nullptr, {"frame", "hide", "destroyed"}); });
    std::string path = writeTemp(std::string(c.name) + ".json", c.text);
    int pos = w.e.addSceneFile("Broken", path);
    ASSERT_TRUE(w.e.openScene("Running"));
    // The first frame is played before the trace is cleared, so that starting up does not mix with
    // what the failed load causes.
    w.step();
    std::size_t objects = w.e.allNodes().size();
    trace().clear();
    Log::clear();

    // Through the engine: the current scene keeps running.
    w.e.loadScene(pos);
    // The request is carried out here: the file is refused, and the same step still gives the
    // running scene its frame.
    w.step();
    EXPECT_EQ(w.e.sceneName(), "Running");
    // A single frame and nothing else, so the old scene was not taken down before the new one
    // proved unusable.
    EXPECT_EQ(trace(), (Lines{"running.frame"}));
    EXPECT_EQ(w.e.allNodes().size(), objects);
    const std::string& err = w.e.lastSceneError();
    // For unknownParent this gives the path followed by ":3: /objects/0/parent: ", and for
    // notAnObject just the path and ": ".
    std::string where = path + (c.line ? ":" + std::to_string(c.line) : std::string()) + ": " +
                        (*c.pointer ? std::string(c.pointer) + ": " : std::string());
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(err.rfind(where, 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_TRUE(Log::has(LogLevel::Error, "Scene \"Broken\" could not be loaded: " + err));

    // Directly: the same answer, and still nothing made.
    std::string error;
    EXPECT_FALSE(loadSceneFile(w.e, path, error));
    // The engine adds the scene's name only to the log line, so lastSceneError and the direct call
    // give equal text.
    EXPECT_EQ(error, err);
    EXPECT_EQ(w.e.allNodes().size(), objects);
    EXPECT_EQ(w.e.sceneName(), "Running");
    w.step();
    // One frame from each of the two steps since the trace was cleared.
    EXPECT_EQ(traced("running.frame"), 2);
}

// The expected line is found by counting the \n in the text: in badJson two of them come before
// the member without a value, hence 3. Text that is not JSON has a line but no pointer, while a
// document of the wrong overall shape has neither. In escapedFieldName the key a/b~c appears as
// a~1b~0c, because a JSON Pointer writes '/' as ~1 and '~' as ~0. A cycle is reported at the first
// object on it, with the whole round spelled out.
const BrokenCase kBroken[] = {
        BrokenCase{"badJson", "{\"objects\": [\n  {\"id\": \"a\",\n   \"name\": }\n]}", "", 3, "not valid JSON"},
        BrokenCase{"notAnObject", "[1, 2]", "", 0, "a scene file is an object"},
        BrokenCase{"noObjects", "{\"scene\": \"x\"}", "", 0, "no \"objects\" list"},
        BrokenCase{"unknownType",
                   "{\"objects\": [\n {\"id\": \"a\"},\n {\"id\": \"b\", \"components\": [\n   {\"type\": \"NoSuchThing\"}]}]}",
                   "/objects/1/components/0/type", 4, "unknown component type \"NoSuchThing\""},
        BrokenCase{"abstractType", "{\"objects\": [{\"components\": [{\"type\": \"Collider\"}]}]}",
                   "/objects/0/components/0/type", 1, "cannot be made on its own"},
        BrokenCase{"unknownField",
                   "{\"objects\": [\n {\"id\": \"a\", \"components\": [\n  {\"type\": \"SceneFileSample\", \"fields\": {\n"
                   "    \"Count\": 1,\n    \"Cuont\": 2}}]}]}",
                   "/objects/0/components/0/fields/Cuont", 5, "unknown field \"Cuont\" of SceneFileSample"},
        BrokenCase{"unknownId",
                   "{\"objects\": [\n {\"id\": \"a\", \"components\": [\n  {\"type\": \"SceneFileSample\", \"fields\": {\n"
                   "    \"Target\": \"ghost\"}}]}]}",
                   "/objects/0/components/0/fields/Target", 4, "unknown object id \"ghost\""},
        BrokenCase{"wrongValueType",
                   "{\"objects\": [\n {\"id\": \"a\", \"components\": [\n  {\"type\": \"SceneFileSample\", \"fields\": {\n"
                   "    \"Levels\": [\"level0\", 1]}}]}]}",
                   "/objects/0/components/0/fields/Levels", 4, "expected a string"},
        BrokenCase{"wrongComponent",
                   "{\"objects\": [\n {\"id\": \"a\", \"components\": [\n  {\"type\": \"SceneFileSample\", \"fields\": {\n"
                   "    \"Label\": \"a:SceneFileSample\"}}]}]}",
                   "/objects/0/components/0/fields/Label", 4, "has no component of the wanted type"},
        BrokenCase{"unknownOperation",
                   "{\"objects\": [\n {\"id\": \"a\", \"components\": [\n  {\"type\": \"SceneFileSample\", \"fields\": {\n"
                   "    \"OnDone\": [{\"target\": \"a:SceneFileSample\", \"call\": \"Explode\"}]}}]}]}",
                   "/objects/0/components/0/fields/OnDone", 4, "no operation \"Explode\""},
        BrokenCase{"parentCycle",
                   "{\"objects\": [\n {\"id\": \"a\", \"parent\": \"c\"},\n {\"id\": \"b\", \"parent\": \"a\"},\n"
                   " {\"id\": \"c\", \"parent\": \"b\"}]}",
                   "/objects/0/parent", 2, "parent cycle: \"a\" -> \"c\" -> \"b\" -> \"a\""},
        BrokenCase{"ownParent", "{\"objects\": [\n {\"id\": \"a\", \"parent\": \"a\"}]}", "/objects/0/parent", 2,
                   "parent cycle"},
        BrokenCase{"unknownParent", "{\"objects\": [\n {\"id\": \"a\",\n  \"parent\": \"nobody\"}]}", "/objects/0/parent",
                   3, "unknown object id \"nobody\""},
        BrokenCase{"duplicateId", "{\"objects\": [\n {\"id\": \"a\"},\n {\"id\": \"a\"}]}", "/objects/1/id", 3,
                   "duplicate id \"a\" (also /objects/0)"},
        BrokenCase{"keyGivenTwice", "{\"objects\": [\n {\"id\": \"a\",\n  \"name\": \"x\", \"name\": \"y\"}]}",
                   "/objects/0/name", 3, "key \"name\" given twice"},
        BrokenCase{"misspeltKey", "{\"objects\": [\n {\"id\": \"a\", \"postion\": [1, 2, 3]}]}", "/objects/0/postion", 2,
                   "unknown key \"postion\""},
        BrokenCase{"shortPosition", "{\"objects\": [\n {\"id\": \"a\",\n \"position\": [1, 2]}]}", "/objects/0/position",
                   3, "expected an array of 3 numbers"},
        BrokenCase{"keptChild", "{\"objects\": [\n {\"id\": \"a\"},\n {\"id\": \"b\", \"parent\": \"a\", \"keep\": true}]}",
                   "/objects/1/keep", 3, "only a root object"},
        BrokenCase{"escapedFieldName",
                   "{\"objects\": [\n {\"components\": [{\"type\": \"SceneFileSample\", \"fields\": {\n \"a/b~c\": 1}}]}]}",
                   "/objects/0/components/0/fields/a~1b~0c", 3, "unknown field \"a/b~c\""},
        // Fields may come before the type; they are checked once it is known.
        BrokenCase{"fieldsBeforeType",
                   "{\"objects\": [\n {\"components\": [{\"fields\": {\"Count\": 1,\n \"Cuont\": 2},\n"
                   " \"type\": \"SceneFileSample\"}]}]}",
                   "/objects/0/components/0/fields/Cuont", 3, "unknown field \"Cuont\""},
        BrokenCase{"fieldGivenTwice",
                   "{\"objects\": [\n {\"components\": [{\"type\": \"SceneFileSample\", \"fields\": {\"Count\": 1,\n"
                   " \"Count\": 2}}]}]}",
                   "/objects/0/components/0/fields/Count", 3, "key \"Count\" given twice"},
        BrokenCase{"keyTwiceInsideAValue",
                   "{\"objects\": [\n {\"id\": \"a\", \"components\": [{\"type\": \"SceneFileSample\", \"fields\": {\n"
                   " \"OnDone\": [{\"target\": \"a\", \"call\": \"Done\",\n \"call\": \"Done\"}]}}]}]}",
                   "/objects/0/components/0/fields/OnDone/0/call", 4, "key \"call\" given twice"},
        BrokenCase{"nullBindingTarget",
                   "{\"objects\": [\n {\"components\": [{\"type\": \"SceneFileSample\", \"fields\": {\n"
                   " \"OnDone\": [{\"target\": null, \"call\": \"Done\"}]}}]}]}",
                   "/objects/0/components/0/fields/OnDone", 3, "must name a component"},
        // Numbers beyond what the field holds: the conversion would be undefined.
        BrokenCase{"intOutOfRange",
                   "{\"objects\": [\n {\"components\": [{\"type\": \"SceneFileSample\", \"fields\": {\n \"Count\": 3e9}}]}]}",
                   "/objects/0/components/0/fields/Count", 3, "number 3000000000 is out of range (-2147483648 to 2147483647)"},
        BrokenCase{"floatOutOfRange",
                   "{\"objects\": [\n {\"components\": [{\"type\": \"SceneFileSample\", \"fields\": {\n \"Speed\": 1e300}}]}]}",
                   "/objects/0/components/0/fields/Speed", 3, "number 1e+300 is out of range"},
        BrokenCase{"vectorOutOfRange",
                   "{\"objects\": [\n {\"components\": [{\"type\": \"SceneFileSample\", \"fields\": {\n"
                   " \"Offset\": [0, -1e39, 0]}}]}]}",
                   "/objects/0/components/0/fields/Offset", 3, "number -1e+39 is out of range"},
        BrokenCase{"positionOutOfRange", "{\"objects\": [\n {\"position\": [0, 0,\n 1e300]}]}", "/objects/0/position/2", 3,
                   "out of range"},
        BrokenCase{"infiniteLiteral", "{\"objects\": [\n {\"position\": [0, 0,\n 1e999]}]}", "/objects/0/position/2", 3,
                   "out of range"},
        BrokenCase{"enumBeyondItsType",
                   "{\"objects\": [\n {\"components\": [{\"type\": \"Light\", \"fields\": {\n \"kind\": 1e300}}]}]}",
                   "/objects/0/components/0/fields/kind", 3, "out of range"},
        BrokenCase{"enumBeyondItsValues",
                   "{\"objects\": [\n {\"components\": [{\"type\": \"Light\", \"fields\": {\n \"kind\": 7}}]}]}",
                   "/objects/0/components/0/fields/kind", 3, "number 7 is out of range (0 to 2)"},
        BrokenCase{"scaleOfTheScreen",
                   "{\"objects\": [\n {\"components\": [{\"type\": \"ResolutionScaler\", \"fields\": {\n"
                   " \"resolutionScale\": 1e30}}]}]}",
                   "/objects/0/components/0/fields/resolutionScale", 3, "out of range (0.1 to 4)"},
        BrokenCase{"unclosedString", "{\"objects\": [\n {\"id\": \"a}]}", "", 2, "not valid JSON: a string is not closed"},
        BrokenCase{"textAfterTheEnd", "{\"objects\": []}\n\n{}", "", 3, "not valid JSON: text after the end"},
        BrokenCase{"emptyFile", "  \n", "", 2, "not valid JSON: expected a value, saw the end of the text"}};

// Names each test after its case instead of its index, so a failure tells which file was wrong.
INSTANTIATE_TEST_SUITE_P(Cases, SceneFileBroken, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing read there is no line or pointer to give, only the path and the reason.
TEST(SceneFile, AMissingFileIsReportedAndTheSceneStays) {
    World w;
    w.open([](Engine& en) { World::probe(en, "stay", nullptr, {"hide"}); }, "Stay");
    std::string error;
    EXPECT_FALSE(loadSceneFile(w.e, "/nonexistent/busgame/none.json", error));
    EXPECT_EQ(error, "/nonexistent/busgame/none.json: cannot read the file");
    EXPECT_EQ(w.e.sceneName(), "Stay");
    // The probe traces being hidden, so an empty trace shows that the scene was never left.
    EXPECT_TRUE(trace().empty());
}

// buildSceneText adds to a scene that the engine is in the middle of building. Here the empty
// scene is already complete, so the call must fail with a reason and leave the number of objects
// at 0.
TEST(SceneFile, BuildingOutsideASceneBuildIsRefused) {
    World w;
    w.open([](Engine&) {});
    SceneFileError err;
    EXPECT_FALSE(buildSceneText(w.e, "{\"objects\": [{\"id\": \"a\"}]}", "x.json", err));
    EXPECT_NE(err.reason.find("only while the engine builds"), std::string::npos);
    EXPECT_EQ(w.e.allNodes().size(), 0u);
}

namespace {
// Loads `text` into a fresh world and returns the error ("" when it loaded).
std::string loadError(const std::string& text) {
    // Each call has a world of its own, so nothing from one text can affect the next.
    World w;
    std::string error;
    if (loadSceneText(w.e, text, "t.json", error)) return "";
    return error;
}
}  // namespace

// Fields that come before the type cannot be checked or converted yet, so they have to be kept
// until the type is known. Keys starting with '_' may repeat and hold any JSON value.
TEST(SceneFile, FieldsBeforeTheTypeAndCommentsAnywhereLoad) {
    World w;
    std::string error;
    ASSERT_TRUE(loadSceneText(w.e, R"(// a scene written by hand
        { "objects": [ /* one object */
            { "id": "a", "_note": {"any": [1, {"thing": null}]}, "_note": "comments may repeat",
              "components": [ { "fields": { "Count": 4, "Title": "caf\u00e9 \ud83d\ude8c" }, "type": "SceneFileSample" } ] } ] })",
                              "hand.json", error))
        << error;
    auto* s = w.e.findByName("a")->get<SceneFileSample>();
    EXPECT_EQ(s->Count, 4);
    EXPECT_EQ(s->Title, "caf\xC3\xA9 \xF0\x9F\x9A\x8C");
}

// Nesting is bounded with a clear error; the stack never is the limit.
TEST(SceneFile, DeepNestingIsRefusedAtItsPlace) {
    // 300 lies a little beyond the limit of 256, while a million levels would exhaust the stack of
    // a reader that recursed without a bound.
    for (int depth : {300, 100000, 1000000}) {
        std::string deep = "{\"objects\": [{\"components\": [{\"type\": \"SceneFileSample\", \"fields\": {\"Levels\": " +
                           std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']') +
                           "}}]}]}";
        std::string err = loadError(deep);
        // Each array entered adds "/0" to the pointer, which makes it very long, so only its start
        // is compared and the failure output is cut to 200 characters.
        EXPECT_EQ(err.rfind("t.json:1: /objects/0/components/0/fields/Levels/0/0/", 0), 0u) << err.substr(0, 200);
        EXPECT_NE(err.find(": nested deeper than 256 levels"), std::string::npos) << err.substr(0, 200);
    }
    // Just inside the limit: read, then refused by the field's codec.
    std::string ok = "{\"objects\": [{\"components\": [{\"type\": \"SceneFileSample\", \"fields\": {\"Levels\": " +
                     std::string(200, '[') + std::string(200, ']') + "}}]}]}";
    // The 200 arrays sit inside six outer objects and arrays, 206 levels in all. The text
    // therefore passes the reader, and the complaint is about the value's type instead.
    EXPECT_NE(loadError(ok).find("expected a string"), std::string::npos);
}

// A key given twice is found in objects of any size, in time linear in the size.
TEST(SceneFile, AKeyGivenTwiceIsFoundAmongManyKeys) {
    // Builds an object with keys k0 to k(n-1) and then one more. With n 2 and last "k0" the result
    // is {"k0": 0, "k1": 1, "k0": 0}, where the repeat is the final key.
    auto manyKeys = [](int n, const std::string& last) {
        std::string s = "{";
        for (int i = 0; i < n; ++i) s += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
        return s + "\"" + last + "\": 0}";
    };
    // Large enough to expose a search that compares each key with all earlier ones, which would
    // need about 5 billion comparisons.
    const int n = 100000;
    // Inside a comment value, inside a field value, and as material names.
    EXPECT_EQ(loadError("{\"_big\": " + manyKeys(n, "k99999") + ", \"objects\": []}"),
              "t.json:1: /_big/k99999: key \"k99999\" given twice");
    // The counterpart without a repeat must load. It also shows that a large comment value is
    // accepted as long as its own keys differ; only the '_' keys themselves may repeat.
    EXPECT_EQ(loadError("{\"_big\": " + manyKeys(n, "fresh") + ", \"objects\": []}"), "");
    // This object would not do as a binding either, but the repeat is what gets reported, so it is
    // found before the value is converted for the field.
    EXPECT_EQ(loadError("{\"objects\": [{\"components\": [{\"type\": \"SceneFileSample\", \"fields\": {\"OnDone\": [" +
                        manyKeys(n, "k0") + "]}}]}]}"),
              "t.json:1: /objects/0/components/0/fields/OnDone/0/k0: key \"k0\" given twice");
    // Each entry ends in a comma, which lets the repeated "m5" be appended directly before the
    // object is closed.
    std::string materials = "{\"materials\": {";
    for (int i = 0; i < n; ++i) materials += "\"m" + std::to_string(i) + "\": {}, ";
    EXPECT_EQ(loadError(materials + "\"m5\": {}}, \"objects\": []}"), "t.json:1: /materials/m5: key \"m5\" given twice");
}
