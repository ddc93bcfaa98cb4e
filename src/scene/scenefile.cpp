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
// The parser's events build the registry's FieldValue trees directly (no
// JSON DOM in between). They carry no positions: the line of an error is
// found again from the text by a small scanner that follows the JSON pointer
// (error path only).

#include "scene/scenefile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/registry.h"
#include "engine/render.h"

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

std::vector<std::string> splitPointer(const std::string& p) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < p.size() && p[i] == '/') {
        std::size_t j = p.find('/', i + 1);
        std::string raw = p.substr(i + 1, j == std::string::npos ? std::string::npos : j - i - 1);
        std::string tok;
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '~' && k + 1 < raw.size()) {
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

class Scanner {
public:
    explicit Scanner(const std::string& s) : s_(s) {}

    // Byte offset of the value at `pointer`, or npos.
    std::size_t find(const std::string& pointer) {
        std::size_t i = 0;
        ws(i);
        for (const std::string& tok : splitPointer(pointer)) {
            if (i >= s_.size()) return npos;
            if (s_[i] == '{') {
                ++i;
                for (;;) {
                    ws(i);
                    if (i >= s_.size() || s_[i] != '"') return npos;
                    std::string key;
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
    bool skip(std::size_t& i) const {
        if (i >= s_.size()) return false;
        char c = s_[i];
        if (c == '"') return str(i, nullptr);
        if (c == '{' || c == '[') {
            int depth = 0;
            while (i < s_.size()) {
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
        while (i < s_.size() && s_[i] != ',' && s_[i] != '}' && s_[i] != ']' && s_[i] != ' ' && s_[i] != '\n' &&
               s_[i] != '\r' && s_[i] != '\t')
            ++i;
        return true;
    }
    const std::string& s_;
};

int lineAt(const std::string& text, std::size_t offset) {
    if (offset == std::string::npos) return 0;
    offset = std::min(offset, text.size());
    int line = 1;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

bool isComment(const std::string& key) { return !key.empty() && key[0] == '_'; }

// Builds FieldValue trees straight from the parser's events: the registry
// reads FieldValues, so the file is turned into them once, without a DOM.
class ValueBuilder {
public:
    FieldValue root;
    std::string error;
    std::size_t errorByte = 0;

    bool null() { return put(FieldValue{}); }
    bool boolean(bool b) { return put(FieldValue{b}); }
    bool number_integer(std::int64_t i) { return put(FieldValue{static_cast<double>(i)}); }
    bool number_unsigned(std::uint64_t u) { return put(FieldValue{static_cast<double>(u)}); }
    bool number_float(double d, const std::string&) { return put(FieldValue{d}); }
    bool string(std::string& s) {
        FieldValue* v = slot();
        v->v = std::move(s);
        return true;
    }
    bool binary(std::vector<std::uint8_t>&) { return put(FieldValue{}); }
    bool start_object(std::size_t) {
        FieldValue* v = slot();
        v->v = FieldValue::Object{};
        stack_.push_back(v);
        return true;
    }
    bool key(std::string& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        FieldValue* v = slot();
        v->v = FieldValue::Array{};
        stack_.push_back(v);
        return true;
    }
    bool end_array() {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        error = ex.what();
        errorByte = position;
        return false;
    }

private:
    // Where the next value goes. Pointers on the stack stay valid: only the
    // innermost open container grows.
    FieldValue* slot() {
        if (stack_.empty()) return &root;
        FieldValue* top = stack_.back();
        if (auto* a = std::get_if<FieldValue::Array>(&top->v)) {
            a->emplace_back();
            return &a->back();
        }
        auto& o = std::get<FieldValue::Object>(top->v);
        o.emplace_back(std::move(key_), FieldValue{});
        return &o.back().second;
    }
    bool put(FieldValue v) {
        *slot() = std::move(v);
        return true;
    }
    std::vector<FieldValue*> stack_;
    std::string key_;
};

// ---- the loader ----

struct FieldPlan {
    const FieldInfo* info;
    int order;
    const std::string* key;
    const FieldValue* value;
};

struct ComponentPlan {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldPlan> fields;
    Component* made = nullptr;
};

struct ObjectPlan {
    std::string id, name, tag = "Untagged", parentId;
    int parent = -1;
    Vec3 position{}, rotation{}, scale{1, 1, 1};
    bool shown = true, keep = false;
    std::vector<ComponentPlan> components;
    std::vector<int> children;
    Node* node = nullptr;
};

class Loader final : public LoadContext {
public:
    Loader(Engine& e, const std::string& file, const std::string& text) : e_(&e), text_(text) { err.file = file; }

    // Reuses a parsed and checked file for another build (the file cache).
    void rebind(Engine& e) {
        e_ = &e;
        err = SceneFileError{err.file, "", 0, ""};
        reason_.clear();
    }

    SceneFileError err;
    std::string sceneName;

    bool parse() {
        ValueBuilder b;
        bool ok = false;
        try {
            ok = json::sax_parse(text_, &b, json::input_format_t::json, true, /*ignore_comments=*/true);
        } catch (const json::exception& x) {
            b.error = x.what();
        }
        if (!ok) {
            std::string what = b.error.empty() ? "unexpected end" : b.error;
            // Drop the library's "[json.exception.parse_error.101] " prefix.
            if (std::size_t close = what.find("] "); what.rfind("[json.", 0) == 0 && close != std::string::npos)
                what = what.substr(close + 2);
            err.line = lineAt(text_, b.errorByte > 0 ? b.errorByte - 1 : 0);
            err.reason = "not valid JSON: " + what;
            return false;
        }
        root_ = std::move(b.root);
        return true;
    }

    bool validate() {
        if (!root_.isObject()) return fail("", "a scene file is an object {\"scene\": name, \"objects\": [...]}");
        const FieldValue* objs = nullptr;
        for (auto& [k, v] : root_.asObject()) {
            if (k == "scene") {
                if (!v.isString()) return fail("/scene", "expected the scene's name (a string)");
                sceneName = v.asString();
            } else if (k == "objects") {
                objs = &v;
            } else if (k == "materials") {
                if (!v.isObject()) return fail("/materials", "expected an object of materials by name");
                materials_ = &v;
            } else if (!isComment(k)) {
                return fail("/" + escapeToken(k),
                            "unknown key \"" + k + "\" (expected \"scene\", \"materials\" and \"objects\")");
            }
        }
        if (!checkUniqueKeys(root_, "")) return false;
        if (!objs) return fail("", "the file has no \"objects\" list");
        if (!objs->isArray()) return fail("/objects", "expected an array of objects");
        const auto& list = objs->asArray();
        plans_.resize(list.size());
        ids_.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!readObject(list[i], plans_[i], "/objects/" + std::to_string(i), static_cast<int>(i))) return false;
        // Parents, now that every id is known.
        for (std::size_t i = 0; i < plans_.size(); ++i) {
            ObjectPlan& o = plans_[i];
            std::string p = "/objects/" + std::to_string(i);
            if (o.parentId.empty()) {
                roots_.push_back(static_cast<int>(i));
                continue;
            }
            auto it = ids_.find(o.parentId);
            if (it == ids_.end()) return fail(p + "/parent", "unknown object id \"" + o.parentId + "\"");
            o.parent = it->second;
            if (o.keep) return fail(p + "/keep", "only a root object (one without a parent) can be kept across loads");
            plans_[static_cast<std::size_t>(o.parent)].children.push_back(static_cast<int>(i));
        }
        // Cycles: walk up from every object; meeting an object of the same walk closes a loop.
        std::vector<int> state(plans_.size(), 0);  // 0 new, 1 on this walk, 2 done
        std::vector<int> walk;
        for (std::size_t i = 0; i < plans_.size(); ++i) {
            walk.clear();
            int k = static_cast<int>(i);
            while (k >= 0 && state[static_cast<std::size_t>(k)] == 0) {
                state[static_cast<std::size_t>(k)] = 1;
                walk.push_back(k);
                k = plans_[static_cast<std::size_t>(k)].parent;
            }
            if (k >= 0 && state[static_cast<std::size_t>(k)] == 1) {
                auto at = [&](int x) -> const ObjectPlan& { return plans_[static_cast<std::size_t>(x)]; };
                std::string loop = "\"" + at(k).id + "\"";
                for (int x = at(k).parent; x != k; x = at(x).parent) loop += " -> \"" + at(x).id + "\"";
                loop += " -> \"" + at(k).id + "\"";
                return fail("/objects/" + std::to_string(k) + "/parent", "parent cycle: " + loop);
            }
            for (int w : walk) state[static_cast<std::size_t>(w)] = 2;
        }
        return true;
    }

    bool build() {
        if (!e_->building()) return fail("", "scene files are built only while the engine builds a scene");
        if (materials_ && !buildMaterials()) return false;
        // Objects: parents first, siblings in file order.
        std::vector<int> stack;
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(*it);
        while (!stack.empty()) {
            ObjectPlan& o = plans_[static_cast<std::size_t>(stack.back())];
            stack.pop_back();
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
                ComponentPlan& cs = plans_[i].components[c];
                cs.made = plans_[i].node->addByName(cs.type->name);
                if (!cs.made)
                    return fail("/objects/" + std::to_string(i) + "/components/" + std::to_string(c) + "/type",
                                "component type \"" + cs.type->name + "\" could not be made");
                if (!cs.enabled) cs.made->setEnabled(false);
            }
        for (std::size_t i = 0; i < plans_.size(); ++i)
            for (std::size_t c = 0; c < plans_[i].components.size(); ++c) {
                ComponentPlan& cs = plans_[i].components[c];
                for (const FieldPlan& f : cs.fields) {
                    reason_.clear();
                    bool ok = f.info->set(*cs.made, *f.value, *this);
                    if (!ok || !reason_.empty())
                        return fail("/objects/" + std::to_string(i) + "/components/" + std::to_string(c) + "/fields/" +
                                        escapeToken(*f.key),
                                    reason_.empty() ? "invalid value for \"" + *f.key + "\"" : reason_);
                }
            }
        return true;
    }

    // Materials are shared by name for the engine's life; a scene that names one
    // sets its look. Checked whole before any is changed, so a broken entry
    // leaves every material as it was.
    bool buildMaterials() {
        struct Look {
            Material* m;
            Color color = Color::white(), emission{0, 0, 0, 1};
            Texture* texture = nullptr;
            Vec2 tiling{1, 1};
        };
        std::vector<Look> looks;
        for (auto& [name, def] : materials_->asObject()) {
            if (isComment(name)) continue;
            const std::string p = "/materials/" + escapeToken(name);
            if (!def.isObject()) return fail(p, "expected a material {\"color\", \"emission\", \"texture\", \"tiling\"}");
            Look l{e_->assets().material(name)};
            for (auto& [k, v] : def.asObject()) {
                reason_.clear();
                bool ok = true;
                if (k == "color") {
                    ok = FieldCodec<Color>::read(v, l.color, *this);
                } else if (k == "emission") {
                    ok = FieldCodec<Color>::read(v, l.emission, *this);
                } else if (k == "texture") {
                    std::string t;
                    ok = FieldCodec<std::string>::read(v, t, *this);
                    if (ok) l.texture = t.empty() ? nullptr : e_->assets().texture(t);
                } else if (k == "tiling") {
                    ok = FieldCodec<Vec2>::read(v, l.tiling, *this);
                } else if (!isComment(k)) {
                    return fail(p + "/" + escapeToken(k), "unknown material key \"" + k +
                                                              "\" (expected \"color\", \"emission\", \"texture\", \"tiling\")");
                }
                if (!ok || !reason_.empty())
                    return fail(p + "/" + escapeToken(k), reason_.empty() ? "invalid value for \"" + k + "\"" : reason_);
            }
            looks.push_back(l);
        }
        if (!checkUniqueKeys(*materials_, "/materials")) return false;
        for (const Look& l : looks) {
            l.m->color = l.color;
            l.m->mainTexture = l.texture;
            l.m->tiling = l.tiling;
            l.m->setColor("_EmissionColor", l.emission);
        }
        return true;
    }

    // ---- LoadContext ----
    Node* nodeById(const std::string& id) override {
        auto it = ids_.find(id);
        return it == ids_.end() ? nullptr : plans_[static_cast<std::size_t>(it->second)].node;
    }
    Engine& engine() override { return *e_; }
    void fail(const std::string& reason) override {
        if (reason_.empty()) reason_ = reason;
    }

    // Fills in the line of the error's place.
    void locate() {
        if (err.line == 0 && !err.pointer.empty()) err.line = lineAt(text_, Scanner(text_).find(err.pointer));
    }

private:
    bool fail(const std::string& pointer, const std::string& reason) {
        err.pointer = pointer;
        err.reason = reason;
        return false;
    }

    // A key given twice would silently lose one of its values.
    bool checkUniqueKeys(const FieldValue& obj, const std::string& p) {
        const auto& o = obj.asObject();
        for (std::size_t i = 1; i < o.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (o[i].first == o[j].first)
                    return fail(p + "/" + escapeToken(o[i].first), "key \"" + o[i].first + "\" given twice");
        return true;
    }

    bool readVec3(const FieldValue& v, Vec3& out, const std::string& p) {
        if (!v.isArray() || v.asArray().size() != 3) return fail(p, "expected an array of 3 numbers");
        float f[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const FieldValue& x = v.asArray()[i];
            if (!x.isNumber()) return fail(p + "/" + std::to_string(i), "expected a number");
            f[i] = static_cast<float>(x.asNumber());
            if (!std::isfinite(f[i])) return fail(p + "/" + std::to_string(i), "number is not finite");
        }
        out = {f[0], f[1], f[2]};
        return true;
    }

    bool readObject(const FieldValue& j, ObjectPlan& o, const std::string& p, int index) {
        if (!j.isObject()) return fail(p, "an object is {\"id\": ..., \"name\": ..., \"components\": [...]}");
        if (!checkUniqueKeys(j, p)) return false;
        bool named = false;
        for (auto& [k, v] : j.asObject()) {
            auto at = [&, &k = k] { return p + "/" + escapeToken(k); };
            if (k == "id") {
                if (!v.isString() || v.asString().empty()) return fail(at(), "expected a non-empty string");
                o.id = v.asString();
                auto [pos, fresh] = ids_.emplace(o.id, index);
                if (!fresh)
                    return fail(at(), "duplicate id \"" + o.id + "\" (also /objects/" + std::to_string(pos->second) + ")");
            } else if (k == "name") {
                if (!v.isString()) return fail(at(), "expected a string");
                o.name = v.asString();
                named = true;
            } else if (k == "tag") {
                if (!v.isString() || v.asString().empty()) return fail(at(), "expected a non-empty string");
                o.tag = v.asString();
            } else if (k == "parent") {
                if (v.isNull()) continue;
                if (!v.isString()) return fail(at(), "expected the parent's id");
                o.parentId = v.asString();
            } else if (k == "position") {
                if (!readVec3(v, o.position, at())) return false;
            } else if (k == "rotation") {
                if (!readVec3(v, o.rotation, at())) return false;
            } else if (k == "scale") {
                if (!readVec3(v, o.scale, at())) return false;
            } else if (k == "shown" || k == "keep") {
                if (!v.isBool()) return fail(at(), "expected true or false");
                (k == "shown" ? o.shown : o.keep) = v.asBool();
            } else if (k == "components") {
                if (!v.isArray()) return fail(at(), "expected an array of components");
                const auto& list = v.asArray();
                o.components.resize(list.size());
                for (std::size_t c = 0; c < list.size(); ++c)
                    if (!readComponent(list[c], o.components[c], at() + "/" + std::to_string(c))) return false;
            } else if (!isComment(k)) {
                return fail(at(), "unknown key \"" + k + "\" of an object");
            }
        }
        if (!named) o.name = o.id.empty() ? "Object" : o.id;
        return true;
    }

    bool readComponent(const FieldValue& j, ComponentPlan& cs, const std::string& p) {
        if (!j.isObject()) return fail(p, "a component is {\"type\": name, \"enabled\": bool, \"fields\": {...}}");
        if (!checkUniqueKeys(j, p)) return false;
        const FieldValue* type = j.member("type");
        if (!type) return fail(p, "a component needs a \"type\"");
        if (!type->isString()) return fail(p + "/type", "expected a component type name");
        const std::string& tn = type->asString();
        cs.type = Registry::get().byName(tn);
        if (!cs.type) return fail(p + "/type", "unknown component type \"" + tn + "\"");
        if (!cs.type->create) return fail(p + "/type", "component type \"" + tn + "\" cannot be made on its own");
        for (auto& [k, v] : j.asObject()) {
            std::string at = p + "/" + escapeToken(k);
            if (k == "type") continue;
            if (k == "enabled") {
                if (!v.isBool()) return fail(at, "expected true or false");
                cs.enabled = v.asBool();
            } else if (k == "fields") {
                if (!v.isObject()) return fail(at, "expected an object of field values");
                if (!checkUniqueKeys(v, at)) return false;
                const std::vector<const FieldInfo*>& order = fieldOrder(cs.type);
                for (auto& [fk, fv] : v.asObject()) {
                    const FieldInfo* info = cs.type->field(fk);
                    if (!info)
                        return fail(at + "/" + escapeToken(fk), "unknown field \"" + fk + "\" of " + cs.type->name);
                    int rank = static_cast<int>(std::find(order.begin(), order.end(), info) - order.begin());
                    cs.fields.push_back(FieldPlan{info, rank, &fk, &fv});
                }
                std::stable_sort(cs.fields.begin(), cs.fields.end(),
                                 [](const FieldPlan& a, const FieldPlan& b) { return a.order < b.order; });
            } else if (!isComment(k)) {
                return fail(at, "unknown key \"" + k + "\" of a component (expected \"type\", \"enabled\", \"fields\")");
            }
        }
        return true;
    }

    // A type's fields in the order they are set: base types' first, then its own.
    const std::vector<const FieldInfo*>& fieldOrder(const TypeInfo* t) {
        auto it = order_.find(t);
        if (it != order_.end()) return it->second;
        std::vector<const FieldInfo*> out;
        appendFields(t, out, 0);
        return order_.emplace(t, std::move(out)).first->second;
    }
    static void appendFields(const TypeInfo* t, std::vector<const FieldInfo*>& out, int depth) {
        if (depth > 16) return;
        for (auto& b : t->baseTypes)
            if (const TypeInfo* bt = Registry::get().byType(b)) appendFields(bt, out, depth + 1);
        for (auto& f : t->fields) out.push_back(&f);
    }

    Engine* e_;
    const std::string& text_;
    FieldValue root_;
    const FieldValue* materials_ = nullptr;
    std::vector<ObjectPlan> plans_;
    std::vector<int> roots_;
    std::unordered_map<std::string, int> ids_;
    std::unordered_map<const TypeInfo*, std::vector<const FieldInfo*>> order_;
    std::string reason_;
};

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

std::string stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

const bool kLoaderInstalled = (registerSceneFileLoader(), true);

}  // namespace

bool buildSceneText(Engine& e, const std::string& text, const std::string& fileName, SceneFileError& error) {
    Loader l(e, fileName, text);
    bool ok = l.parse() && l.validate() && l.build();
    if (!ok) {
        l.locate();
        error = l.err;
    }
    return ok;
}

namespace {
// Scene files that parsed and checked cleanly, kept so that loading the same
// file again (the menu after every level) only builds. An entry is used only
// while the file's size and modification time are unchanged.
struct CachedScene {
    std::string text;
    std::unique_ptr<Loader> loader;
    std::filesystem::file_time_type mtime;
    std::uintmax_t size = 0;
};
std::map<std::string, std::unique_ptr<CachedScene>>& sceneCache() {
    static std::map<std::string, std::unique_ptr<CachedScene>> cache;
    return cache;
}
}  // namespace

bool buildSceneFile(Engine& e, const std::string& path, SceneFileError& error) {
    std::error_code ec1, ec2;
    auto mtime = std::filesystem::last_write_time(path, ec1);
    auto size = std::filesystem::file_size(path, ec2);
    auto& cache = sceneCache();
    auto it = cache.find(path);
    if (!ec1 && !ec2 && it != cache.end() && it->second->mtime == mtime && it->second->size == size) {
        Loader& l = *it->second->loader;
        l.rebind(e);
        if (l.build()) return true;
        l.locate();
        error = l.err;
        return false;
    }
    if (it != cache.end()) cache.erase(it);
    auto entry = std::make_unique<CachedScene>();
    if (!readFile(path, entry->text)) {
        error = SceneFileError{path, "", 0, "cannot read the file"};
        return false;
    }
    entry->loader = std::make_unique<Loader>(e, path, entry->text);
    Loader& l = *entry->loader;
    bool checked = l.parse() && l.validate();
    bool ok = checked && l.build();
    if (!ok) {
        l.locate();
        error = l.err;
    }
    if (checked && !ec1 && !ec2) {
        entry->mtime = mtime;
        entry->size = size;
        cache[path] = std::move(entry);
    }
    return ok;
}

bool loadSceneText(Engine& e, const std::string& text, const std::string& fileName, std::string& error) {
    // Parse and check first: the scene's name comes from the file.
    Loader l(e, fileName, text);
    bool checked = l.parse() && l.validate();
    std::string name = l.sceneName.empty() ? stem(fileName) : l.sceneName;
    return e.openSceneChecked(
        name,
        [&](Engine&, std::string& err) {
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

void clearSceneFileCache() { sceneCache().clear(); }

void registerSceneFileLoader() {
    (void)kLoaderInstalled;
    Engine::setFileLoader([](Engine& e, const std::string& file, std::string& error) {
        SceneFileError err;
        if (buildSceneFile(e, file, err)) return true;
        error = err.text();
        return false;
    });
}

}  // namespace eng
