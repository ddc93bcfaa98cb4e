/*
 * Sells levels for coins and opens the ones already bought, with the store holding the balance,
 * the level states and the choice. A click first passes inRange, then either opens the level or
 * takes the price from TotalCoins, so buying and opening are two separate clicks. When coins fall
 * short the shop panel appears instead, and a finished video adds 1000 coins. The store is reread
 * on each click, so the page keeps no balance of its own.
 */
#include "frontend/LevelSelect.h"

#include <algorithm>
#include <limits>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "packages/sceneloader.h"
#include "store/store.h"
#include "engine/ui.h"

namespace game {

namespace {
// Coin sums stay within the stored 32-bit range instead of wrapping.
int coinSum(int coins, long long delta) {
    // Widened before adding: 2147483600 + 1000 would overflow an int, but here it is clamped to
    // 2147483647.
    const long long v = static_cast<long long>(coins) + delta;
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

void LevelSelect::onFirstFrame() {
    eng::engine().app().setTargetFrameRate(60);
    eng::engine().setTimeScale(1);
}

bool LevelSelect::inRange(int id, const std::vector<eng::Ref<eng::Node>>& locks, const std::vector<int>& prices,
                          const char* op) const {
    // The sign test comes first because a negative id cast to size_t would become huge. Both lists
    // are checked, as callers index the lock and the price with the same id without another test.
    if (id >= 0 && static_cast<std::size_t>(id) < locks.size() && static_cast<std::size_t>(id) < prices.size())
        return true;
    eng::Log::error(std::string("LevelSelect.") + op + ": level " + std::to_string(id) + " has no lock mark or price");
    return false;
}

void LevelSelect::showCoins(int coins) {
    if (auto* t = eng::need(TotalCoins, "LevelSelect.TotalCoins")) t->setText(std::to_string(coins));
}

// Career click. With 500 coins and a price of 300 the first click leaves 200 and writes 3 under
// "Level<id>"; the next click finds the 3 and starts the scene without charging again.
void LevelSelect::SelectLevel(int id) {
    if (!inRange(id, Locks, levelValues, "SelectLevel")) return;
    auto& store = eng::store();
    const std::string key = "Level" + std::to_string(id);
    if (store.readInt(key) == 3) {
        eng::engine().app().sendEvent("Mode2Level" + std::to_string(id) + "1");
        eng::sceneLoader().load("CareerMode");
        store.writeInt("Level", id);
        eng::hide(LevelSelectMenu, "LevelSelect.LevelSelectMenu");
        return;
    }
    const int coins = store.readInt("TotalCoins");
    const int price = levelValues[static_cast<std::size_t>(id)];
    if (coins >= price) {
        eng::hide(Locks[static_cast<std::size_t>(id)], "LevelSelect.Locks entry");
        // The price is widened before it is negated, since the lowest int has no positive
        // counterpart.
        const int left = coinSum(coins, -static_cast<long long>(price));
        store.writeInt("TotalCoins", left);
        showCoins(left);
        store.writeInt(key, 3);
        store.writeInt("Level", id);
    } else {
        eng::show(Shop, "LevelSelect.Shop");
    }
}

// Parking twin of SelectLevel with its own lock list, price list and "LevelP" keys, so level 4
// bought here says nothing about career level 4. The coin balance is shared.
void LevelSelect::SelectLevelparking(int id) {
    if (!inRange(id, LocksParking, LevelValueParking, "SelectLevelparking")) return;
    auto& store = eng::store();
    const std::string key = "LevelP" + std::to_string(id);
    if (store.readInt(key) == 3) {
        eng::engine().app().sendEvent("Mode3Level" + std::to_string(id) + "1");
        store.writeInt("Level", id);
        eng::sceneLoader().load("ParkingMode");
        eng::hide(LevelSelectMenu, "LevelSelect.LevelSelectMenu");
        return;
    }
    const int coins = store.readInt("TotalCoins");
    const int price = LevelValueParking[static_cast<std::size_t>(id)];
    if (coins >= price) {
        eng::hide(LocksParking[static_cast<std::size_t>(id)], "LevelSelect.LocksParking entry");
        const int left = coinSum(coins, -static_cast<long long>(price));
        store.writeInt("TotalCoins", left);
        showCoins(left);
        store.writeInt(key, 3);
    } else {
        eng::show(Shop, "LevelSelect.Shop");
    }
}

// `price` is what the button was made with; the page's own price list is
// what counts.
void LevelSelect::ChooseLevel(int id, int /*price*/) {
    // Uses the same locks, prices and keys as SelectLevel, so a level bought through either method
    // is open in both. Clicking an open level stores it and closes both menus without loading a
    // scene.
    if (!inRange(id, Locks, levelValues, "ChooseLevel")) return;
    auto& store = eng::store();
    const std::string key = "Level" + std::to_string(id);
    const int coins = store.readInt("TotalCoins");
    const int p = levelValues[static_cast<std::size_t>(id)];
    if (store.readInt(key) == 3) {
        store.writeInt("Level", id);
        eng::hide(LevelSelectMenu, "LevelSelect.LevelSelectMenu");
        eng::hide(LevelSelectMenu2, "LevelSelect.LevelSelectMenu2");
    } else if (coins < p) {
        eng::show(Shop, "LevelSelect.Shop");
    } else {
        eng::hide(Locks[static_cast<std::size_t>(id)], "LevelSelect.Locks entry");
        store.writeInt("TotalCoins", coinSum(coins, -static_cast<long long>(p)));
        eng::Log::info("men pagal");
        store.writeInt(key, 3);
        store.writeInt("LevelID", id);
    }
    eng::Log::error(std::to_string(id) + "selected");
    // Written on all three paths, so it records the last level clicked in range, even one that
    // could not be paid for.
    store.writeInt("MenueSelectedLevel", id);
    eng::Log::error(std::to_string(store.readInt("MenueSelectedLevel")));
}

void LevelSelect::UpdateCoinstext() { showCoins(eng::store().readInt("TotalCoins")); }

void LevelSelect::SetNightMode() { startRoutine(SaveNightMode()); }

// The toggle's new state is taken once the frame that changed it is over.
eng::Routine LevelSelect::SaveNightMode() {
    co_await eng::WaitEndOfFrame{};
    // Stored as 3 for on and 0 for off, the same 3 that marks a bought level.
    if (auto* t = eng::need(nightMode, "LevelSelect.nightMode")) eng::store().writeInt("NightMode", t->isOn ? 3 : 0);
}

void LevelSelect::AdVidShow() {
    // The callback may come after this page is gone, so it holds a handle and asks for the page
    // again; a captured raw pointer could dangle.
    eng::Ref<LevelSelect> self(this);
    eng::videoAds().show(zoneId, [self](eng::ShowResult r) {
        if (auto* page = self.get()) page->HandleShowResult(r);
    });
    callLater("HideNow", 1);
    eng::Log::info("AdVidShow");
}

// Pays only for Finished. Skipped changes nothing but the log, and Failed opens the notice panel
// that CloseGameObject and enablefalseVideoNotAvailableAfter can close.
void LevelSelect::HandleShowResult(eng::ShowResult result) {
    switch (result) {
        case eng::ShowResult::Finished: {
            eng::hide(Shop, "LevelSelect.Shop");
            eng::hide(VideoNotAvailablePenal, "LevelSelect.VideoNotAvailablePenal");
            auto& store = eng::store();
            // The balance is read now, not when the video began, so coins changed in the meantime
            // are kept.
            const int coins = coinSum(store.readInt("TotalCoins"), 1000);
            store.writeInt("TotalCoins", coins);
            // Hidden and shown again so that its animation starts over.
            eng::hide(GetCoinsAnim, "LevelSelect.GetCoinsAnim");
            eng::show(GetCoinsAnim, "LevelSelect.GetCoinsAnim");
            showCoins(coins);
            callLater("HideNow", 1);
            break;
        }
        case eng::ShowResult::Skipped:
            eng::Log::warning("Video was skipped.");
            break;
        case eng::ShowResult::Failed:
            eng::show(VideoNotAvailablePenal, "LevelSelect.VideoNotAvailablePenal");
            eng::Log::error("Video failed! No Internet Connection");
            break;
    }
}

// Also closes the video notice, whichever object was passed.
void LevelSelect::CloseGameObject(eng::Ref<eng::Node> obj) {
    eng::hide(VideoNotAvailablePenal, "LevelSelect.VideoNotAvailablePenal");
    eng::hide(obj, "LevelSelect.CloseGameObject object");
}

void LevelSelect::GotoShop(eng::Ref<eng::Node> obj) { eng::hide(obj, "LevelSelect.GotoShop object"); }

void LevelSelect::enablefalseVideoNotAvailableAfter() {
    eng::hide(VideoNotAvailablePenal, "LevelSelect.VideoNotAvailablePenal");
}

// callLater names HideNow by string, so the string here and in those calls must stay the same; the
// compiler does not compare them.
REGISTER_COMPONENT(LevelSelect) {
    t.field("zoneId", &LevelSelect::zoneId);
    t.field("Locks", &LevelSelect::Locks);
    t.field("LocksParking", &LevelSelect::LocksParking);
    t.field("TotalCoins", &LevelSelect::TotalCoins);
    t.field("levelValues", &LevelSelect::levelValues);
    t.field("LevelValueParking", &LevelSelect::LevelValueParking);
    t.field("Shop", &LevelSelect::Shop);
    t.field("VideoNotAvailablePenal", &LevelSelect::VideoNotAvailablePenal);
    t.field("GetCoinsAnim", &LevelSelect::GetCoinsAnim);
    t.field("LevelSelectMenu", &LevelSelect::LevelSelectMenu);
    t.field("LevelSelectMenu2", &LevelSelect::LevelSelectMenu2);
    t.field("nightMode", &LevelSelect::nightMode);
    t.op("SelectLevel", &LevelSelect::SelectLevel);
    t.op("SelectLevelparking", &LevelSelect::SelectLevelparking);
    t.op("ChooseLevel", &LevelSelect::ChooseLevel);
    t.op("UpdateCoinstext", &LevelSelect::UpdateCoinstext);
    t.op("SetNightMode", &LevelSelect::SetNightMode);
    t.op("AdVidShow", &LevelSelect::AdVidShow);
    t.op("HandleShowResult", &LevelSelect::HandleShowResult);
    t.op("CloseGameObject", &LevelSelect::CloseGameObject);
    t.op("GotoShop", &LevelSelect::GotoShop);
    t.op("enablefalseVideoNotAvailableAfter", &LevelSelect::enablefalseVideoNotAvailableAfter);
    t.op("VideoTest", &LevelSelect::VideoTest);
    t.op("GoToNextScene", &LevelSelect::GoToNextScene);
    t.op("Adback", &LevelSelect::Adback);
    t.op("HideNow", &LevelSelect::HideNow);
}

}  // namespace game
