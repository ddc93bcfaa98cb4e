/*
 * Keeps one shared table of component types and uses it to turn parsed scene values into fields
 * and to call operations by name. Registration fills the table first. Field and operation lookups
 * then walk from a type into its base types, which are resolved on each query, so a base may be
 * registered after the class that names it. The readers convert a value tree through the load
 * context; one that returns false has already reported the reason there, so callers just pass the
 * false on. A binding is checked against the table when read and looked up again when invoked.
 */
#include "engine/registry.h"

#include <cmath>
#include <sstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render.h"

namespace eng {

// Scans in file order. Null means "not an object" or "no such key"; a key written as null gives a
// pointer to a null value instead. The pointer leads into this value and lasts only while the
// object is unchanged.
const FieldValue* FieldValue::member(const std::string& key) const {
    if (!isObject()) return nullptr;
    for (auto& [k, v] : asObject())
        if (k == key) return &v;
    return nullptr;
}

namespace {
// Scalars, strings and empty containers can be destroyed in place without recursion, so they need
// no slot on the pending list.
bool holdsChildren(const FieldValue& x) {
    if (auto* a = std::get_if<FieldValue::Array>(&x.v)) return !a->empty();
    if (auto* o = std::get_if<FieldValue::Object>(&x.v)) return !o->empty();
    return false;
}
}  // namespace

// For [[[1]], 2], the element [[1]] moves to the list and 2 stays. Popping [[1]] moves [1] to the
// list, and popping [1] adds nothing, so the loop ends.
void FieldValue::dispose() noexcept {
    // Nested containers are moved out to a list and freed from there, so no
    // destructor below this one goes more than a level deep.
    std::vector<FieldValue> pending;
    auto takeChildren = [&pending](FieldValue& x) {
        if (auto* a = std::get_if<Array>(&x.v)) {
            for (FieldValue& c : *a)
                if (holdsChildren(c)) pending.push_back(std::move(c));
        } else if (auto* o = std::get_if<Object>(&x.v)) {
            for (FieldMember& m : *o)
                if (holdsChildren(m.second)) pending.push_back(std::move(m.second));
        }
    };
    takeChildren(*this);
    while (!pending.empty()) {
        // Moved out before the pop because takeChildren pushes to the same list, and a reference
        // to its last element could dangle when it grows.
        FieldValue cur = std::move(pending.back());
        pending.pop_back();
        takeChildren(cur);
    }
    // Must come last: the elements left by now are scalars or emptied containers, so freeing them
    // goes no deeper.
    v = std::monostate{};
}

// Built on the first call, so registrars that run during static initialisation find it ready
// whatever the file order.
Registry& Registry::get() {
    static Registry r;
    return r;
}

TypeInfo& Registry::add(const std::string& name, std::type_index t) {
    // The same class again: start its entry afresh (its body fills it again).
    if (auto it = byType_.find(t); it != byType_.end() && it->second->name == name) {
        *it->second = TypeInfo{};
        // The entry is reused in place, so pointers to it in the maps stay valid.
        it->second->name = name;
        it->second->type = t;
        return *it->second;
    }
    owned_.push_back(std::make_unique<TypeInfo>());
    // The entry lives on the heap, so its address survives growth of owned_.
    TypeInfo* raw = owned_.back().get();
    raw->name = name;
    raw->type = t;
    // Overwrites, unlike the name maps: a class registered again under another name is found by
    // type as the newer entry.
    byType_[t] = raw;
    // Two classes under one name: the first keeps the name (scene files and
    // calls by name stay stable); the second is still found by its type.
    lookup_.emplace(name, raw);
    if (!byName_.emplace(name, raw).second) Log::warning("Component type \"" + name + "\" is registered twice");
    return *raw;
}

const TypeInfo* Registry::byName(const std::string& name) const {
    auto it = lookup_.find(name);
    return it == lookup_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::byType(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

// Sorted by name. A second class under a taken name is not listed.
std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : byName_) out.push_back(t);
    return out;
}

// A type's own fields come before those of its bases, which are searched depth first in the order
// added. A field therefore hides a base field of the same name, and a base that is not registered
// is skipped.
const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    for (auto& b : baseTypes)
        if (auto* bt = Registry::get().byType(b))
            if (auto* f = bt->field(n)) return f;
    return nullptr;
}

const OpInfo* TypeInfo::op(const std::string& n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    for (auto& b : baseTypes)
        if (auto* bt = Registry::get().byType(b))
            if (auto* o = bt->op(n)) return o;
    return nullptr;
}

// Compares entry addresses, not names, so `other` must come from the registry. Null gives false.
bool TypeInfo::isA(const TypeInfo* other) const {
    if (other == this) return true;
    for (auto& b : baseTypes)
        if (auto* bt = Registry::get().byType(b))
            if (bt->isA(other)) return true;
    return false;
}

// True means the operation was found and its function run. Operations added with TypeBuilder::op
// check the arguments themselves, and on a mismatch log it and skip the method.
bool invoke(Component& target, const std::string& op, const std::vector<Arg>& args) {
    const TypeInfo* t = target.type();
    const OpInfo* o = t ? t->op(op) : nullptr;
    if (!o) {
        Log::error("No operation \"" + op + "\" on " + (t ? t->name : std::string("an unregistered component")));
        return false;
    }
    o->call(target, args);
    return true;
}

bool invoke(const Binding& b) {
    Component* c = b.target.get();
    if (!c) {
        Log::error("Call of \"" + b.op + "\": its target is gone");
        return false;
    }
    return invoke(*c, b.op, b.args);
}

namespace detail {

void logBadArgs(const std::string& type, const std::string& op, const std::string& why) {
    Log::error("Call of " + type + "." + op + " refused: " + why);
}

// Booleans count as 1 and 0. `out` may hold a non-finite value after a failure, so use it only
// when this returns true.
bool readNumber(const FieldValue& v, double& out, LoadContext& ctx) {
    if (v.isNumber()) {
        out = v.asNumber();
        if (!std::isfinite(out)) {
            ctx.fail("number is not finite");
            return false;
        }
        return true;
    }
    if (v.isBool()) return out = v.asBool() ? 1 : 0, true;
    ctx.fail("expected a number");
    return false;
}

bool inRange(double d, double lo, double hi, LoadContext& ctx) {
    // NaN fails both comparisons and so is refused too.
    if (d >= lo && d <= hi) return true;
    std::ostringstream s;
    // The default six digits would show 1234567 as 1.23457e+06.
    s.precision(10);
    s << "number " << d << " is out of range (" << lo << " to " << hi << ")";
    ctx.fail(s.str());
    return false;
}

bool readFloat(const FieldValue& v, float& out, LoadContext& ctx) {
    double d;
    if (!readNumber(v, d, ctx)) return false;
    // 1e39 is a finite double but too large for a float, so it is refused before the cast.
    if (!inRange(d, lowestOf<float>(), highestOf<float>(), ctx)) return false;
    out = static_cast<float>(d);
    return true;
}

// Writes straight into `out`, so a bad third element leaves the first two changed. Vector codecs
// pass the address of x, which needs their components to be consecutive floats.
bool readFloats(const FieldValue& v, float* out, int n, LoadContext& ctx) {
    if (!v.isArray() || static_cast<int>(v.asArray().size()) != n) {
        ctx.fail("expected an array of " + std::to_string(n) + " numbers");
        return false;
    }
    for (int i = 0; i < n; ++i)
        if (!readFloat(v.asArray()[static_cast<std::size_t>(i)], out[i], ctx)) return false;
    return true;
}

Texture* texture(LoadContext& ctx, const std::string& name) { return ctx.engine().assets().texture(name); }
Sprite* sprite(LoadContext& ctx, const std::string& name) { return ctx.engine().assets().sprite(name); }
Material* material(LoadContext& ctx, const std::string& name) { return ctx.engine().assets().material(name); }
AudioClip* audioClip(LoadContext& ctx, const std::string& name) { return ctx.engine().assets().clip(name); }

Node* refTarget(const FieldValue& v, LoadContext& ctx, const char* expected, std::string& id, std::string& type) {
    if (!v.isString()) {
        ctx.fail(expected);
        return nullptr;
    }
    splitRef(v.asString(), id, type);
    Node* n = ctx.nodeById(id);
    if (!n) ctx.fail("unknown object id \"" + id + "\"");
    return n;
}

// Splits at the first colon: "door:Lever" gives "door" and "Lever", "a:b:c" gives "a" and "b:c".
// Without a colon the type is cleared, which findComponentOn takes as "no type named".
bool splitRef(const std::string& s, std::string& id, std::string& type) {
    std::size_t colon = s.find(':');
    if (colon == std::string::npos) {
        id = s;
        type.clear();
    } else {
        id = s.substr(0, colon);
        type = s.substr(colon + 1);
    }
    return !id.empty();
}

// A named type also matches components derived from it, and the first match on the node wins. The
// caller still casts the result, since the named type need not be the one the field holds.
Component* findComponentOn(Node* n, const std::string& typeName, std::type_index want,
                           const std::function<Component*(Node*)>& firstOfT) {
    (void)want;
    if (typeName.empty()) return firstOfT(n);
    const TypeInfo* t = Registry::get().byName(typeName);
    if (!t) return nullptr;
    for (Component* c : n->components())
        if (c->type() && c->type()->isA(t)) return c;
    return nullptr;
}

}  // namespace detail

bool FieldCodec<Color>::read(const FieldValue& v, Color& out, LoadContext& ctx) {
    if (!v.isArray() || (v.asArray().size() != 3 && v.asArray().size() != 4)) {
        ctx.fail("expected a colour [r, g, b] or [r, g, b, a]");
        return false;
    }
    // Alpha defaults to 1, so [1, 0, 0] reads as (1, 0, 0, 1). Filling a local array keeps `out`
    // unchanged on failure.
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < v.asArray().size(); ++i)
        if (!detail::readFloat(v.asArray()[i], c[i], ctx)) return false;
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

bool FieldCodec<Color32>::read(const FieldValue& v, Color32& out, LoadContext& ctx) {
    if (!v.isArray() || (v.asArray().size() != 3 && v.asArray().size() != 4)) {
        ctx.fail("expected a colour [r, g, b, a] on the 0..255 scale");
        return false;
    }
    int c[4] = {255, 255, 255, 255};
    for (std::size_t i = 0; i < v.asArray().size(); ++i) {
        double d;
        if (!detail::readNumber(v.asArray()[i], d, ctx)) return false;
        if (d < 0 || d > 255) {
            ctx.fail("colour channel out of 0..255");
            return false;
        }
        // Drops the fraction, so 127.9 becomes 127. The check above ensures the later narrowing to
        // 8 bits loses nothing.
        c[i] = static_cast<int>(d);
    }
    out = {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]), static_cast<std::uint8_t>(c[2]),
           static_cast<std::uint8_t>(c[3])};
    return true;
}

// Keeps the kind of the written value. Fitting it to a parameter type waits until the call.
bool FieldCodec<Arg>::read(const FieldValue& v, Arg& out, LoadContext& ctx) {
    if (v.isNull()) return out = std::monostate{}, true;
    if (v.isBool()) return out = v.asBool(), true;
    if (v.isNumber()) return out = v.asNumber(), true;
    if (v.isString()) {
        const std::string& s = v.asString();
        // "@id" names an object; "@@..." is a literal string starting with "@".
        if (s.size() > 1 && s[0] == '@' && s[1] != '@') {
            Node* n = ctx.nodeById(s.substr(1));
            if (!n) {
                ctx.fail("unknown object id \"" + s.substr(1) + "\"");
                return false;
            }
            out = Ref<Node>(n);
            return true;
        }
        // "@@home" becomes "@home"; a lone "@" is kept as it is.
        out = (s.size() > 1 && s[0] == '@') ? s.substr(1) : s;
        return true;
    }
    ctx.fail("an argument must be a number, a string, true/false, null or \"@objectId\"");
    return false;
}

void FieldCodec<Arg>::remap(Arg& a, const RefRemap& m) {
    if (auto* r = std::get_if<Ref<Node>>(&a))
        if (r->get()) *r = Ref<Node>(m.map(r->get()));
}

bool FieldCodec<Binding>::read(const FieldValue& v, Binding& out, LoadContext& ctx) {
    if (!v.isObject()) {
        ctx.fail("a binding is {\"target\": \"id:Type\", \"call\": \"Operation\", \"args\": [...]}");
        return false;
    }
    const FieldValue* target = v.member("target");
    const FieldValue* call = v.member("call");
    if (!target || !call || !call->isString()) {
        ctx.fail("a binding needs \"target\" and \"call\"");
        return false;
    }
    Binding b;
    if (!FieldCodec<Ref<Component>>::read(*target, b.target, ctx)) return false;
    // The reference codec accepts null as an empty reference, so that case has to be refused here.
    if (!b.target) {
        ctx.fail("a binding's \"target\" must name a component (\"id\" or \"id:Type\"), not null");
        return false;
    }
    b.op = call->asString();
    const TypeInfo* t = b.target->type();
    const OpInfo* o = t ? t->op(b.op) : nullptr;
    if (!o) {
        ctx.fail("no operation \"" + b.op + "\" on " + (t ? t->name : std::string("that component")));
        return false;
    }
    if (const FieldValue* args = v.member("args"))
        if (!FieldCodec<std::vector<Arg>>::read(*args, b.args, ctx)) return false;
    // Omitted "args" count as none, so they suit only an operation with arity 0. Only the count is
    // checked here, not the argument types.
    if (static_cast<int>(b.args.size()) != o->arity) {
        ctx.fail("\"" + b.op + "\" takes " + std::to_string(o->arity) + " argument(s)");
        return false;
    }
    out = std::move(b);
    return true;
}

// Both the target and any object arguments must be mapped, or a copied binding would still act on
// the original objects.
void FieldCodec<Binding>::remap(Binding& b, const RefRemap& m) {
    if (b.target) b.target = Ref<Component>(m.map(b.target.get()));
    for (auto& a : b.args) FieldCodec<Arg>::remap(a, m);
}

}  // namespace eng
