/*
 * Quits the application when its one registered operation, CloseDemo, is called.
 */
#include "ads/closedemo.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

void closedemo::CloseDemo() { eng::engine().app().quit(); }

REGISTER_COMPONENT(closedemo) { t.op("CloseDemo", &closedemo::CloseDemo); }

}  // namespace game
