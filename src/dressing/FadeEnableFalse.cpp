#include "dressing/FadeEnableFalse.h"

#include "platform/node.h"
#include "platform/registry.h"

namespace game {

void FadeEnableFalse::thisEnablefalse() { node().hide(); }

REGISTER_COMPONENT(FadeEnableFalse) { t.op("thisEnablefalse", &FadeEnableFalse::thisEnablefalse); }

}  // namespace game
