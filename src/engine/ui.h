#pragma once
// UI elements as components: canvas, rectangles, texts (with a vertex stream
// for mesh effects), images, buttons, sliders, toggles, scroll views with drag
// events, groups with alpha. Headless drivers "press" elements through the
// operations below; the window client draws them.

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/registry.h"
#include "engine/render.h"

namespace eng {

class Canvas : public Component {
public:
    int sortOrder = 0;
    // Lays out children again (a no-op headless; kept for the callers that ask).
    void forceLayout() {}
};

class UiRect : public Component {
public:
    Vec2 anchoredPosition{};
    Vec2 size{100, 100};
};

// One vertex of a text's mesh.
struct UiVertex {
    Vec3 position;
    Color32 color;
};

// Access to a text's vertex stream for mesh effects.
class MeshBuilder {
public:
    explicit MeshBuilder(std::vector<UiVertex>& v) : v_(v) {}
    int vertexCount() const { return static_cast<int>(v_.size()); }
    // Positions of all vertices, in triangle order (six per character).
    std::vector<UiVertex>& stream() { return v_; }
    UiVertex vertex(int i) const { return v_[static_cast<std::size_t>(i)]; }
    void setVertex(int i, const UiVertex& vx) { v_[static_cast<std::size_t>(i)] = vx; }

private:
    std::vector<UiVertex>& v_;
};

// A component on a text's object that rewrites its mesh whenever it is rebuilt.
class MeshEffect : public Component {
public:
    static constexpr std::uint32_t kEngineRole = Component::kMeshEffect;
    virtual void ModifyMesh(MeshBuilder& mesh) = 0;
};

class UiText : public Component {
public:
    Color color = Color{0, 0, 0, 1};
    int fontSize = 14;

    const std::string& text() const { return text_; }
    void setText(std::string t) {
        if (t != text_) {
            text_ = std::move(t);
            meshDirty_ = true;
        }
    }
    // The mesh after mesh effects: six vertices per character, laid out on
    // one line per text line, each glyph fontSize wide and high. Rebuilt when
    // the text, colour or size changed, when the set of enabled effects on the
    // object changed, or after markMeshDirty() (an effect's own settings).
    // Valid until the next call; do not keep.
    const std::vector<UiVertex>& mesh();
    void markMeshDirty() { meshDirty_ = true; }

private:
    friend void registerUiText();
    std::string text_;
    std::vector<UiVertex> mesh_;
    bool meshDirty_ = true;
    Color builtColor_{};
    int builtFontSize_ = 0;
    std::vector<MeshEffect*> builtEffects_;
};

class UiImage : public Component {
public:
    Sprite* sprite = nullptr;
    Color color = Color::white();
    float fillAmount = 1;
    Material* material = nullptr;
    // Sizes the object's rectangle to the sprite's natural size.
    void setNativeSize();
};

class UiButton : public Component {
public:
    bool interactable = true;
    std::vector<Binding> onClick;                 // from the scene
    std::vector<std::function<void()>> listeners;  // from code
    // A click as the player makes it: ignored when not interactable or not active.
    bool click();
};

class UiSlider : public Component {
public:
    float minValue = 0, maxValue = 1;
    float value() const { return value_; }
    // Keeps the value within the range (a reversed range is read lower bound
    // first; a value that is not a number reads as the minimum).
    void setValue(float v);

private:
    friend void registerUiSlider();
    float value_ = 0;
};

class UiToggle : public Component {
public:
    bool isOn = false;
    std::vector<Binding> onChange;
    void set(bool on);
};

// Receives drag events of the scroll view on the same object.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag() = 0;
    virtual void OnDrag() = 0;
    virtual void OnEndDrag() = 0;
};

// Receives pointer presses on the UI element of its object.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown() = 0;
    virtual void onPointerUp() = 0;
};
// Presses / releases the UI element `n`: tells every PointerHandler on it.
void pointerDownOn(Node& n);
void pointerUpOn(Node& n);

class UiScrollView : public Component {
public:
    Ref<UiRect> content;
    bool horizontal = true;
    bool vertical = false;
    Vec2 velocity{};
    Vec2 normalizedPosition{0, 1};
    // A drag as the player makes it: begin, moves of the content, end; each
    // step tells the DragHandlers on this object.
    void beginDrag();
    void dragBy(Vec2 delta);
    void endDrag();
};

class UiGroup : public Component {
public:
    float alpha = 1;
};

}  // namespace eng
