/*
 * Passes a panel's link to the application and hides the object it is given, keeping no state
 * between calls.
 */
#include "ads/CustomInter.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

void CustomInter::OpenURL(std::string str) { eng::engine().app().openLink(str); }

void CustomInter::CloseAd(eng::Ref<eng::Node> obj) { eng::hide(obj, "CustomInter.CloseAd object"); }

REGISTER_COMPONENT(CustomInter) {
    t.op("OpenURL", &CustomInter::OpenURL);
    t.op("CloseAd", &CustomInter::CloseAd);
}

}  // namespace game
