/*
 * Destroys its own node on being shown, while the link and close handlers stay callable by name.
 */
#include "ads/ChangeAds.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

void ChangeAds::onShow() { node().destroy(); }

// Opens currentUrl as it stands; nothing here picks an entry from Url.
void ChangeAds::OpenURL() { eng::engine().app().openLink(currentUrl); }

void ChangeAds::CloseAd(eng::Ref<eng::Node> obj) { eng::hide(obj, "ChangeAds.CloseAd object"); }

REGISTER_COMPONENT(ChangeAds) {
    t.field("AdImg", &ChangeAds::AdImg);
    t.field("Url", &ChangeAds::Url);
    t.field("currentUrl", &ChangeAds::currentUrl);
    t.op("OpenURL", &ChangeAds::OpenURL);
    t.op("CloseAd", &ChangeAds::CloseAd);
}

}  // namespace game
