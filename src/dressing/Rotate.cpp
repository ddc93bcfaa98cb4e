/*
 * Applies the chosen turns one after another, X then y then z, each about the axes as the earlier
 * turns left them.
 */
#include "dressing/Rotate.h"

#include "engine/node.h"
#include "engine/registry.h"

namespace game {

void Rotate::onFrame() {
    if (X) node().turnLocal({Speed, 0, 0});
    if (y) node().turnLocal({0, Speed, 0});
    if (z) node().turnLocal({0, 0, Speed});
}

REGISTER_COMPONENT(Rotate) {
    t.field("Speed", &Rotate::Speed);
    t.field("X", &Rotate::X);
    t.field("y", &Rotate::y);
    t.field("z", &Rotate::z);
}

}  // namespace game
