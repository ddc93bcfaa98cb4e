/*
 * Picks between two ways of removing the overlay by a stored flag: EnableFalse run by callLater,
 * or hiding in onCreate. Both end in showMenuBanner.
 */
#include "progress/Main_MenuStart_Loading.h"

#include "ads/AdsScript.h"
#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

namespace {
void showMenuBanner() {
    if (auto* a = ads()) {
        a->RemoveBanner2();
        a->ShowBanner("TopCenter");
    }
}
}  // namespace

void Main_MenuStart_Loading::onCreate() {
    if (eng::store().readInt("MainLoading") == 1) {
        // The flag is used up here, so a later start takes the other branch unless it is set
        // again.
        eng::store().writeInt("MainLoading", 0);
        callLater("EnableFalse", 2);
    } else {
        node().hide();
        showMenuBanner();
    }
}

void Main_MenuStart_Loading::EnableFalse() {
    node().hide();
    showMenuBanner();
}

REGISTER_COMPONENT(Main_MenuStart_Loading) { t.op("EnableFalse", &Main_MenuStart_Loading::EnableFalse); }

}  // namespace game
