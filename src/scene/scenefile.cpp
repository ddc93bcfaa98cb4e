// Scene file loader.
//
// The file is read once, front to back, by a pull reader; each object and
// component becomes its build plan as it is read (known keys, value types,
// unique ids, registered component types, field names known to the type),
// with the line of every value kept for errors. Field values are kept as
// FieldValue trees for the registry's codecs. Then, still before anything
// exists, parents are resolved and checked for cycles.
//
// Building then creates the objects (parents before children, siblings in
// file order), then every component of every object, then sets the fields of
// every component in the type's registration order (base types first) — the
// order the class declares them, so a slider's range is known before its
// value — with references resolved through the ids of the whole file. This can
// still fail (a value of the wrong type, an unknown id). Building runs in the
// engine's building mode, in which no callback has run yet: on a failure the
// engine discards what was made and the current scene goes on untouched
// (Engine::openSceneChecked).

#include "scene/scenefile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "scene/json_reader.h"

namespace eng {

std::string SceneFileError::text() const {
    std::string s = file;
    if (line > 0) {
        s += ':';
        s += std::to_string(line);
    }
    s += ": ";
    if (!pointer.empty()) s += pointer + ": ";
    s += reason;
    return s;
}

namespace {

using namespace std::string_view_literals;


// "/key", escaped as a JSON pointer's token.
std::string tokenOf(const std::string& key) {
    std::string s(1, '/');
    s += escapeToken(key);
    return s;
}

// A key that starts with an underscore is a note to the reader of the file and its value is
// skipped. An empty key is not one, and so ends as an unknown key. The names inside a component's
// "fields" are not put to this test, so an underscore name there must be a real field.
bool isComment(const std::string& key) { return !key.empty() && key[0] == '_'; }

// The number is the zero-based place in the file's "objects" array, which is also the object's
// index in plans_.
std::string objectAt(std::size_t i) { return "/objects/" + std::to_string(i); }
std::string componentAt(std::size_t i, std::size_t c) { return objectAt(i) + "/components/" + std::to_string(c); }

// ---- the loader ----

struct FieldPlan {
    // Stays null until resolveField has matched `key` to the type, which may happen after the
    // value has been read.
    const FieldInfo* info = nullptr;
    // Rank of the field in its type's setting order; readComponent sorts by it.
    int order = 0;
    int line = 0;
    std::string key;
    FieldValue value;
};

// What one component needs in order to be made. Reading fills in the type, the enabled flag and
// the fields; `made` is written by each build and is a plain pointer the plan does not own.
struct ComponentPlan {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldPlan> fields;
    Component* made = nullptr;
};

// One object as read from the file. `parent` and `children` hold indexes into plans_ and not
// pointers, because that vector grows while the file is read; both are filled by resolveParents.
// The line fields serve errors that can be found only after the object has been passed.
struct ObjectPlan {
    std::string id, name, tag = "Untagged", parentId;
    // -1 marks a root.
    int parent = -1;
    int line = 0, parentLine = 0, keepLine = 0;
    Vec3 position{}, rotation{}, scale{1, 1, 1};
    bool shown = true, keep = false;
    std::vector<ComponentPlan> components;
    std::vector<int> children;
    // Written by each build before anything reads it, so a value left from an earlier build of a
    // cached file is not used.
    Node* node = nullptr;
};

struct MaterialPlan {
    std::string name;
    int line = 0;
    // color, emission, texture, tiling: the value and its line, when given.
    FieldValue values[4];
    // 0 means the key was not given, which is free for this use because the reader's lines start
    // at 1.
    int lines[4] = {0, 0, 0, 0};
};
// The position in this list is the index into MaterialPlan's values and lines, and buildMaterials
// picks the codec by the same number, so a change of order here must be made there too.
const char* const kMaterialKeys[4] = {"color", "emission", "texture", "tiling"};

// A registered type as the loader uses it: looked up by name once per file,
// with its fields (base types' too) ready to find by name and their rank in
// the order they are set.
struct TypeEntry {
    // Null when the registry has no type of this name; such an entry is cached as well, and the
    // caller has to test for it.
    const TypeInfo* info = nullptr;
    struct Field {
        const FieldInfo* info;
        int order;
    };
    std::vector<Field> fields;
    // A linear search by name. The result points into `fields`, which is not changed once
    // typeNamed has stored the entry.
    const Field* find(const std::string& name) const {
        for (const Field& f : fields)
            if (f.info->name == name) return &f;
        return nullptr;
    }
};

// One scene file: its build plans, made in a single read of the text, and
// the building of them. It is the LoadContext the field codecs see, and is
// kept by the file cache to build the same file again.
class Loader final : public LoadContext {
public:
    Loader(Engine& e, const std::string& file) : e_(&e) { err.file = file; }

    // Reuses a parsed and checked file for another build (the file cache).
    void rebind(Engine& e) {
        // Only the engine, the error and the codec message belong to a single build. The plans
        // stay as parsed, and the file name is carried over into the fresh error.
        e_ = &e;
        err = SceneFileError{err.file, "", 0, ""};
        reason_.clear();
    }

    SceneFileError err;
    std::string sceneName;

    // Reads the whole text into build plans and checks everything that can be
    // checked before objects exist.
    bool parse(std::string_view text) {
        // Runs once per Loader, since reading appends to the plans and ids without clearing them.
        // finish() refuses text after the closing brace, and resolveParents waits until every
        // object has been read.
        JsonReader r(text);
        bool ok = readScene(r) && r.finish() && resolveParents();
        // Catches reader faults that nobody has reported yet, such as one from finish(). If an
        // error is already recorded, readerFault leaves it alone.
        if (!ok && r.failed()) readerFault(r, "");
        return ok;
    }

    // Works in passes over the plans: materials, nodes, components, then field values. Each pass
    // relies on the one before being complete, and the first failure ends the build with `err`
    // filled in.
    bool build() {
        if (!e_->building()) return fail("", 0, "scene files are built only while the engine builds a scene");
        if (!materials_.empty() && !buildMaterials()) return false;
        // Objects: parents first, siblings in file order.
        std::vector<int> stack;
        // The stack gives back the last index pushed, so lists are pushed in reverse to come out
        // in file order. With roots 0 and 2, and 1 and 3 as children of 0, the nodes are made in
        // the order 0, 1, 3, 2.
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(*it);
        while (!stack.empty()) {
            ObjectPlan& o = plans_[static_cast<std::size_t>(stack.back())];
            stack.pop_back();
            // A child is pushed only after its parent was popped and made, so the parent's node is
            // already set here.
            Node* parent = o.parent >= 0 ? plans_[static_cast<std::size_t>(o.parent)].node : nullptr;
            Node* n = e_->createNode(o.name, parent);
            o.node = n;
            n->setTag(o.tag);
            n->setLocalPosition(o.position);
            n->setLocalRotation(Quat::euler(o.rotation));
            n->setLocalScale(o.scale);
            if (!o.shown) n->setShown(false);
            if (o.keep) n->keepAcrossLoads();
            for (auto it = o.children.rbegin(); it != o.children.rend(); ++it) stack.push_back(*it);
        }
        // Components of every object, then their fields.
        for (std::size_t i = 0; i < plans_.size(); ++i)
            for (std::size_t c = 0; c < plans_[i].components.size(); ++c) {
                // All components are made before any field is set, so a field may refer to an
                // object, and to what sits on it, that comes later in the file.
                ComponentPlan& cs = plans_[i].components[c];
                cs.made = plans_[i].node->addByName(cs.type->name);
                if (!cs.made)
                    return fail(componentAt(i, c) + "/type", plans_[i].line,
                                "component type \"" + cs.type->name + "\" could not be made");
                if (!cs.enabled) cs.made->setEnabled(false);
            }
        for (std::size_t i = 0; i < plans_.size(); ++i)
            for (std::size_t c = 0; c < plans_[i].components.size(); ++c) {
                ComponentPlan& cs = plans_[i].components[c];
                for (const FieldPlan& f : cs.fields) {
                    // Cleared for each field, because the one-argument fail keeps the first
                    // message it gets and would otherwise blame this field for an older one.
                    reason_.clear();
                    bool ok = f.info->set(*cs.made, f.value, *this);
                    // A codec can fail in two ways: by returning false, or by reporting a reason
                    // through the context even if it returns true. Both end the build, and the
                    // general message is used when no reason was given.
                    if (!ok || !reason_.empty())
                        return fail(componentAt(i, c) + "/fields/" + escapeToken(f.key), f.line,
                                    reason_.empty() ? "invalid value for \"" + f.key + "\"" : reason_);
                }
            }
        return true;
    }

    // ---- LoadContext ----
    Node* nodeById(const std::string& id) override {
        // Goes from the id to the plan index and then to the node. The nodes are complete before
        // the first field is set, so forward references work. An unknown id gives null and records
        // no failure here.
        auto it = ids_.find(id);
        return it == ids_.end() ? nullptr : plans_[static_cast<std::size_t>(it->second)].node;
    }
    Engine& engine() override { return *e_; }
    // Called by the codecs, which know neither the pointer nor the line. The message is parked in
    // reason_, the first one winning, and the caller that does know the place moves it into `err`.
    void fail(const std::string& reason) override {
        if (reason_.empty()) reason_ = reason;
    }

private:
    // Records the final error with its place. It returns false so that a caller can write `return
    // fail(...)`.
    bool fail(const std::string& pointer, int line, const std::string& reason) {
        err.pointer = pointer;
        // An error about the file as a whole has no pointer, and then no line is shown either.
        err.line = pointer.empty() ? 0 : line;
        err.reason = reason;
        return false;
    }
    // The reader's fault, at `pointer` (the value being read) when the JSON
    // itself is sound; a syntax fault has only its line.
    bool readerFault(const JsonReader& r, const std::string& pointer) {
        // The first error recorded stays. As a fault passes outward, callers may report it again
        // with a shorter pointer, and the innermost place is the one to keep.
        if (!err.reason.empty()) return false;
        const JsonReader::Fault& f = r.fault();
        if (f.syntax) {
            err.pointer.clear();
            err.line = f.line;
            err.reason = "not valid JSON: " + f.reason;
        } else {
            // f.path begins where `pointer` ends: "/materials/red/color" and a fault at "/0"
            // inside that value give "/materials/red/color/0".
            err.pointer = pointer + f.path;
            err.line = f.line;
            err.reason = f.reason;
        }
        return false;
    }
    // A bit for each known key of an object, so that one given twice is refused.
    template <class Where>
    bool once(unsigned& seen, unsigned bit, const Where& where, int line, const std::string& key) {
        // Each known key has its own power of two, so "position" with bit 8 does not clash with
        // "parent" with bit 16. `where` is a callable so that the pointer text is built only when
        // the key is refused.
        if (seen & bit) return fail(where(), line, "key \"" + key + "\" given twice");
        seen |= bit;
        return true;
    }

    // Takes the top-level keys in whatever order they come, which works because nothing is built
    // or cross-checked until the whole text has been read.
    bool readScene(JsonReader& r) {
        // A bare false on a reader fault is enough here, as parse() then reports it at the root.
        if (r.peek() != JsonReader::Kind::Object)
            return r.failed() ? false : fail("", 0, "a scene file is an object {\"scene\": name, \"objects\": [...]}");
        // The result can be ignored: peek() has settled the kind, and any fault, such as one of
        // depth, stays in the reader, makes nextKey return false and is found by the failed() test
        // after the loop.
        r.enterObject();
        std::string key;
        unsigned seen = 0;
        bool haveObjects = false;
        while (r.nextKey(key)) {
            // Moves on to the value so that line() is the value's line and not the key's.
            r.peek();
            int line = r.line();
            if (key == "objects"sv) {
                if (!once(seen, 1, [] { return std::string("/objects"); }, line, key)) return false;
                haveObjects = true;
                if (!readObjects(r)) return false;
            } else if (key == "scene"sv) {
                if (!once(seen, 2, [] { return std::string("/scene"); }, line, key)) return false;
                if (r.peek() != JsonReader::Kind::String)
                    return r.failed() ? readerFault(r, "/scene") : fail("/scene", line, "expected the scene's name (a string)");
                if (!r.readString(sceneName)) return readerFault(r, "/scene");
            } else if (key == "materials"sv) {
                if (!once(seen, 4, [] { return std::string("/materials"); }, line, key)) return false;
                if (!readMaterials(r)) return false;
            } else if (isComment(key)) {
                if (!r.skipValue()) return readerFault(r, tokenOf(key));
            } else {
                return fail(tokenOf(key), line,
                            "unknown key \"" + key + "\" (expected \"scene\", \"materials\" and \"objects\")");
            }
        }
        // nextKey returns false both at the end of the object and on a fault, so each such loop
        // must be followed by this test.
        if (r.failed()) return readerFault(r, "");
        // Only a missing key is refused; an empty "objects" array passes and builds no nodes.
        if (!haveObjects) return fail("", 0, "the file has no \"objects\" list");
        return true;
    }

    bool readObjects(JsonReader& r) {
        if (r.peek() != JsonReader::Kind::Array)
            return r.failed() ? readerFault(r, "/objects") : fail("/objects", r.line(), "expected an array of objects");
        r.enterArray();
        while (r.nextItem()) {
            // The plan is added first and passed by index, because growing the vector may move the
            // plans. While readObject holds its reference, no other plan is added.
            plans_.emplace_back();
            if (!readObject(r, plans_.size() - 1)) return false;
        }
        // readerFault returns false in every case, so this gives true exactly when the reader is
        // sound.
        return !r.failed() || readerFault(r, "/objects");
    }

    // Readers of one value; `where` makes the value's pointer, on a fault only.
    template <class Where>
    bool readVec3(JsonReader& r, Vec3& out, const Where& where) {
        int line = r.line();
        if (r.peek() != JsonReader::Kind::Array)
            return r.failed() ? readerFault(r, where()) : fail(where(), line, "expected an array of 3 numbers");
        r.enterArray();
        float f[3];
        std::size_t n = 0;
        while (r.nextItem()) {
            // Tested before the item is read, so a fourth item is refused and never written past
            // the end of f.
            if (n == 3) return fail(where(), line, "expected an array of 3 numbers");
            // Takes n by reference and so names the item now being read: at n = 1 a position gives
            // "/objects/0/position/1".
            auto at = [&] { return where() + "/" + std::to_string(n); };
            if (r.peek() != JsonReader::Kind::Number)
                return r.failed() ? readerFault(r, at()) : fail(at(), r.line(), "expected a number");
            double d;
            if (!r.readNumber(d)) return readerFault(r, at());
            // Keeps the conversion to float below within what a float can hold. Written as a
            // negated test so that a NaN, for which every comparison is false, is refused as well.
            if (!(d >= detail::lowestOf<float>() && d <= detail::highestOf<float>())) {
                reason_.clear();
                // Called for its message, which comes back into reason_ through the one-argument
                // fail and is then recorded with the item's place.
                detail::inRange(d, detail::lowestOf<float>(), detail::highestOf<float>(), *this);
                return fail(at(), r.line(), reason_);
            }
            f[n++] = static_cast<float>(d);
        }
        if (r.failed()) return readerFault(r, where());
        if (n != 3) return fail(where(), line, "expected an array of 3 numbers");
        // Set only once exactly three numbers have been read, so a refused array leaves the
        // default in place.
        out = {f[0], f[1], f[2]};
        return true;
    }

    template <class Where>
    bool readBoolAt(JsonReader& r, bool& out, const Where& where) {
        if (r.peek() != JsonReader::Kind::Bool)
            return r.failed() ? readerFault(r, where()) : fail(where(), r.line(), "expected true or false");
        return r.readBool(out) || readerFault(r, where());
    }
    template <class Where>
    bool readNonEmptyString(JsonReader& r, std::string& out, const Where& where) {
        int line = r.line();
        if (r.peek() != JsonReader::Kind::String)
            return r.failed() ? readerFault(r, where()) : fail(where(), line, "expected a non-empty string");
        if (!r.readString(out)) return readerFault(r, where());
        // An empty id or tag is refused with the same message as a value of the wrong type.
        if (out.empty()) return fail(where(), line, "expected a non-empty string");
        return true;
    }

    bool readObject(JsonReader& r, std::size_t index) {
        // Stays valid for the whole call, as plans_ does not grow until this object is done.
        ObjectPlan& o = plans_[index];
        o.line = r.line();
        if (r.peek() != JsonReader::Kind::Object)
            return r.failed() ? readerFault(r, objectAt(index))
                              : fail(objectAt(index), o.line,
                                     "an object is {\"id\": ..., \"name\": ..., \"components\": [...]}");
        r.enterObject();
        std::string key;
        unsigned seen = 0;
        // Tells an absent name from one given as "", which is kept empty.
        bool named = false;
        while (r.nextKey(key)) {
            r.peek();
            const int line = r.line();
            // Takes `key` by reference, so this one callable gives the pointer of whichever key is
            // being handled.
            auto at = [&] { return objectAt(index) + "/" + escapeToken(key); };
            if (key == "id"sv) {
                if (!once(seen, 1, at, line, key) || !readNonEmptyString(r, o.id, at)) return false;
                // emplace leaves the first owner in the map when the id is taken, and so the
                // message can name it: if objects 0 and 3 share an id, the error is at
                // "/objects/3/id" and mentions "/objects/0".
                auto [pos, fresh] = ids_.emplace(o.id, static_cast<int>(index));
                if (!fresh)
                    return fail(at(), line, "duplicate id \"" + o.id + "\" (also " + objectAt(static_cast<std::size_t>(pos->second)) + ")");
            } else if (key == "name"sv) {
                if (!once(seen, 2, at, line, key)) return false;
                if (r.peek() != JsonReader::Kind::String)
                    return r.failed() ? readerFault(r, at()) : fail(at(), line, "expected a string");
                if (!r.readString(o.name)) return readerFault(r, at());
                named = true;
            } else if (key == "components"sv) {
                if (!once(seen, 4, at, line, key)) return false;
                if (r.peek() != JsonReader::Kind::Array)
                    return r.failed() ? readerFault(r, at()) : fail(at(), line, "expected an array of components");
                r.enterArray();
                while (r.nextItem()) {
                    o.components.emplace_back();
                    // The reference to the new component holds because readComponent adds to that
                    // component's fields and not to this list.
                    if (!readComponent(r, o.components.back(), index, o.components.size() - 1)) return false;
                }
                if (r.failed()) return readerFault(r, at());
            } else if (key == "position"sv) {
                if (!once(seen, 8, at, line, key) || !readVec3(r, o.position, at)) return false;
            } else if (key == "parent"sv) {
                if (!once(seen, 16, at, line, key)) return false;
                // A null parent counts as no parent: parentId stays empty and resolveParents makes
                // the object a root.
                if (r.peek() == JsonReader::Kind::Null) {
                    if (!r.readNull()) return readerFault(r, at());
                    continue;
                }
                if (r.peek() != JsonReader::Kind::String)
                    return r.failed() ? readerFault(r, at()) : fail(at(), line, "expected the parent's id");
                if (!r.readString(o.parentId)) return readerFault(r, at());
                // Kept because the id may belong to an object further down, so an unknown one is
                // found only after the read.
                o.parentLine = line;
            } else if (key == "rotation"sv) {
                if (!once(seen, 32, at, line, key) || !readVec3(r, o.rotation, at)) return false;
            } else if (key == "scale"sv) {
                if (!once(seen, 64, at, line, key) || !readVec3(r, o.scale, at)) return false;
            } else if (key == "tag"sv) {
                if (!once(seen, 128, at, line, key) || !readNonEmptyString(r, o.tag, at)) return false;
            } else if (key == "shown"sv) {
                if (!once(seen, 256, at, line, key) || !readBoolAt(r, o.shown, at)) return false;
            } else if (key == "keep"sv) {
                if (!once(seen, 512, at, line, key) || !readBoolAt(r, o.keep, at)) return false;
                // Whether "keep" is allowed depends on the parent, which may be given after it, so
                // the check waits for resolveParents and needs this line.
                o.keepLine = line;
            } else if (isComment(key)) {
                if (!r.skipValue()) return readerFault(r, at());
            } else {
                return fail(at(), line, "unknown key \"" + key + "\" of an object");
            }
        }
        if (r.failed()) return readerFault(r, objectAt(index));
        // An object without a name takes its id, and without an id as well it is called "Object".
        if (!named) o.name = o.id.empty() ? "Object" : o.id;
        return true;
    }

    // Builds the entry on first use and returns the stored one afterwards. It does not return
    // null; an unknown name shows as a null `info`. The pointer stays good when more types are
    // added, since unordered_map does not move its elements.
    const TypeEntry* typeNamed(const std::string& name) {
        auto it = types_.find(name);
        if (it != types_.end()) return &it->second;
        TypeEntry t;
        t.info = Registry::get().byName(name);
        if (t.info) {
            std::vector<const FieldInfo*> order;
            appendFields(t.info, order, 0);
            for (const FieldInfo* f : order) {
                // Keeps a field only if the type itself finds that same field under its name, so
                // one hidden by another of equal name is dropped. The find() test skips a field
                // met a second time, as when two bases share a base.
                const FieldInfo* resolved = t.info->field(f->name);
                if (resolved != f || t.find(f->name)) continue;
                // The rank is the place in the full list, so ranks may have gaps. With a base
                // listing a and b, and a type listing its own b and c, the list is a, b, b, c; if
                // the type's own b is the one found by name, the ranks are a 0, b 2, c 3.
                t.fields.push_back({f, static_cast<int>(std::find(order.begin(), order.end(), f) - order.begin())});
            }
        }
        return &types_.emplace(name, std::move(t)).first->second;
    }
    // Puts the fields of the base types ahead of the type's own by recursing before it appends.
    // Bases the registry does not know add nothing.
    static void appendFields(const TypeInfo* t, std::vector<const FieldInfo*>& out, int depth) {
        // Bounds the recursion: the type itself is depth 0, and bases more than 16 levels up are
        // left out.
        if (depth > 16) return;
        for (auto& b : t->baseTypes)
            if (const TypeInfo* bt = Registry::get().byType(b)) appendFields(bt, out, depth + 1);
        for (auto& f : t->fields) out.push_back(&f);
    }

    // The field's entry of the type, checked unknown or given twice.
    template <class Where>
    bool resolveField(const TypeEntry& t, FieldPlan& f, const ComponentPlan& cs, const Where& fieldsAt) {
        // `f` must be an element of cs.fields, and every field ahead of it must be resolved
        // already, since the duplicate check below compares their `info`.
        const TypeEntry::Field* e = t.find(f.key);
        if (!e) return fail(fieldsAt() + "/" + escapeToken(f.key), f.line, "unknown field \"" + f.key + "\" of " + t.info->name);
        // Earlier fields all resolved to distinct entries of the type, so this
        // loop is bounded by the type's field count.
        for (const FieldPlan& g : cs.fields) {
            // Stops at the field itself, found by address, so it is compared with earlier ones
            // only and the error falls on the later of the two.
            if (&g == &f) break;
            if (g.info == e->info)
                return fail(fieldsAt() + "/" + escapeToken(f.key), f.line, "key \"" + f.key + "\" given twice");
        }
        f.info = e->info;
        f.order = e->order;
        return true;
    }

    bool readComponent(JsonReader& r, ComponentPlan& cs, std::size_t i, std::size_t c) {
        auto p = [&] { return componentAt(i, c); };
        const int line = r.line();
        if (r.peek() != JsonReader::Kind::Object)
            return r.failed() ? readerFault(r, p())
                              : fail(p(), line, "a component is {\"type\": name, \"enabled\": bool, \"fields\": {...}}");
        r.enterObject();
        std::string key;
        unsigned seen = 0;
        // Null until the "type" key has been read. "fields" may come first, and its names then
        // cannot be checked yet.
        const TypeEntry* type = nullptr;
        // Also the index of the first unchecked field. With "type" first, it keeps pace with the
        // list and the loop after the read has nothing to do; with three fields ahead of "type",
        // it stays 0 and that loop checks all three.
        std::size_t resolved = 0;  // fields checked against the type so far
        while (r.nextKey(key)) {
            r.peek();
            const int kline = r.line();
            auto at = [&] { return p() + "/" + escapeToken(key); };
            if (key == "type"sv) {
                if (!once(seen, 1, at, kline, key)) return false;
                if (r.peek() != JsonReader::Kind::String)
                    return r.failed() ? readerFault(r, at()) : fail(at(), kline, "expected a component type name");
                std::string tn;
                if (!r.readString(tn)) return readerFault(r, at());
                type = typeNamed(tn);
                if (!type->info) return fail(at(), kline, "unknown component type \"" + tn + "\"");
                // A type can be registered without a way to create it; refusing it here gives the
                // error before any object exists.
                if (!type->info->create) return fail(at(), kline, "component type \"" + tn + "\" cannot be made on its own");
                cs.type = type->info;
            } else if (key == "enabled"sv) {
                if (!once(seen, 2, at, kline, key) || !readBoolAt(r, cs.enabled, at)) return false;
            } else if (key == "fields"sv) {
                if (!once(seen, 4, at, kline, key)) return false;
                if (r.peek() != JsonReader::Kind::Object)
                    return r.failed() ? readerFault(r, at()) : fail(at(), kline, "expected an object of field values");
                r.enterObject();
                std::string fk;
                while (r.nextKey(fk)) {
                    r.peek();
                    // Added before it is checked because resolveField looks for it in the list.
                    // The reference is used only until the next field is added, which could move
                    // it.
                    FieldPlan& f = cs.fields.emplace_back();
                    f.key = fk;
                    f.line = r.line();
                    // With the type known, an unknown name is refused before its value is read.
                    if (type) {
                        // `key` is still "fields" here, so `at` gives the pointer of the fields
                        // object, as resolveField expects.
                        if (!resolveField(*type, f, cs, at)) return false;
                        ++resolved;
                    }
                    if (!r.readValue(f.value)) return readerFault(r, at() + "/" + escapeToken(fk));
                }
                if (r.failed()) return readerFault(r, at());
            } else if (isComment(key)) {
                if (!r.skipValue()) return readerFault(r, at());
            } else {
                return fail(at(), kline, "unknown key \"" + key + "\" of a component (expected \"type\", \"enabled\", \"fields\")");
            }
        }
        if (r.failed()) return readerFault(r, p());
        // Can be judged only after the last key, as the keys come in any order.
        if (!type) return fail(p(), line, "a component needs a \"type\"");
        for (; resolved < cs.fields.size(); ++resolved)
            if (!resolveField(*type, cs.fields[resolved], cs, [&] { return p() + "/fields"; })) return false;
        // Puts the fields in setting order, whatever their order in the file: a value of rank 2
        // written ahead of a minimum of rank 0 is set after it. Sorting comes after all names are
        // resolved, because the duplicate check depends on file order.
        std::stable_sort(cs.fields.begin(), cs.fields.end(),
                         [](const FieldPlan& a, const FieldPlan& b) { return a.order < b.order; });
        return true;
    }

    bool readMaterials(JsonReader& r) {
        int line = r.line();
        if (r.peek() != JsonReader::Kind::Object)
            return r.failed() ? readerFault(r, "/materials") : fail("/materials", line, "expected an object of materials by name");
        r.enterObject();
        // Material names are free text, so a set takes the place of the bits used for known keys.
        // The check comes before the test for a comment, so an underscore name given twice is
        // refused here too.
        std::unordered_set<std::string> names;
        std::string name, key;
        while (r.nextKey(name)) {
            r.peek();
            const std::string p = "/materials/" + escapeToken(name);
            const int mline = r.line();
            if (!names.insert(name).second) return fail(p, mline, "key \"" + name + "\" given twice");
            if (isComment(name)) {
                if (!r.skipValue()) return readerFault(r, p);
                continue;
            }
            if (r.peek() != JsonReader::Kind::Object)
                return r.failed() ? readerFault(r, p)
                                  : fail(p, mline, "expected a material {\"color\", \"emission\", \"texture\", \"tiling\"}");
            // Valid until the next material is added, which happens only after this one has been
            // read.
            MaterialPlan& m = materials_.emplace_back();
            m.name = name;
            m.line = mline;
            r.enterObject();
            while (r.nextKey(key)) {
                r.peek();
                const std::string at = p + "/" + escapeToken(key);
                // Ends as the index of the key in kMaterialKeys, or as 4 when there is no match:
                // "texture" gives 2.
                int k = 0;
                while (k < 4 && key != kMaterialKeys[k]) ++k;
                if (k == 4) {
                    if (isComment(key)) {
                        if (!r.skipValue()) return readerFault(r, at);
                        continue;
                    }
                    return fail(at, r.line(),
                                "unknown material key \"" + key + "\" (expected \"color\", \"emission\", \"texture\", \"tiling\")");
                }
                // A line already stored doubles as the mark that the key was seen.
                if (m.lines[k]) return fail(at, r.line(), "key \"" + key + "\" given twice");
                m.lines[k] = r.line();
                if (!r.readValue(m.values[k])) return readerFault(r, at);
            }
            if (r.failed()) return readerFault(r, p);
        }
        return !r.failed() || readerFault(r, "/materials");
    }

    // Parents, now that every id is known, and no cycles among them.
    bool resolveParents() {
        // The first pass turns ids into indexes. As it runs in file order, roots_ and each list of
        // children come out in file order too, which is the order build() makes them in.
        for (std::size_t i = 0; i < plans_.size(); ++i) {
            ObjectPlan& o = plans_[i];
            // A parent left out, null or given as an empty string all arrive here as an empty id
            // and make a root.
            if (o.parentId.empty()) {
                roots_.push_back(static_cast<int>(i));
                continue;
            }
            auto it = ids_.find(o.parentId);
            if (it == ids_.end()) return fail(objectAt(i) + "/parent", o.parentLine, "unknown object id \"" + o.parentId + "\"");
            o.parent = it->second;
            if (o.keep)
                return fail(objectAt(i) + "/keep", o.keepLine, "only a root object (one without a parent) can be kept across loads");
            plans_[static_cast<std::size_t>(o.parent)].children.push_back(static_cast<int>(i));
        }
        // Walk up from every object; meeting an object of the same walk closes a loop.
        std::vector<int> state(plans_.size(), 0);  // 0 new, 1 on this walk, 2 done
        std::vector<int> walk;
        for (std::size_t i = 0; i < plans_.size(); ++i) {
            walk.clear();
            int k = static_cast<int>(i);
            // Stops at a root's -1 or at an object seen before. Each object is entered once over
            // all the walks, so the work grows only with the number of objects.
            while (k >= 0 && state[static_cast<std::size_t>(k)] == 0) {
                state[static_cast<std::size_t>(k)] = 1;
                walk.push_back(k);
                k = plans_[static_cast<std::size_t>(k)].parent;
            }
            // State 1 means the walk has run into itself. State 2 is an object whose way up was
            // already found to end at a root, so this walk is good as well.
            if (k >= 0 && state[static_cast<std::size_t>(k)] == 1) {
                auto at = [&](int x) -> const ObjectPlan& { return plans_[static_cast<std::size_t>(x)]; };
                std::string loop = "\"" + at(k).id + "\"";
                // Starts at the object met twice, so objects that merely lead into the loop are
                // not listed. If a's parent is b, b's is c and c's is b, the walk from a reads "b"
                // -> "c" -> "b".
                for (int x = at(k).parent; x != k; x = at(x).parent) loop += " -> \"" + at(x).id + "\"";
                loop += " -> \"" + at(k).id + "\"";
                return fail(objectAt(static_cast<std::size_t>(k)) + "/parent", at(k).parentLine, "parent cycle: " + loop);
            }
            for (int w : walk) state[static_cast<std::size_t>(w)] = 2;
        }
        // With no loops, every object can be reached from roots_, which build() depends on to give
        // each plan a node.
        return true;
    }

    // Materials are shared by name for the engine's life; a scene that names one
    // sets its look. Checked whole before any is changed, so a broken entry
    // leaves every material as it was.
    bool buildMaterials() {
        // The look a material will get, starting from the defaults. A key the scene leaves out
        // therefore resets that property to its default and does not keep what an earlier scene
        // had set.
        struct Look {
            Material* m;
            Color color = Color::white(), emission{0, 0, 0, 1};
            Texture* texture = nullptr;
            Vec2 tiling{1, 1};
        };
        std::vector<Look> looks;
        looks.reserve(materials_.size());
        for (const MaterialPlan& mp : materials_) {
            Look l{e_->assets().material(mp.name)};
            for (int k = 0; k < 4; ++k) {
                if (!mp.lines[k]) continue;
                const FieldValue& v = mp.values[k];
                reason_.clear();
                bool ok = true;
                // k follows the order of kMaterialKeys: color, emission, texture, tiling.
                if (k == 0) {
                    ok = FieldCodec<Color>::read(v, l.color, *this);
                } else if (k == 1) {
                    ok = FieldCodec<Color>::read(v, l.emission, *this);
                } else if (k == 2) {
                    std::string t;
                    ok = FieldCodec<std::string>::read(v, t, *this);
                    // An empty texture name means no texture, and no lookup is made for it.
                    if (ok) l.texture = t.empty() ? nullptr : e_->assets().texture(t);
                } else {
                    ok = FieldCodec<Vec2>::read(v, l.tiling, *this);
                }
                if (!ok || !reason_.empty())
                    return fail("/materials/" + escapeToken(mp.name) + "/" + kMaterialKeys[k], mp.lines[k],
                                reason_.empty() ? std::string("invalid value for \"") + kMaterialKeys[k] + "\"" : reason_);
            }
            looks.push_back(l);
        }
        // Reached only when every entry has been read without error; from here on nothing in this
        // function can return false.
        for (const Look& l : looks) {
            l.m->color = l.color;
            l.m->mainTexture = l.texture;
            l.m->tiling = l.tiling;
            l.m->setColor("_EmissionColor", l.emission);
        }
        return true;
    }

    // A pointer and not a reference, so that rebind can aim a cached loader at another engine.
    Engine* e_;
    // In file order, so an index here is also the number in the "/objects/" pointers.
    std::vector<ObjectPlan> plans_;
    std::vector<MaterialPlan> materials_;
    std::vector<int> roots_;
    // From an object's id to its index in plans_; objects without an id are not in it.
    std::unordered_map<std::string, int> ids_;
    std::unordered_map<std::string, TypeEntry> types_;
    // The codec message of the value now being set, empty when there is none.
    std::string reason_;
};

bool readFile(const std::string& path, std::string& out) {
    // Binary mode hands the reader the bytes as they are, without line-end conversion.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    // An empty file counts as read and gives an empty text, which the parser then refuses as
    // having no value.
    return !in.bad();
}

// "levels/one.json" gives "one".
std::string stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// The initializer calls the registration while the program's static objects are being set up, so
// the loader is installed without an explicit call.
const bool kLoaderInstalled = (registerSceneFileLoader(), true);

}  // namespace

// Needs the engine to be in building mode, as build() refuses otherwise. `error` is written only
// on failure.
bool buildSceneText(Engine& e, const std::string& text, const std::string& fileName, SceneFileError& error) {
    Loader l(e, fileName);
    bool ok = l.parse(text) && l.build();
    if (!ok) error = l.err;
    return ok;
}

namespace {
// Scene files that parsed and checked cleanly, kept so that loading the same
// file again (the menu after every level) only builds. An entry is used only
// while the file's size and modification time are unchanged.
struct CachedScene {
    // Held by pointer, so the Loader stays where it is when the entry is moved into the cache.
    std::unique_ptr<Loader> loader;
    std::filesystem::file_time_type mtime;
    std::uintmax_t size = 0;
};
std::map<std::string, std::unique_ptr<CachedScene>>& sceneCache() {
    // Made on first use, so it does not depend on the order in which static objects of different
    // files are set up.
    static std::map<std::string, std::unique_ptr<CachedScene>> cache;
    return cache;
}
}  // namespace

bool buildSceneFile(Engine& e, const std::string& path, SceneFileError& error) {
    std::error_code ec1, ec2;
    // Size and time are taken before the text is read. If the file changes in between, the entry
    // carries the older stamp and the next load reads the file again.
    auto mtime = std::filesystem::last_write_time(path, ec1);
    auto size = std::filesystem::file_size(path, ec2);
    auto& cache = sceneCache();
    auto it = cache.find(path);
    // If either query failed, the cached entry is not used and the file is read afresh.
    if (!ec1 && !ec2 && it != cache.end() && it->second->mtime == mtime && it->second->size == size) {
        Loader& l = *it->second->loader;
        // Must come before build(), which would otherwise use the engine and the error of the
        // previous run.
        l.rebind(e);
        if (l.build()) return true;
        error = l.err;
        return false;
    }
    // Dropped before the new read, so a file that has become unreadable or malformed leaves no old
    // plan behind.
    if (it != cache.end()) cache.erase(it);
    std::string text;
    if (!readFile(path, text)) {
        error = SceneFileError{path, "", 0, "cannot read the file"};
        return false;
    }
    auto entry = std::make_unique<CachedScene>();
    entry->loader = std::make_unique<Loader>(e, path);
    Loader& l = *entry->loader;
    bool checked = l.parse(text);
    bool ok = checked && l.build();
    if (!ok) error = l.err;
    // Depends on the parse and not on the build: the plans are sound even when the build failed,
    // and the next load can try again without reading the file. Without a reliable stamp nothing
    // is kept.
    if (checked && !ec1 && !ec2) {
        entry->mtime = mtime;
        entry->size = size;
        cache[path] = std::move(entry);
    }
    return ok;
}

bool loadSceneText(Engine& e, const std::string& text, const std::string& fileName, std::string& error) {
    // Parse and check first: the scene's name comes from the file.
    Loader l(e, fileName);
    // A failed parse does not return here. It is reported from inside the callback below, so it
    // goes through openSceneChecked like a failed build.
    bool checked = l.parse(text);
    // After a failed parse this may still be the file's own name for the scene, if "scene" was
    // read before the fault.
    std::string name = l.sceneName.empty() ? stem(fileName) : l.sceneName;
    return e.openSceneChecked(
        name,
        [&](Engine&, std::string& err) {
            // When the parse failed, build() is not called and l.err still holds the parse error.
            if (checked && l.build()) return true;
            err = l.err.text();
            return false;
        },
        error);
}

// Reads the file on every call and does not use the cache that buildSceneFile keeps.
bool loadSceneFile(Engine& e, const std::string& path, std::string& error) {
    std::string text;
    if (!readFile(path, text)) {
        std::string why = SceneFileError{path, "", 0, "cannot read the file"}.text();
        // A file that cannot be read takes the same way as a scene that fails to build, with a
        // callback that only hands over the message.
        return e.openSceneChecked(
            stem(path),
            [&](Engine&, std::string& err) {
                err = why;
                return false;
            },
            error);
    }
    return loadSceneText(e, text, path, error);
}

// Frees the kept plans and nothing built from them, since they hold nodes and components by plain
// pointers. The next buildSceneFile of each path parses again.
void clearSceneFileCache() { sceneCache().clear(); }

void registerSceneFileLoader() {
    (void)kLoaderInstalled;
    // Hands the engine the cached way of building a file, and turns the structured error into the
    // single line of text the engine takes.
    Engine::setFileLoader([](Engine& e, const std::string& file, std::string& error) {
        SceneFileError err;
        if (buildSceneFile(e, file, err)) return true;
        error = err.text();
        return false;
    });
}

}  // namespace eng
