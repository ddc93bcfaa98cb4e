// Registration of the engine's own components, so scene files can use them.
#include "engine/audio.h"
#include "engine/physics.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace eng {

// These two fields are shared by the collider shapes below, which name Collider as their base
// instead of listing them again. A field meant for all shapes belongs here.
REGISTER_COMPONENT(Collider) {
    t.field("isTrigger", &Collider::isTrigger);
    t.field("center", &Collider::center);
}
REGISTER_COMPONENT(BoxCollider) {
    t.base<Collider>();
    t.field("size", &BoxCollider::size);
}
REGISTER_COMPONENT(CapsuleCollider) {
    t.base<Collider>();
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    t.field("direction", &CapsuleCollider::direction);
}
REGISTER_COMPONENT(MeshCollider) {
    t.base<Collider>();
    t.field("size", &MeshCollider::size);
}
// Adds no field of its own; a plane has just what Collider registers.
REGISTER_COMPONENT(PlaneCollider) { t.base<Collider>(); }
REGISTER_COMPONENT(RigidBody) {
    t.field("velocity", &RigidBody::velocity);
    t.field("mass", &RigidBody::mass);
    t.field("drag", &RigidBody::drag);
    t.field("angularDrag", &RigidBody::angularDrag);
    // Goes through setKinematic instead of writing a member. The value is decoded into a local
    // first, so an unreadable one returns false and leaves the body as it was.
    t.property("isKinematic", [](RigidBody& b, const FieldValue& v, LoadContext& ctx) {
        bool k = false;
        if (!FieldCodec<bool>::read(v, k, ctx)) return false;
        b.setKinematic(k);
        return true;
    });
}
REGISTER_COMPONENT(MeshRenderer) {
    t.field("material", &MeshRenderer::material);
    t.field("mesh", &MeshRenderer::mesh);
    t.field("size", &MeshRenderer::size);
    t.field("castShadows", &MeshRenderer::castShadows);
    t.field("blinkHz", &MeshRenderer::blinkHz);
}
REGISTER_COMPONENT(SpriteRenderer) {
    t.field("sprite", &SpriteRenderer::sprite);
    t.field("material", &SpriteRenderer::material);
}
REGISTER_COMPONENT(Light) {
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity);
    // `kind` is an enum, so two enumerators are passed along with the member; check both arguments
    // when Light's kinds change.
    t.field("kind", &Light::kind, Light::Directional, Light::Spot);
    t.field("range", &Light::range);
    t.field("spotAngle", &Light::spotAngle);
    t.field("blinkHz", &Light::blinkHz);
}
REGISTER_COMPONENT(Atmosphere) {
    t.field("sky", &Atmosphere::sky);
    t.field("skyColor", &Atmosphere::skyColor);
    t.field("horizon", &Atmosphere::horizon);
    t.field("ambient", &Atmosphere::ambient);
    t.field("fog", &Atmosphere::fog);
    t.field("fogColor", &Atmosphere::fogColor);
    t.field("fogStart", &Atmosphere::fogStart);
    t.field("fogEnd", &Atmosphere::fogEnd);
}
REGISTER_COMPONENT(Camera) {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClip", &Camera::nearClip);
    t.field("farClip", &Camera::farClip);
}
REGISTER_COMPONENT(Terrain) {
    // The scene gives a plain list of textures, while the terrain holds TerrainLayer entries, so
    // each texture is wrapped in turn and list order becomes layer order. Three textures give
    // three layers; an empty list leaves none.
    t.property("layers", [](Terrain& tr, const FieldValue& v, LoadContext& ctx) {
        std::vector<Texture*> texs;
        if (!FieldCodec<std::vector<Texture*>>::read(v, texs, ctx)) return false;
        // Cleared only after the whole list has been decoded: a failed read keeps the old layers,
        // and a successful one replaces them instead of adding to them.
        tr.layers.clear();
        for (Texture* x : texs) tr.layers.push_back(TerrainLayer{x});
        return true;
    });
}
REGISTER_COMPONENT(Particles) {
    t.field("playOnShow", &Particles::playOnShow);
    t.field("color", &Particles::color);
    t.field("size", &Particles::size);
    t.field("rate", &Particles::rate);
    t.field("speed", &Particles::speed);
    t.field("lifetime", &Particles::lifetime);
    t.field("areaRadius", &Particles::areaRadius);
    t.field("aroundCamera", &Particles::aroundCamera);
}
REGISTER_COMPONENT(AudioSource) {
    t.field("clip", &AudioSource::clip);
    t.field("loop", &AudioSource::loop);
    t.field("playOnShow", &AudioSource::playOnShow);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("spatial", &AudioSource::spatial);
    t.field("minDistance", &AudioSource::minDistance);
    t.field("maxDistance", &AudioSource::maxDistance);
}
REGISTER_COMPONENT(Canvas) { t.field("sortOrder", &Canvas::sortOrder); }
REGISTER_COMPONENT(UiRect) {
    t.field("anchoredPosition", &UiRect::anchoredPosition);
    t.field("size", &UiRect::size);
}
REGISTER_COMPONENT(UiText) {
    // Text is handed to setText and not bound as a field, so the component's own setter sees each
    // change. The string is a local that is not needed afterwards, hence the move.
    t.property("text", [](UiText& x, const FieldValue& v, LoadContext& ctx) {
        std::string s;
        if (!FieldCodec<std::string>::read(v, s, ctx)) return false;
        x.setText(std::move(s));
        return true;
    });
    t.field("color", &UiText::color);
    t.field("fontSize", &UiText::fontSize);
}
REGISTER_COMPONENT(UiImage) {
    t.field("sprite", &UiImage::sprite);
    t.field("color", &UiImage::color);
    t.field("fillAmount", &UiImage::fillAmount);
    t.field("material", &UiImage::material);
}
REGISTER_COMPONENT(UiButton) {
    t.field("interactable", &UiButton::interactable);
    t.field("onClick", &UiButton::onClick);
    // Lets a button be pressed by operation name. It is declared with 0 arguments, so the argument
    // list is ignored and the call goes to the button's own click().
    t.opFn("Click", 0, [](UiButton& b, const std::vector<Arg>&) { b.click(); });
}
REGISTER_COMPONENT(UiSlider) {
    t.field("minValue", &UiSlider::minValue);
    t.field("maxValue", &UiSlider::maxValue);
    // The limits above are bound directly to members, but the value goes through setValue. If
    // decoding fails, setValue is not called and the slider keeps its value.
    t.property("value", [](UiSlider& s, const FieldValue& v, LoadContext& ctx) {
        float f = 0;
        if (!FieldCodec<float>::read(v, f, ctx)) return false;
        s.setValue(f);
        return true;
    });
}
REGISTER_COMPONENT(UiToggle) {
    // Bound to the member itself, unlike the slider's value: no setter is named here.
    t.field("isOn", &UiToggle::isOn);
    t.field("onChange", &UiToggle::onChange);
}
REGISTER_COMPONENT(UiScrollView) {
    t.field("content", &UiScrollView::content);
    t.field("horizontal", &UiScrollView::horizontal);
    t.field("vertical", &UiScrollView::vertical);
    t.field("normalizedPosition", &UiScrollView::normalizedPosition);
}
REGISTER_COMPONENT(UiGroup) { t.field("alpha", &UiGroup::alpha); }

}  // namespace eng
