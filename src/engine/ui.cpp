/*
 * Builds text meshes and carries out the actions a player can make on UI elements. UiText::mesh()
 * serves a cached vertex list until something it was built from changes, then lays out the glyphs
 * and passes them through the enabled effects. The actions follow one path: open a UiCallScope,
 * report to its tap if there is one, change the element's state, then call bindings or handlers.
 * Calls that are turned away, such as a click on a disabled button, return before the report.
 */
#include "engine/ui.h"

#include "engine/event_tap.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"

namespace eng {

const std::vector<UiVertex>& UiText::mesh() {
    // Effects are components: they come, go and switch without telling the
    // text, so the enabled ones are compared with those of the last build
    // (capability bits, no dynamic_cast: the window client asks every frame).
    bool sameEffects = true;
    // `k` counts the enabled effects met so far and is compared by position, so a changed order
    // also forces a rebuild.
    std::size_t k = 0;
    node().eachComponent([&](Component* c) {
        if (!(c->caps() & Component::kMeshEffect) || !c->activeAndEnabled()) return;
        if (k >= builtEffects_.size() || builtEffects_[k] != c) sameEffects = false;
        ++k;
    });
    // Catches effects lost from the end: built with {A, B} and now only {A}, the loop finds no
    // mismatch, but k is 1 against 2.
    if (k != builtEffects_.size()) sameEffects = false;
    if (!meshDirty_ && sameEffects && color == builtColor_ && fontSize == builtFontSize_) return mesh_;
    builtColor_ = color;
    builtFontSize_ = fontSize;
    builtEffects_.clear();
    node().eachComponent([&](Component* c) {
        if ((c->caps() & Component::kMeshEffect) && c->activeAndEnabled()) builtEffects_.push_back(static_cast<MeshEffect*>(c));
    });
    mesh_.clear();
    // Clamped first, because converting an out-of-range float to a byte is undefined. The fraction
    // is cut off: 0.5 becomes 127.
    Color32 c{static_cast<std::uint8_t>(clamp01(color.r) * 255), static_cast<std::uint8_t>(clamp01(color.g) * 255),
              static_cast<std::uint8_t>(clamp01(color.b) * 255), static_cast<std::uint8_t>(clamp01(color.a) * 255)};
    float w = static_cast<float>(fontSize);
    // The pen starts at the top left and y falls with each line. At size 14 the first glyph covers
    // x 0 to 14 and y 0 to -14.
    float x = 0, y = 0;
    for (char ch : text_) {
        if (ch == '\n') {
            x = 0;
            y -= w;
            continue;
        }
        // A space moves the pen but adds no vertices, so "a b" yields 12.
        if (ch != ' ') {
            Vec3 bl{x, y - w, 0}, br{x + w, y - w, 0}, tl{x, y, 0}, tr{x + w, y, 0};
            for (Vec3 p : {tl, tr, br, br, bl, tl}) mesh_.push_back({p, c});
        }
        x += w;
    }
    MeshBuilder mb(mesh_);
    std::vector<MeshEffect*> effects = builtEffects_;  // an effect may add or remove components
    for (MeshEffect* fx : effects) fx->ModifyMesh(mb);
    // Cleared after the effects have run, so a markMeshDirty() made inside ModifyMesh does not
    // cause another rebuild.
    meshDirty_ = false;
    return mesh_;
}

void UiImage::setNativeSize() {
    if (!sprite) return;
    if (auto* r = node().get<UiRect>()) r->size = sprite->size;
}

bool UiButton::click() {
    UiCallScope scope;
    if (!interactable || !activeAndEnabled()) return false;
    if (scope.tap()) scope.tap()->ui("click", node(), {});
    // Both lists are copied before anything runs, so a callback may add or remove entries; such
    // changes count from the next click. Scene bindings run before code listeners.
    auto listenersCopy = listeners;
    auto bindings = onClick;
    for (auto& b : bindings) invoke(b);
    for (auto& f : listenersCopy) f();
    return true;
}

void UiSlider::setValue(float v) {
    UiCallScope scope;
    // The tap gets the requested value, before it is limited to the range.
    if (scope.tap()) scope.tap()->ui("slider", node(), {v, 0});
    // With minValue 10 and maxValue 0, lo is 0 and hi is 10, so a request for 12 stores 10.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value_ = v != v ? lo : std::clamp(v, lo, hi);  // std::clamp needs lo <= hi
}

void UiToggle::set(bool on) {
    UiCallScope scope;
    if (isOn == on) return;
    if (scope.tap()) scope.tap()->ui("toggle", node(), {on ? 1.0f : 0.0f, 0});
    // Set before the bindings run, so they read the new state, and a binding that sets the same
    // state again returns at the check above instead of recursing.
    isOn = on;
    auto events = onChange;
    for (auto& b : events) invoke(b);
}

void pointerDownOn(Node& n) {
    UiCallScope scope;
    if (scope.tap()) scope.tap()->ui("down", n, {});
    for (Component* c : n.components())
        if (auto* h = dynamic_cast<PointerHandler*>(c))
            if (c->activeAndEnabled()) h->onPointerDown();
}

void pointerUpOn(Node& n) {
    UiCallScope scope;
    if (scope.tap()) scope.tap()->ui("up", n, {});
    for (Component* c : n.components())
        if (auto* h = dynamic_cast<PointerHandler*>(c))
            if (c->activeAndEnabled()) h->onPointerUp();
}

namespace {
// Handlers are found by a cross cast, as DragHandler is not itself a Component. Each is tested
// just before its call, so one disabled by an earlier handler is skipped.
template <class F>
void eachDragHandler(Node& n, F f) {
    for (Component* c : n.components())
        if (auto* h = dynamic_cast<DragHandler*>(c))
            if (c->activeAndEnabled()) f(*h);
}
}  // namespace

void UiScrollView::beginDrag() {
    UiCallScope scope;
    if (scope.tap()) scope.tap()->ui("drag-begin", node(), {});
    eachDragHandler(node(), [](DragHandler& h) { h.OnBeginDrag(); });
}

void UiScrollView::dragBy(Vec2 delta) {
    UiCallScope scope;
    if (scope.tap()) scope.tap()->ui("drag", node(), delta);
    if (UiRect* c = content.get()) {
        // A locked axis contributes 0, though the tap has received the full delta. The content
        // moves before OnDrag, so handlers see its new position.
        Vec2 d{horizontal ? delta.x : 0, vertical ? delta.y : 0};
        c->anchoredPosition = c->anchoredPosition + d;
    }
    eachDragHandler(node(), [](DragHandler& h) { h.OnDrag(); });
}

void UiScrollView::endDrag() {
    UiCallScope scope;
    if (scope.tap()) scope.tap()->ui("drag-end", node(), {});
    eachDragHandler(node(), [](DragHandler& h) { h.OnEndDrag(); });
}

}  // namespace eng
