/*
 * Computes one wave value per frame and applies it to whichever of the four parts the object has,
 * so that they flash in step. Missing parts are skipped without a message.
 */
#include "frontend/flasher.h"

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace game {

namespace {
constexpr eng::Color kYellow{1, 0.92156863f, 0.015686275f, 1};
constexpr eng::Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr eng::Color kRed{1, 0, 0, 1};
}  // namespace

void flasher::onFrame() {
    // Taken from the total game time, so objects with the same speed flash together.
    const float f = eng::pingpong(static_cast<float>(eng::engine().time().gameTime) * speed);
    if (auto* sprite = get<eng::SpriteRenderer>(); sprite && sprite->material)
        sprite->material->color = eng::Color::lerp(kGrey, kYellow, f);
    if (auto* mesh = get<eng::MeshRenderer>(); mesh && mesh->material)
        mesh->material->color = eng::Color::lerp(kRed, kYellow, f);
    if (auto* light = get<eng::Light>()) light->color = eng::Color::lerp(kRed, kYellow, f);
    // Halfway through the wave, 0.4 + 0.6 * 0.5 gives 0.7, so the group never fades out fully.
    if (auto* group = get<eng::UiGroup>()) group->alpha = 0.4f + 0.6f * f;
}

REGISTER_COMPONENT(flasher) { t.field("speed", &flasher::speed); }

}  // namespace game
