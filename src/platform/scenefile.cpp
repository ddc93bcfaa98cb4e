// Scene file loader.
//
// A load runs in three passes, so that most faults are found before anything
// exists:
//  1. parse the JSON and check its shape: known keys, value types, unique ids,
//     known parents without cycles, registered component types, field names
//     known to the type;
//  2. create the objects (parents before children, siblings in file order),
//     then every component of every object;
//  3. set the fields of every component, in the type's registration order
//     (base types first) — the order the class declares them, so a slider's
//     range is known before its value — with references resolved through the
//     ids of the whole file.
// Pass 3 can still fail (a value of the wrong type, an unknown id). Passes 2
// and 3 run in the engine's building mode, in which no callback has run yet:
// on a failure the engine discards what was made and the current scene goes
// on untouched (Engine::openSceneChecked).
//
// The parser keeps no positions; the line of an error is found again from the
// text by a small scanner that follows the JSON pointer (error path only).

#include "platform/scenefile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/registry.h"

namespace eng {

using json = nlohmann::json;

std::string SceneFileError::text() const {
    std::string s = file;
    if (line > 0) s += ":" + std::to_string(line);
    s += ": ";
    if (!pointer.empty()) s += pointer + ": ";
    s += reason;
    return s;
}

namespace {

// ---- JSON pointers and finding their line in the text ----

std::string escapeToken(const std::string& t) {
    // Works one character at a time, so the "~" of a freshly written "~1" is not escaped again:
    // "a/b~c" gives "a~1b~0c". splitPointer undoes this.
    std::string out;
    out.reserve(t.size());
    for (char c : t) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Turns "/objects/0/a~1b" into "objects", "0" and "a/b". It cuts at the slashes first and decodes
// each piece afterwards, so an escaped slash inside a key does not split it. An empty pointer
// gives no tokens, which means the root value.
std::vector<std::string> splitPointer(const std::string& p) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < p.size() && p[i] == '/') {
        std::size_t j = p.find('/', i + 1);
        std::string raw = p.substr(i + 1, j == std::string::npos ? std::string::npos : j - i - 1);
        std::string tok;
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '~' && k + 1 < raw.size()) {
                // The character after "~" is consumed together with it; otherwise the "1" of "~1"
                // would be added to the token a second time.
                tok += raw[k + 1] == '1' ? '/' : '~';
                ++k;
            } else {
                tok += raw[k];
            }
        }
        out.push_back(std::move(tok));
        if (j == std::string::npos) break;
        i = j;
    }
    return out;
}

// Walks the raw text just far enough to reach one value, without building a tree. It relies on
// text the JSON parser has already accepted, which is why it checks little, and it keeps a
// reference to that text, so the text must outlive it.
class Scanner {
public:
    explicit Scanner(const std::string& s) : s_(s) {}

    // Byte offset of the value at `pointer`, or npos.
    std::size_t find(const std::string& pointer) {
        // Between tokens, i stands on the first byte of the value reached so far. Each token moves
        // it to a member or element of that value, so after the last token it is the offset asked
        // for.
        std::size_t i = 0;
        ws(i);
        for (const std::string& tok : splitPointer(pointer)) {
            if (i >= s_.size()) return npos;
            if (s_[i] == '{') {
                ++i;
                for (;;) {
                    ws(i);
                    // A closing brace also ends up here, since it is not a quote: the object has
                    // no such key and the search gives up.
                    if (i >= s_.size() || s_[i] != '"') return npos;
                    std::string key;
                    // The key is decoded before the comparison, because the token holds the parsed
                    // key and the file may spell the same key with escapes.
                    if (!str(i, &key)) return npos;
                    ws(i);
                    if (i >= s_.size() || s_[i] != ':') return npos;
                    ++i;
                    ws(i);
                    if (key == tok) break;
                    if (!skip(i)) return npos;
                    ws(i);
                    if (i < s_.size() && s_[i] == ',') ++i;
                }
            } else if (s_[i] == '[') {
                // In an array the token is a decimal index. With "2", the loop below skips
                // elements 0 and 1 and stops at the start of the third; a closing bracket before
                // that means the index is out of range.
                std::size_t want = 0;
                for (char c : tok) {
                    if (c < '0' || c > '9') return npos;
                    want = want * 10 + static_cast<std::size_t>(c - '0');
                }
                ++i;
                for (std::size_t k = 0;; ++k) {
                    ws(i);
                    if (i >= s_.size() || s_[i] == ']') return npos;
                    if (k == want) break;
                    if (!skip(i)) return npos;
                    ws(i);
                    if (i < s_.size() && s_[i] == ',') ++i;
                }
            } else {
                return npos;
            }
        }
        return i;
    }

    static constexpr std::size_t npos = std::string::npos;

private:
    // Comments count as white space because parse() lets the JSON library ignore them; without
    // this, a commented file would stop the search at its first comment.
    void ws(std::size_t& i) const {
        while (i < s_.size()) {
            char c = s_[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++i;
            } else if (c == '/' && i + 1 < s_.size() && s_[i + 1] == '/') {
                while (i < s_.size() && s_[i] != '\n') ++i;
            } else if (c == '/' && i + 1 < s_.size() && s_[i + 1] == '*') {
                std::size_t e = s_.find("*/", i + 2);
                i = e == std::string::npos ? s_.size() : e + 2;
            } else {
                break;
            }
        }
    }
    // At a '"': reads the string (escapes decoded when `out` is given).
    bool str(std::size_t& i, std::string* out) const {
        // Steps over the opening quote. On success i is left just past the closing one; false
        // means the text ended inside the string.
        ++i;
        while (i < s_.size()) {
            char c = s_[i++];
            if (c == '"') return true;
            if (c == '\\' && i < s_.size()) {
                char e = s_[i++];
                if (!out) {
                    continue;
                }
                switch (e) {
                    case 'n': *out += '\n'; break;
                    case 't': *out += '\t'; break;
                    case 'r': *out += '\r'; break;
                    case 'b': *out += '\b'; break;
                    case 'f': *out += '\f'; break;
                    case 'u': {
                        unsigned cp = 0;
                        for (int k = 0; k < 4 && i < s_.size(); ++k, ++i)
                            cp = cp * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(s_[i]))
                                                                     ? s_[i] - '0'
                                                                     : (std::tolower(static_cast<unsigned char>(s_[i])) - 'a' + 10));
                        if (cp < 0x80) {
                            *out += static_cast<char>(cp);
                        } else if (cp < 0x800) {
                            *out += static_cast<char>(0xC0 | (cp >> 6));
                            *out += static_cast<char>(0x80 | (cp & 0x3F));
                        } else {
                            *out += static_cast<char>(0xE0 | (cp >> 12));
                            *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                            *out += static_cast<char>(0x80 | (cp & 0x3F));
                        }
                        break;
                    }
                    default: *out += e; break;
                }
            } else if (out) {
                *out += c;
            }
        }
        return false;
    }
    // Moves i past one whole value of whatever kind. False means the text ended first.
    bool skip(std::size_t& i) const {
        if (i >= s_.size()) return false;
        char c = s_[i];
        if (c == '"') return str(i, nullptr);
        if (c == '{' || c == '[') {
            // Braces and brackets share one counter, which is enough because the parser has
            // already matched them. For [1,{"a":"]"}] the depth goes 1, 2, 1, 0; the bracket
            // inside the string is not counted, since strings are stepped over whole.
            int depth = 0;
            while (i < s_.size()) {
                // Called on every round so that brackets inside comments are not counted either.
                ws(i);
                if (i >= s_.size()) return false;
                char d = s_[i];
                if (d == '"') {
                    if (!str(i, nullptr)) return false;
                    continue;
                }
                ++i;
                if (d == '{' || d == '[') ++depth;
                if (d == '}' || d == ']')
                    if (--depth == 0) return true;
            }
            return false;
        }
        // A number, true, false or null runs up to the next delimiter, which is left unread for
        // the caller: find() still has to see the comma or the closing bracket.
        while (i < s_.size() && s_[i] != ',' && s_[i] != '}' && s_[i] != ']' && s_[i] != ' ' && s_[i] != '\n' &&
               s_[i] != '\r' && s_[i] != '\t')
            ++i;
        return true;
    }
    const std::string& s_;
};

int lineAt(const std::string& text, std::size_t offset) {
    // Lines count from 1, so 0 is free to mean "not found"; SceneFileError::text() then prints no
    // line.
    if (offset == std::string::npos) return 0;
    // A parser error at the end of the input may point past the last character; the clamp keeps
    // the loop below within the text.
    offset = std::min(offset, text.size());
    int line = 1;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// Keys such as "_note" are accepted and ignored at the top level, in objects and in components.
// Inside "fields" this is not consulted, so a key there must be a field of the type.
bool isComment(const std::string& key) { return !key.empty() && key[0] == '_'; }

// Copies a JSON value, with everything nested in it, into the engine's own value type, so that
// field setters need not know the JSON library. A null leaves the result as it was constructed.
FieldValue toValue(const json& j) {
    FieldValue v;
    switch (j.type()) {
        case json::value_t::boolean: v.v = j.get<bool>(); break;
        // Every number becomes a double, so whole numbers are exact only up to 2^53:
        // 9007199254740993 arrives as 9007199254740992.
        case json::value_t::number_integer: v.v = static_cast<double>(j.get<std::int64_t>()); break;
        case json::value_t::number_unsigned: v.v = static_cast<double>(j.get<std::uint64_t>()); break;
        case json::value_t::number_float: v.v = j.get<double>(); break;
        case json::value_t::string: v.v = j.get_ref<const std::string&>(); break;
        case json::value_t::array: {
            FieldValue::Array a;
            a.reserve(j.size());
            for (const json& e : j) a.push_back(toValue(e));
            v.v = std::move(a);
            break;
        }
        case json::value_t::object: {
            FieldValue::Object o;
            o.reserve(j.size());
            for (auto it = j.begin(); it != j.end(); ++it) o.emplace_back(it.key(), toValue(it.value()));
            v.v = std::move(o);
            break;
        }
        default: break;  // null
    }
    return v;
}

// ---- the loader ----

struct FieldSpec {
    // The key and value pointers below refer into the loader's parsed tree, so that tree must stay
    // unchanged from validate() until build() has set the fields. The order is the field's rank in
    // fieldOrder().
    const FieldInfo* info;
    int order;
    const std::string* key;
    const json* value;
};

// The plan for one component: readComponent() fills it in, and build() adds the made component,
// which its second loop needs to set the fields.
struct ComponentSpec {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldSpec> fields;
    Component* made = nullptr;
};

// The plan for one object. Parent and children are indices into specs_, which is also the file's
// order; a parent of -1 marks a root. The defaults are what an object gets when the file leaves a
// key out.
struct ObjectSpec {
    std::string id, name, tag = "Untagged", parentId;
    int parent = -1;
    Vec3 position{}, rotation{}, scale{1, 1, 1};
    bool shown = true, keep = false;
    std::vector<ComponentSpec> components;
    std::vector<int> children;
    Node* node = nullptr;
};

// Holds the state of one load. parse(), validate() and build() must run in that order, each only
// if the one before succeeded; after a failure, err says why and locate() adds the line. The text
// is held by reference and must outlive the loader.
class Loader final : public LoadContext {
public:
    Loader(Engine& e, const std::string& file, const std::string& text) : e_(e), text_(text) { err.file = file; }

    SceneFileError err;
    std::string sceneName;

    bool parse() {
        try {
            // The last argument permits comments in the file, which plain JSON does not have; the
            // Scanner has to accept the same ones.
            root_ = json::parse(text_, nullptr, true, /*ignore_comments=*/true);
        } catch (const json::parse_error& x) {
            std::string what = x.what();
            // Drop the library's "[json.exception.parse_error.101] " prefix.
            if (std::size_t close = what.find("] "); what.rfind("[json.", 0) == 0 && close != std::string::npos)
                what = what.substr(close + 2);
            // The library counts bytes from 1 and lineAt() takes an offset from 0. The line is set
            // here because a syntax error has no pointer for locate() to follow.
            err.line = lineAt(text_, x.byte > 0 ? x.byte - 1 : 0);
            err.reason = "not valid JSON: " + what;
            return false;
        } catch (const json::exception& x) {
            // Catches the library's other errors, for example a number too large for a double such
            // as 1e999. They carry no position, so the message has no line. The parse_error
            // handler must come first, as that type derives from this one.
            err.reason = std::string("not valid JSON: ") + x.what();
            return false;
        }
        return true;
    }

    bool validate() {
        if (!root_.is_object()) return fail("", "a scene file is an object {\"scene\": name, \"objects\": [...]}");
        for (auto it = root_.begin(); it != root_.end(); ++it) {
            const std::string& k = it.key();
            if (k == "scene") {
                if (!it->is_string()) return fail("/scene", "expected the scene's name (a string)");
                sceneName = it->get<std::string>();
            } else if (k != "objects" && !isComment(k)) {
                return fail("/" + escapeToken(k), "unknown key \"" + k + "\" (expected \"scene\" and \"objects\")");
            }
        }
        auto objs = root_.find("objects");
        if (objs == root_.end()) return fail("", "the file has no \"objects\" list");
        if (!objs->is_array()) return fail("/objects", "expected an array of objects");
        // Sized once, before any object is read: ids_, roots_, parent and children all store
        // positions in this list, and build() relies on them.
        specs_.resize(objs->size());
        ids_.reserve(objs->size());
        for (std::size_t i = 0; i < objs->size(); ++i)
            if (!readObject((*objs)[i], specs_[i], "/objects/" + std::to_string(i), static_cast<int>(i))) return false;
        // Parents, now that every id is known.
        for (std::size_t i = 0; i < specs_.size(); ++i) {
            ObjectSpec& o = specs_[i];
            std::string p = "/objects/" + std::to_string(i);
            if (o.parentId.empty()) {
                // An empty parentId covers a missing key, a null and an empty string alike; all of
                // them make a root.
                roots_.push_back(static_cast<int>(i));
                continue;
            }
            auto it = ids_.find(o.parentId);
            if (it == ids_.end()) return fail(p + "/parent", "unknown object id \"" + o.parentId + "\"");
            o.parent = it->second;
            // Tested here and not in readObject(), where the "parent" key may not have been read
            // yet when "keep" is.
            if (o.keep) return fail(p + "/keep", "only a root object (one without a parent) can be kept across loads");
            specs_[static_cast<std::size_t>(o.parent)].children.push_back(static_cast<int>(i));
        }
        // Cycles: walk up from every object; meeting an object of the same walk closes a loop.
        std::vector<int> state(specs_.size(), 0);  // 0 new, 1 on this walk, 2 done
        // A walk ends at a root, at an object finished earlier (state 2) or at one of its own
        // (state 1). Finished objects are not walked again, so the whole check visits each object
        // once. build() depends on it: it creates nodes from the roots down, and objects in a loop
        // would never get one.
        std::vector<int> walk;
        for (std::size_t i = 0; i < specs_.size(); ++i) {
            walk.clear();
            int k = static_cast<int>(i);
            while (k >= 0 && state[static_cast<std::size_t>(k)] == 0) {
                state[static_cast<std::size_t>(k)] = 1;
                walk.push_back(k);
                k = specs_[static_cast<std::size_t>(k)].parent;
            }
            if (k >= 0 && state[static_cast<std::size_t>(k)] == 1) {
                // The message starts at k, which lies on the loop, not at the object where the
                // walk began. If C hangs below A, and A and B are each other's parent, a walk from
                // C meets A again and reports "A" -> "B" -> "A". An object that is its own parent
                // gives "A" -> "A".
                std::string loop = "\"" + specs_[static_cast<std::size_t>(k)].id + "\"";
                for (int x = specs_[static_cast<std::size_t>(k)].parent; x != k; x = specs_[static_cast<std::size_t>(x)].parent)
                    loop += " -> \"" + specs_[static_cast<std::size_t>(x)].id + "\"";
                loop += " -> \"" + specs_[static_cast<std::size_t>(k)].id + "\"";
                return fail("/objects/" + std::to_string(k) + "/parent", "parent cycle: " + loop);
            }
            for (int w : walk) state[static_cast<std::size_t>(w)] = 2;
        }
        return true;
    }

    bool build() {
        if (!e_.building()) return fail("", "scene files are built only while the engine builds a scene");
        // Objects: parents first, siblings in file order.
        std::vector<int> stack;
        // Pushed in reverse because the stack hands out the last one first. With roots 0 and 3,
        // and 1 and 2 as children of 0, the objects are created in the order 0, 1, 2, 3. Children
        // are pushed only after their parent's node exists, so the parent lookup below finds it.
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(*it);
        while (!stack.empty()) {
            ObjectSpec& o = specs_[static_cast<std::size_t>(stack.back())];
            stack.pop_back();
            Node* parent = o.parent >= 0 ? specs_[static_cast<std::size_t>(o.parent)].node : nullptr;
            Node* n = e_.createNode(o.name, parent);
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
        for (std::size_t i = 0; i < specs_.size(); ++i)
            for (std::size_t c = 0; c < specs_[i].components.size(); ++c) {
                ComponentSpec& cs = specs_[i].components[c];
                // This loop makes every component before the next loop sets a single field. A
                // field may therefore refer to an object or component that stands later in the
                // file.
                cs.made = specs_[i].node->addByName(cs.type->name);
                if (!cs.made)
                    return fail("/objects/" + std::to_string(i) + "/components/" + std::to_string(c) + "/type",
                                "component type \"" + cs.type->name + "\" could not be made");
                if (!cs.enabled) cs.made->setEnabled(false);
            }
        for (std::size_t i = 0; i < specs_.size(); ++i)
            for (std::size_t c = 0; c < specs_[i].components.size(); ++c) {
                ComponentSpec& cs = specs_[i].components[c];
                for (const FieldSpec& f : cs.fields) {
                    // Cleared for each field, so that a message belongs to the field being set and
                    // to no other.
                    reason_.clear();
                    bool ok = f.info->set(*cs.made, toValue(*f.value), *this);
                    // A setter can refuse a value in two ways: by returning false, or by calling
                    // fail(reason) on this context. Either one stops the load, and the reason
                    // given by the setter is preferred to the general message.
                    if (!ok || !reason_.empty())
                        return fail("/objects/" + std::to_string(i) + "/components/" + std::to_string(c) + "/fields/" +
                                        escapeToken(*f.key),
                                    reason_.empty() ? "invalid value for \"" + *f.key + "\"" : reason_);
                }
            }
        return true;
    }

    // ---- LoadContext ----
    Node* nodeById(const std::string& id) override {
        // Called by field setters while build() sets the fields; by then every object has its
        // node, so a null result means that no object in the file has this id.
        auto it = ids_.find(id);
        return it == ids_.end() ? nullptr : specs_[static_cast<std::size_t>(it->second)].node;
    }
    Engine& engine() override { return e_; }
    void fail(const std::string& reason) override {
        // Keeps the first reason when a setter reports several. Unlike the private fail(), it
        // knows no pointer; build() adds the field's place.
        if (reason_.empty()) reason_ = reason;
    }

    // Fills in the line of the error's place.
    void locate() {
        // Leaves a line set by parse() alone. Errors about the root have an empty pointer and so
        // stay without a line. If the scanner does not find the place, lineAt() turns npos into 0
        // again.
        if (err.line == 0 && !err.pointer.empty()) err.line = lineAt(text_, Scanner(text_).find(err.pointer));
    }

private:
    // Records the error and returns false, so that a check can report and leave in one statement;
    // callers pass the false on at once, which keeps the first error.
    bool fail(const std::string& pointer, const std::string& reason) {
        err.pointer = pointer;
        err.reason = reason;
        return false;
    }

    bool readVec3(const json& v, Vec3& out, const std::string& p) {
        if (!v.is_array() || v.size() != 3) return fail(p, "expected an array of 3 numbers");
        float f[3];
        for (std::size_t i = 0; i < 3; ++i) {
            if (!v[i].is_number()) return fail(p + "/" + std::to_string(i), "expected a number");
            // The value is narrowed before it is tested: 1e39 is finite as a double but too large
            // for a float, and the next line turns it down.
            f[i] = v[i].get<float>();
            if (!std::isfinite(f[i])) return fail(p + "/" + std::to_string(i), "number is not finite");
        }
        // Written only once all three numbers have passed, so a failure leaves the default in
        // place.
        out = {f[0], f[1], f[2]};
        return true;
    }

    bool readObject(const json& j, ObjectSpec& o, const std::string& p, int index) {
        if (!j.is_object()) return fail(p, "an object is {\"id\": ..., \"name\": ..., \"components\": [...]}");
        bool named = false;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            const json& v = it.value();
            std::string at = p + "/" + escapeToken(k);
            if (k == "id") {
                if (!v.is_string() || v.get_ref<const std::string&>().empty()) return fail(at, "expected a non-empty string");
                o.id = v.get<std::string>();
                // emplace does not replace an existing entry, so on a duplicate pos still gives
                // the index of the object that took the id first, which the message names.
                auto [pos, fresh] = ids_.emplace(o.id, index);
                if (!fresh) return fail(at, "duplicate id \"" + o.id + "\" (also /objects/" + std::to_string(pos->second) + ")");
            } else if (k == "name") {
                if (!v.is_string()) return fail(at, "expected a string");
                o.name = v.get<std::string>();
                named = true;
            } else if (k == "tag") {
                if (!v.is_string() || v.get_ref<const std::string&>().empty()) return fail(at, "expected a non-empty string");
                o.tag = v.get<std::string>();
            } else if (k == "parent") {
                // An explicit null is the same as leaving the key out.
                if (v.is_null()) continue;
                if (!v.is_string()) return fail(at, "expected the parent's id");
                o.parentId = v.get<std::string>();
            } else if (k == "position") {
                if (!readVec3(v, o.position, at)) return false;
            } else if (k == "rotation") {
                if (!readVec3(v, o.rotation, at)) return false;
            } else if (k == "scale") {
                if (!readVec3(v, o.scale, at)) return false;
            } else if (k == "shown" || k == "keep") {
                if (!v.is_boolean()) return fail(at, "expected true or false");
                (k == "shown" ? o.shown : o.keep) = v.get<bool>();
            } else if (k == "components") {
                if (!v.is_array()) return fail(at, "expected an array of components");
                o.components.resize(v.size());
                for (std::size_t c = 0; c < v.size(); ++c)
                    if (!readComponent(v[c], o.components[c], at + "/" + std::to_string(c))) return false;
            } else if (!isComment(k)) {
                return fail(at, "unknown key \"" + k + "\" of an object");
            }
        }
        // Only a missing name is replaced, by the id or, without one, by "Object". A name written
        // as "" is kept, which is why named is tracked and not the text tested.
        if (!named) o.name = o.id.empty() ? "Object" : o.id;
        return true;
    }

    bool readComponent(const json& j, ComponentSpec& cs, const std::string& p) {
        if (!j.is_object()) return fail(p, "a component is {\"type\": name, \"enabled\": bool, \"fields\": {...}}");
        // Looked up before the loop, because the library hands out an object's keys in sorted
        // order: "fields" comes before "type", yet its names can be checked only against a known
        // type.
        auto type = j.find("type");
        if (type == j.end()) return fail(p, "a component needs a \"type\"");
        if (!type->is_string()) return fail(p + "/type", "expected a component type name");
        const std::string& tn = type->get_ref<const std::string&>();
        cs.type = Registry::get().byName(tn);
        if (!cs.type) return fail(p + "/type", "unknown component type \"" + tn + "\"");
        // Refusing a type without a create function here lets the load fail before any object has
        // been created.
        if (!cs.type->create) return fail(p + "/type", "component type \"" + tn + "\" cannot be made on its own");
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            std::string at = p + "/" + escapeToken(k);
            if (k == "type") continue;
            if (k == "enabled") {
                if (!it->is_boolean()) return fail(at, "expected true or false");
                cs.enabled = it->get<bool>();
            } else if (k == "fields") {
                if (!it->is_object()) return fail(at, "expected an object of field values");
                const std::vector<const FieldInfo*>& order = fieldOrder(cs.type);
                for (auto f = it->begin(); f != it->end(); ++f) {
                    const FieldInfo* info = cs.type->field(f.key());
                    if (!info)
                        return fail(at + "/" + escapeToken(f.key()),
                                    "unknown field \"" + f.key() + "\" of " + cs.type->name);
                    // The rank is the field's index in the setting order. A field missing from
                    // that list gets the list's size and so is set last.
                    int rank = static_cast<int>(std::find(order.begin(), order.end(), info) - order.begin());
                    cs.fields.push_back(FieldSpec{info, rank, &f.key(), &f.value()});
                }
                // The keys arrive sorted by name, not in file or declaration order. For fields
                // declared as min, max, value they come as max, min, value, and the ranks 1, 0, 2
                // put them right. Equal ranks keep their key order.
                std::stable_sort(cs.fields.begin(), cs.fields.end(),
                                 [](const FieldSpec& a, const FieldSpec& b) { return a.order < b.order; });
            } else if (!isComment(k)) {
                return fail(at, "unknown key \"" + k + "\" of a component (expected \"type\", \"enabled\", \"fields\")");
            }
        }
        return true;
    }

    // A type's fields in the order they are set: base types' first, then its own.
    const std::vector<const FieldInfo*>& fieldOrder(const TypeInfo* t) {
        // Worked out once per type and kept for the other components of that type. The returned
        // reference stays valid when the map grows, since an unordered_map does not move its
        // elements.
        auto it = order_.find(t);
        if (it != order_.end()) return it->second;
        std::vector<const FieldInfo*> out;
        appendFields(t, out, 0);
        return order_.emplace(t, std::move(out)).first->second;
    }
    static void appendFields(const TypeInfo* t, std::vector<const FieldInfo*>& out, int depth) {
        // Bounds the recursion, so a base type list that leads back to itself comes to an end. The
        // type itself is depth 0, and bases down to depth 16 are included.
        if (depth > 16) return;
        // Recursing before the type's own fields are added puts the furthest base first. A base
        // reached by two paths is listed twice, and the search in readComponent() takes its first
        // place.
        for (auto& b : t->baseTypes)
            if (const TypeInfo* bt = Registry::get().byType(b)) appendFields(bt, out, depth + 1);
        for (auto& f : t->fields) out.push_back(&f);
    }

    Engine& e_;
    const std::string& text_;
    json root_;
    std::vector<ObjectSpec> specs_;
    std::vector<int> roots_;
    std::unordered_map<std::string, int> ids_;
    std::unordered_map<const TypeInfo*, std::vector<const FieldInfo*>> order_;
    std::string reason_;
};

bool readFile(const std::string& path, std::string& out) {
    // Binary mode keeps the bytes as they are in the file, without translating line ends; the
    // scanner treats a carriage return as white space.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    // An empty file counts as read and gives an empty text, which parse() then reports as invalid
    // JSON.
    return !in.bad();
}

std::string stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Initialising this constant installs the loader during static initialisation; the comma
// expression only supplies a value to store. Engine::setFileLoader must therefore be usable that
// early.
const bool kLoaderInstalled = (registerSceneFileLoader(), true);

}  // namespace

// Builds into the scene the engine is already building and fails if it is not in that mode. The
// scene name in the file is checked but not used here. The error is written only on failure.
bool buildSceneText(Engine& e, const std::string& text, const std::string& fileName, SceneFileError& error) {
    Loader l(e, fileName, text);
    bool ok = l.parse() && l.validate() && l.build();
    if (!ok) {
        l.locate();
        error = l.err;
    }
    return ok;
}

bool buildSceneFile(Engine& e, const std::string& path, SceneFileError& error) {
    std::string text;
    if (!readFile(path, text)) {
        error = SceneFileError{path, "", 0, "cannot read the file"};
        return false;
    }
    return buildSceneText(e, text, path, error);
}

bool loadSceneText(Engine& e, const std::string& text, const std::string& fileName, std::string& error) {
    // Parse and check first: the scene's name comes from the file.
    Loader l(e, fileName, text);
    bool checked = l.parse() && l.validate();
    // If the file gives no name, or checking stopped before reaching it, the file's own name
    // serves: "scenes/city.json" gives "city".
    std::string name = l.sceneName.empty() ? stem(fileName) : l.sceneName;
    // Called even when the check has failed, so that bad files and failed builds take the same
    // route through the engine. The callback uses l and checked by reference and so must run
    // before this call returns.
    return e.openSceneChecked(
        name,
        [&](Engine&, std::string& err) {
            // Building is skipped after a failed check; err then still holds the error found by
            // parse() or validate().
            if (checked && l.build()) return true;
            l.locate();
            err = l.err.text();
            return false;
        },
        error);
}

bool loadSceneFile(Engine& e, const std::string& path, std::string& error) {
    std::string text;
    if (!readFile(path, text)) {
        std::string why = SceneFileError{path, "", 0, "cannot read the file"}.text();
        // A file that cannot be read is reported through the engine too, with a builder that does
        // nothing but fail, so the caller sees the same kind of failure as for a faulty file.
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

void registerSceneFileLoader() {
    (void)kLoaderInstalled;
    // Adapts buildSceneFile() to the engine's hook, turning the structured error into one line of
    // text. It captures nothing, and calling this function again merely installs the same loader
    // once more.
    Engine::setFileLoader([](Engine& e, const std::string& file, std::string& error) {
        SceneFileError err;
        if (buildSceneFile(e, file, err)) return true;
        error = err.text();
        return false;
    });
}

}  // namespace eng
