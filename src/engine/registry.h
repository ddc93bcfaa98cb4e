#pragma once
// The component registry: every component class registers its name, the
// fields that scene files set and the operations that buttons, delayed calls
// and animation or path events call by name.
//
//   // in Foo.cpp
//   REGISTER_COMPONENT(Foo) {
//       t.field("speed", &Foo::speed);
//       t.field("target", &Foo::target);          // Ref<Node>, Ref<Camera>, ...
//       t.op("Open", &Foo::Open);                 // callable by name
//       t.op("SetLevel", &Foo::SetLevel);          // with arguments
//   }
//
// Field values come from scene files as FieldValue trees; FieldCodec<T>
// converts them, resolving object ids through the LoadContext.

#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace eng {

class Texture;
class Sprite;
class Material;
class AudioClip;

// A parsed field value (the scene file loader turns JSON into these). Trees
// are freed without recursion, so that a deep one cannot exhaust the stack.
struct FieldMember;
struct FieldValue {
    using Array = std::vector<FieldValue>;
    using Object = std::vector<FieldMember>;  // in file order; keys unique
    std::variant<std::monostate, bool, double, std::string, Array, Object> v;

    FieldValue() = default;
    explicit FieldValue(bool b);
    explicit FieldValue(double d);
    explicit FieldValue(std::string s);
    explicit FieldValue(const char* s);
    explicit FieldValue(Array a);
    explicit FieldValue(Object o);
    FieldValue(const FieldValue&);
    FieldValue(FieldValue&&) noexcept;
    FieldValue& operator=(const FieldValue&);
    FieldValue& operator=(FieldValue&&) noexcept;
    ~FieldValue();

    bool isNull() const { return v.index() == 0; }
    bool isBool() const { return v.index() == 1; }
    bool isNumber() const { return v.index() == 2; }
    bool isString() const { return v.index() == 3; }
    bool isArray() const { return v.index() == 4; }
    bool isObject() const { return v.index() == 5; }
    bool asBool() const { return std::get<bool>(v); }
    double asNumber() const { return std::get<double>(v); }
    const std::string& asString() const { return std::get<std::string>(v); }
    const Array& asArray() const { return std::get<Array>(v); }
    const Object& asObject() const { return std::get<Object>(v); }
    Array& asArray() { return std::get<Array>(v); }
    Object& asObject() { return std::get<Object>(v); }
    const FieldValue* member(const std::string& key) const;

private:
    void dispose() noexcept;
};
struct FieldMember {
    std::string first;
    FieldValue second;
};

// Defined here, where both types are complete.
inline FieldValue::FieldValue(bool b) : v(b) {}
inline FieldValue::FieldValue(double d) : v(d) {}
inline FieldValue::FieldValue(std::string s) : v(std::move(s)) {}
inline FieldValue::FieldValue(const char* s) : v(std::string(s)) {}
inline FieldValue::FieldValue(Array a) : v(std::move(a)) {}
inline FieldValue::FieldValue(Object o) : v(std::move(o)) {}
inline FieldValue::FieldValue(const FieldValue&) = default;
inline FieldValue::FieldValue(FieldValue&&) noexcept = default;
inline FieldValue& FieldValue::operator=(const FieldValue&) = default;
inline FieldValue& FieldValue::operator=(FieldValue&& o) noexcept {
    if (this != &o) {
        if (v.index() >= 4) dispose();
        v = std::move(o.v);
    }
    return *this;
}
inline FieldValue::~FieldValue() {
    if (v.index() >= 4) dispose();
}

// What codecs need while a scene is loaded: ids to objects, assets, errors.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    virtual Node* nodeById(const std::string& id) = 0;
    virtual Engine& engine() = 0;
    // Records why the value at the current place is wrong; the load then fails.
    virtual void fail(const std::string& reason) = 0;
};

// An argument of an operation called by name.
using Arg = std::variant<std::monostate, bool, double, std::string, Ref<Node>>;

// A button binding or event target: call `op` on `target` with `args`.
struct Binding {
    Ref<Component> target;
    std::string op;
    std::vector<Arg> args;
};
// Calls a binding through the registry; logs an error when the target is gone
// or the operation is unknown. Returns whether the call was made.
bool invoke(const Binding& b);
bool invoke(Component& target, const std::string& op, const std::vector<Arg>& args = {});

// Maps references into a copied subtree onto the copies.
class RefRemap {
public:
    virtual ~RefRemap() = default;
    virtual Node* map(Node* n) const = 0;
    virtual Component* map(Component* c) const = 0;
};

struct FieldInfo {
    std::string name;
    std::function<bool(Component&, const FieldValue&, LoadContext&)> set;
    std::function<void(Component&, const RefRemap&)> remap;
};

struct OpInfo {
    std::string name;
    int arity = 0;
    std::function<void(Component&, const std::vector<Arg>&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    std::uint32_t caps = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;  // null when not copyable
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<std::type_index> baseTypes;  // registered base classes whose fields and ops apply
    const FieldInfo* field(const std::string& n) const;
    const OpInfo* op(const std::string& n) const;
    bool isA(const TypeInfo* other) const;
};

class Registry {
public:
    static Registry& get();
    TypeInfo& add(const std::string& name, std::type_index t);
    const TypeInfo* byName(const std::string& name) const;
    const TypeInfo* byType(std::type_index t) const;
    std::vector<const TypeInfo*> all() const;

private:
    std::vector<std::unique_ptr<TypeInfo>> owned_;  // never freed: byType_ and field tables point in
    std::map<std::string, TypeInfo*> byName_;  // sorted, for all()
    std::unordered_map<std::string, TypeInfo*> lookup_;  // the same, for byName
    std::map<std::type_index, TypeInfo*> byType_;
};

// ---- field codecs ----
template <class T, class = void>
struct FieldCodec;  // specialise for new field types: read(), remap()

namespace detail {
bool readNumber(const FieldValue& v, double& out, LoadContext& ctx);
bool readFloats(const FieldValue& v, float* out, int n, LoadContext& ctx);
// The closed range of doubles that convert to arithmetic type T without
// undefined behaviour (2^63 itself does not fit an int64).
template <class T>
constexpr double lowestOf() {
    return static_cast<double>(std::numeric_limits<T>::lowest());
}
template <class T>
double highestOf() {
    double hi = static_cast<double>(std::numeric_limits<T>::max());
    if constexpr (std::is_integral_v<T>)
        if (std::numeric_limits<T>::digits > std::numeric_limits<double>::digits) hi = std::nextafter(hi, 0.0);
    return hi;
}
template <class T>
bool fits(double d) {
    return d >= lowestOf<T>() && d <= highestOf<T>();
}
// Fails with the range in the reason when `d` is outside [lo, hi].
bool inRange(double d, double lo, double hi, LoadContext& ctx);
// A number that fits a float (finite, within its largest magnitude).
bool readFloat(const FieldValue& v, float& out, LoadContext& ctx);
Texture* texture(LoadContext& ctx, const std::string& name);
Sprite* sprite(LoadContext& ctx, const std::string& name);
Material* material(LoadContext& ctx, const std::string& name);
AudioClip* audioClip(LoadContext& ctx, const std::string& name);
// "id" or "id:Type" -> object and optional component type name.
bool splitRef(const std::string& s, std::string& id, std::string& type);
// The object a non-null reference value names, its id and type part filled;
// null with the reason given to `ctx` (`expected` says what the value should be).
Node* refTarget(const FieldValue& v, LoadContext& ctx, const char* expected, std::string& id, std::string& type);
Component* findComponentOn(Node* n, const std::string& typeName, std::type_index want,
                           const std::function<Component*(Node*)>& firstOfT);
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static bool read(const FieldValue& v, bool& out, LoadContext& ctx) {
        if (v.isBool()) return out = v.asBool(), true;
        if (v.isNumber()) return out = v.asNumber() != 0, true;
        ctx.fail("expected true or false");
        return false;
    }
    static void remap(bool&, const RefRemap&) {}
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static bool read(const FieldValue& v, T& out, LoadContext& ctx) {
        double d;
        if (!detail::readNumber(v, d, ctx)) return false;
        // Out of the type's range the conversion itself is undefined.
        if (!detail::inRange(d, detail::lowestOf<T>(), detail::highestOf<T>(), ctx))
            return false;
        out = static_cast<T>(d);
        return true;
    }
    static void remap(T&, const RefRemap&) {}
};

// Enums are written as their numbers; a number beyond the enum's own type is refused.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static bool read(const FieldValue& v, T& out, LoadContext& ctx) {
        using U = std::underlying_type_t<T>;
        double d;
        if (!detail::readNumber(v, d, ctx)) return false;
        if (!detail::inRange(d, detail::lowestOf<U>(), detail::highestOf<U>(), ctx))
            return false;
        if (d != std::trunc(d)) {
            ctx.fail("expected a whole number");
            return false;
        }
        out = static_cast<T>(static_cast<U>(d));
        return true;
    }
    static void remap(T&, const RefRemap&) {}
};

template <>
struct FieldCodec<std::string> {
    static bool read(const FieldValue& v, std::string& out, LoadContext& ctx) {
        if (v.isString()) return out = v.asString(), true;
        ctx.fail("expected a string");
        return false;
    }
    static void remap(std::string&, const RefRemap&) {}
};

template <>
struct FieldCodec<Vec2> {
    static bool read(const FieldValue& v, Vec2& out, LoadContext& ctx) { return detail::readFloats(v, &out.x, 2, ctx); }
    static void remap(Vec2&, const RefRemap&) {}
};
template <>
struct FieldCodec<Vec3> {
    static bool read(const FieldValue& v, Vec3& out, LoadContext& ctx) { return detail::readFloats(v, &out.x, 3, ctx); }
    static void remap(Vec3&, const RefRemap&) {}
};
template <>
struct FieldCodec<Quat> {  // written as Euler degrees
    static bool read(const FieldValue& v, Quat& out, LoadContext& ctx) {
        Vec3 e;
        if (!detail::readFloats(v, &e.x, 3, ctx)) return false;
        out = Quat::euler(e);
        return true;
    }
    static void remap(Quat&, const RefRemap&) {}
};
template <>
struct FieldCodec<Color> {  // [r, g, b] or [r, g, b, a], 0..1
    static bool read(const FieldValue& v, Color& out, LoadContext& ctx);
    static void remap(Color&, const RefRemap&) {}
};
template <>
struct FieldCodec<Color32> {  // [r, g, b, a], 0..255
    static bool read(const FieldValue& v, Color32& out, LoadContext& ctx);
    static void remap(Color32&, const RefRemap&) {}
};

template <>
struct FieldCodec<Ref<Node>> {
    static bool read(const FieldValue& v, Ref<Node>& out, LoadContext& ctx) {
        if (v.isNull()) return out.reset(), true;
        std::string id, type;
        Node* n = detail::refTarget(v, ctx, "expected an object id", id, type);
        if (!n) return false;
        out = Ref<Node>(n);
        return true;
    }
    static void remap(Ref<Node>& r, const RefRemap& m) {
        if (r) r = Ref<Node>(m.map(r.get()));
    }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool read(const FieldValue& v, Ref<T>& out, LoadContext& ctx) {
        if (v.isNull()) return out.reset(), true;
        std::string id, type;
        Node* n = detail::refTarget(v, ctx, "expected a reference \"id\" or \"id:Type\"", id, type);
        if (!n) return false;
        Component* c = detail::findComponentOn(n, type, std::type_index(typeid(T)),
                                               [](Node* x) -> Component* { return x->get<T>(); });
        T* t = dynamic_cast<T*>(c);
        if (!t) {
            ctx.fail("object \"" + id + "\" has no component of the wanted type" + (type.empty() ? "" : " " + type));
            return false;
        }
        out = Ref<T>(t);
        return true;
    }
    static void remap(Ref<T>& r, const RefRemap& m) {
        if (r) r = Ref<T>(dynamic_cast<T*>(m.map(static_cast<Component*>(r.get()))));
    }
};

// Assets by name: textures, sprites, materials, clips.
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_same_v<T, Texture> || std::is_same_v<T, Sprite> ||
                                       std::is_same_v<T, Material> || std::is_same_v<T, AudioClip>>> {
    static bool read(const FieldValue& v, T*& out, LoadContext& ctx) {
        if (v.isNull()) return out = nullptr, true;
        if (!v.isString()) {
            ctx.fail("expected an asset name");
            return false;
        }
        if constexpr (std::is_same_v<T, Texture>) out = detail::texture(ctx, v.asString());
        if constexpr (std::is_same_v<T, Sprite>) out = detail::sprite(ctx, v.asString());
        if constexpr (std::is_same_v<T, Material>) out = detail::material(ctx, v.asString());
        if constexpr (std::is_same_v<T, AudioClip>) out = detail::audioClip(ctx, v.asString());
        return true;
    }
    static void remap(T*&, const RefRemap&) {}
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool read(const FieldValue& v, std::vector<T>& out, LoadContext& ctx) {
        if (!v.isArray()) {
            ctx.fail("expected an array");
            return false;
        }
        std::vector<T> tmp;
        tmp.reserve(v.asArray().size());
        for (auto& e : v.asArray()) {
            T item{};
            if (!FieldCodec<T>::read(e, item, ctx)) return false;
            tmp.push_back(std::move(item));
        }
        out = std::move(tmp);
        return true;
    }
    static void remap(std::vector<T>& vec, const RefRemap& m) {
        for (auto& e : vec) FieldCodec<T>::remap(e, m);
    }
};

template <class T, std::size_t N>
struct FieldCodec<std::array<T, N>> {
    static bool read(const FieldValue& v, std::array<T, N>& out, LoadContext& ctx) {
        if (!v.isArray() || v.asArray().size() != N) {
            ctx.fail("expected an array of " + std::to_string(N));
            return false;
        }
        for (std::size_t i = 0; i < N; ++i)
            if (!FieldCodec<T>::read(v.asArray()[i], out[i], ctx)) return false;
        return true;
    }
    static void remap(std::array<T, N>& a, const RefRemap& m) {
        for (auto& e : a) FieldCodec<T>::remap(e, m);
    }
};

template <>
struct FieldCodec<Arg> {
    static bool read(const FieldValue& v, Arg& out, LoadContext& ctx);
    static void remap(Arg& a, const RefRemap& m);
};

// {"target": "id:Type", "call": "Op", "args": [...]}; an "@id" string argument is an object.
template <>
struct FieldCodec<Binding> {
    static bool read(const FieldValue& v, Binding& out, LoadContext& ctx);
    static void remap(Binding& b, const RefRemap& m);
};

// ---- argument conversion for operations ----
namespace detail {
template <class P>
bool argAs(const Arg& a, P& out) {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, bool>) {
        if (auto* b = std::get_if<bool>(&a)) return out = *b, true;
        if (auto* d = std::get_if<double>(&a)) return out = *d != 0, true;
        return false;
    } else if constexpr (std::is_arithmetic_v<D>) {
        if (auto* d = std::get_if<double>(&a)) return fits<D>(*d) ? (out = static_cast<D>(*d), true) : false;
        if (auto* b = std::get_if<bool>(&a)) return out = static_cast<D>(*b), true;
        return false;
    } else if constexpr (std::is_enum_v<D>) {
        using U = std::underlying_type_t<D>;
        if (auto* d = std::get_if<double>(&a)) return fits<U>(*d) ? (out = static_cast<D>(static_cast<U>(*d)), true) : false;
        return false;
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::get_if<std::string>(&a)) return out = *s, true;
        return false;
    } else if constexpr (std::is_same_v<D, Ref<Node>>) {
        if (auto* r = std::get_if<Ref<Node>>(&a)) return out = *r, true;
        if (std::holds_alternative<std::monostate>(a)) return out = Ref<Node>(), true;
        return false;
    } else if constexpr (std::is_same_v<D, Node*>) {
        if (auto* r = std::get_if<Ref<Node>>(&a)) return out = r->get(), true;
        if (std::holds_alternative<std::monostate>(a)) return out = nullptr, true;
        return false;
    } else {
        static_assert(sizeof(D) == 0, "unsupported operation argument type");
    }
}
void logBadArgs(const std::string& type, const std::string& op, const std::string& why);
}  // namespace detail

template <class T>
struct TypeBuilder {
    TypeInfo& info;

    template <class M>
    TypeBuilder& field(const char* name, M T::*member) {
        info.fields.push_back(FieldInfo{
            name,
            [member](Component& c, const FieldValue& v, LoadContext& ctx) {
                return FieldCodec<M>::read(v, static_cast<T&>(c).*member, ctx);
            },
            [member](Component& c, const RefRemap& m) { FieldCodec<M>::remap(static_cast<T&>(c).*member, m); }});
        return *this;
    }

    // A number or enum field with its own range: values outside [lo, hi]
    // are refused when the scene is loaded.
    template <class M>
    TypeBuilder& field(const char* name, M T::*member, double lo, double hi) {
        static_assert(std::is_arithmetic_v<M> || std::is_enum_v<M>, "a range applies to numbers and enums");
        info.fields.push_back(FieldInfo{
            name,
            [member, lo, hi](Component& c, const FieldValue& v, LoadContext& ctx) {
                M x{};
                if (!FieldCodec<M>::read(v, x, ctx)) return false;
                double d;
                if constexpr (std::is_enum_v<M>)
                    d = static_cast<double>(static_cast<std::underlying_type_t<M>>(x));
                else
                    d = static_cast<double>(x);
                if (!detail::inRange(d, lo, hi, ctx)) return false;
                static_cast<T&>(c).*member = x;
                return true;
            },
            {}});
        return *this;
    }

    // A field with its own reader (private state, derived values).
    TypeBuilder& property(const char* name, std::function<bool(T&, const FieldValue&, LoadContext&)> read) {
        info.fields.push_back(FieldInfo{name,
                                        [read](Component& c, const FieldValue& v, LoadContext& ctx) {
                                            return read(static_cast<T&>(c), v, ctx);
                                        },
                                        {}});
        return *this;
    }

    // An operation given as a function of the component and the arguments.
    TypeBuilder& opFn(const char* name, int arity, std::function<void(T&, const std::vector<Arg>&)> fn) {
        info.ops.push_back(OpInfo{name, arity, [fn](Component& c, const std::vector<Arg>& a) { fn(static_cast<T&>(c), a); }});
        return *this;
    }

    template <class R, class... A>
    TypeBuilder& op(const char* name, R (T::*fn)(A...)) {
        std::string opName = name;
        std::string typeName = info.name;
        info.ops.push_back(OpInfo{
            name, static_cast<int>(sizeof...(A)),
            [fn, opName, typeName](Component& c, const std::vector<Arg>& args) {
                if (args.size() != sizeof...(A)) {
                    detail::logBadArgs(typeName, opName,
                                       "takes " + std::to_string(sizeof...(A)) + " argument(s), got " +
                                           std::to_string(args.size()));
                    return;
                }
                callWith(static_cast<T&>(c), fn, args, std::index_sequence_for<A...>{}, typeName, opName);
            }});
        return *this;
    }

    // Fields and operations of a registered base class apply to T too.
    template <class B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        info.baseTypes.push_back(std::type_index(typeid(B)));
        return *this;
    }

private:
    template <class R, class... A, std::size_t... I>
    static void callWith(T& obj, R (T::*fn)(A...), const std::vector<Arg>& args, std::index_sequence<I...>,
                         const std::string& typeName, const std::string& opName) {
        std::tuple<std::decay_t<A>...> vals;
        bool ok = (detail::argAs(args[I], std::get<I>(vals)) && ...);
        if (!ok) {
            detail::logBadArgs(typeName, opName, "argument of the wrong type");
            return;
        }
        (obj.*fn)(std::get<I>(vals)...);
    }
};

template <class T>
TypeInfo& registerType(const char* name) {
    TypeInfo& info = Registry::get().add(name, std::type_index(typeid(T)));
    info.caps = capsOf<T>();
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        info.create = [] { return std::unique_ptr<Component>(makeComponent<T>()); };
    if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>)
        info.clone = [](const Component& c) { return std::unique_ptr<Component>(makeComponent<T>(static_cast<const T&>(c))); };
    return info;
}

// Registration runs at static-initialisation time; order between files is
// unspecified, so base classes are looked up by type when a field or an
// operation is queried, not when registered.
struct Registrar {
    Registrar(void (*fn)()) { fn(); }
};

}  // namespace eng

#define BUSGAME_CAT2(a, b) a##b
#define BUSGAME_CAT(a, b) BUSGAME_CAT2(a, b)

// Registers component class `T` under its own name. The body that follows
// fills the TypeBuilder `t`.
#define REGISTER_COMPONENT(T) REGISTER_COMPONENT_AS(T, #T)
#define REGISTER_COMPONENT_AS(T, NAME)                                                     \
    static void BUSGAME_CAT(busgameRegisterBody_, __LINE__)(::eng::TypeBuilder<T> & t);   \
    static ::eng::Registrar BUSGAME_CAT(busgameRegistrar_, __LINE__)([] {                 \
        ::eng::TypeBuilder<T> b{::eng::registerType<T>(NAME)};                            \
        BUSGAME_CAT(busgameRegisterBody_, __LINE__)(b);                                   \
    });                                                                                    \
    static void BUSGAME_CAT(busgameRegisterBody_, __LINE__)([[maybe_unused]] ::eng::TypeBuilder<T> & t)
