/*
 * Exposes hiding the node as an operation registered under the name thisEnablefalse.
 */
#include "dressing/FadeEnableFalse.h"

#include "engine/node.h"
#include "engine/registry.h"

namespace game {

void FadeEnableFalse::thisEnablefalse() { node().hide(); }

REGISTER_COMPONENT(FadeEnableFalse) { t.op("thisEnablefalse", &FadeEnableFalse::thisEnablefalse); }

}  // namespace game
