#include "frontend/Scrolling_Texture.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace game {

namespace {
// The renderer's material slot: a mesh renderer's, else a sprite renderer's.
eng::Material** rendererMaterial(eng::Component& c) {
    if (auto* m = c.get<eng::MeshRenderer>()) return &m->material;
    if (auto* s = c.get<eng::SpriteRenderer>()) return &s->material;
    return nullptr;
}
}  // namespace

void Scrolling_Texture::onPhysicsStep() {
    eng::Material** slot = rendererMaterial(*this);
    if (!slot || !*slot) {
        if (!reported_) eng::Log::error("Scrolling_Texture needs a renderer with a material on its object");
        reported_ = true;
        return;
    }
    if (*slot != own_) {
        // Materials are shared assets; copy this one under a name of its own.
        static int copies = 0;
        const eng::Material& shared = **slot;
        eng::Material* copy =
            eng::engine().assets().material(shared.name + " (Instance " + std::to_string(++copies) + ")");
        const std::string name = copy->name;
        *copy = shared;
        copy->name = name;
        *slot = own_ = copy;
    }
    const auto t = static_cast<float>(eng::engine().time().gameTime);
    own_->mainTextureOffset = {t * ScrollX, t * ScrollY};
}

REGISTER_COMPONENT(Scrolling_Texture) {
    t.field("ScrollX", &Scrolling_Texture::ScrollX);
    t.field("ScrollY", &Scrolling_Texture::ScrollY);
}

}  // namespace game
