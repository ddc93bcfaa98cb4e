/*
 * Derives the texture offset from the total game time, not by adding a step each frame, and writes
 * it to the image's material.
 */
#include "frontend/Parallax.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace game {

void Parallax::onFrame() {
    // With speed 0.5 and start 0, 3 seconds give 1.5; y stays as set.
    offset.x = start + static_cast<float>(eng::engine().time().gameTime) * speed;
    auto* image = get<eng::UiImage>();
    if (!image || !image->material) {
        if (!reported_) eng::Log::error("Parallax needs an image with a material on its object");
        reported_ = true;  // once, not every frame
        return;
    }
    image->material->mainTextureOffset = offset;
}

REGISTER_COMPONENT(Parallax) {
    t.field("speed", &Parallax::speed);
    t.field("start", &Parallax::start);
    t.field("offset", &Parallax::offset);
}

}  // namespace game
