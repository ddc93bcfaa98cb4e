#include "ads/closedemo.h"

#include "platform/engine.h"
#include "platform/registry.h"

namespace game {

void closedemo::CloseDemo() { eng::engine().app().quit(); }

REGISTER_COMPONENT(closedemo) { t.op("CloseDemo", &closedemo::CloseDemo); }

}  // namespace game
