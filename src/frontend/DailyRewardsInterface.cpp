// The initialisation event can arrive before this window has built its cards
// (the order of first frames on one object follows component order); it is
// then handled right after the cards exist, so they never show stale states.

#include "frontend/DailyRewardsInterface.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

namespace {
// Pads to at least two digits: 7 gives "07", while 123 stays "123".
std::string twoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}
}  // namespace

void DailyRewardsInterface::onCreate() {
    // The window starts hidden; OnInitialize decides whether it opens.
    setCanvasShown(false);
    dailyRewards = get<DailyRewards>();
}

// Looks the component up again for as long as the reference is empty, and logs its absence once
// only, because onFrame comes through here every frame. Callers must handle null.
DailyRewards* DailyRewardsInterface::rewards() {
    if (!dailyRewards) dailyRewards = get<DailyRewards>();
    DailyRewards* d = dailyRewards.get();
    if (!d && !reportedMissing_) {
        eng::logMissing("DailyRewardsInterface.dailyRewards");
        reportedMissing_ = true;
    }
    return d;
}

void DailyRewardsInterface::onShow() {
    DailyRewards* d = rewards();
    if (!d) return;
    // The callbacks hold a reference and test it on each call, instead of capturing a bare this
    // pointer.
    eng::Ref<DailyRewardsInterface> self(this);
    initToken_ = d->onInitialize.add([self](bool error, std::string message) {
        if (auto* w = self.get()) w->OnInitialize(error, std::move(message));
    });
    claimToken_ = d->onClaimPrize.add([self](int day) {
        if (auto* w = self.get()) w->OnClaimPrize(day);
    });
    // The tokens mean something only to the object that issued them, so onHide removes them from
    // this one, even if dailyRewards has been pointed elsewhere since.
    listeningTo_ = d;
}

void DailyRewardsInterface::onHide() {
    if (auto* d = listeningTo_.get()) {
        d->onInitialize.remove(initToken_);
        d->onClaimPrize.remove(claimToken_);
    }
    listeningTo_.reset();
}

void DailyRewardsInterface::onFirstFrame() {
    if (node().destroyPending()) return;  // a duplicate window going with its DailyRewards
    buildCards();
    if (auto* p = panelDebug.get()) p->setShown(isDebug);
    setButtonShown(buttonClose, false, "DailyRewardsInterface.buttonClose");
    bindButtons();
    cardsBuilt_ = true;
    // Must come after cardsBuilt_ is set, or OnInitialize would only postpone itself again.
    // Passing no error is right here because OnInitialize returns on an error before it sets
    // initPending_.
    if (initPending_) {
        initPending_ = false;
        OnInitialize(false, "");
    }
}

// Adds the cards in day order, so the card of day n sits at index n - 1 of dailyRewardsUI;
// snapToReward relies on that. Their states are set later, by UpdateUI.
void DailyRewardsInterface::buildCards() {
    DailyRewards* d = rewards();
    if (!d) return;
    eng::Node* prefab = eng::need(dailyRewardPrefab, "DailyRewardsInterface.dailyRewardPrefab");
    eng::Node* group = eng::need(dailyRewardsGroup, "DailyRewardsInterface.dailyRewardsGroup");
    if (!prefab || !group) return;
    const int count = static_cast<int>(d->rewards.size());
    for (int day = 1; day <= count; ++day) {
        eng::Node* copy = eng::engine().copy(*prefab, group);
        copy->setLocalScale({1, 1, 0});
        // The template may be kept hidden in the scene; its cards are shown.
        copy->show();
        auto* card = copy->get<DailyRewardUI>();
        // Every copy comes from the same template, so if one lacks the component they all do: the
        // blank copy is removed and building stops.
        if (!card) {
            eng::Log::error("DailyRewardsInterface: the card template has no DailyRewardUI");
            copy->destroy();
            return;
        }
        // Day and reward go in before Initialize, which turns them into the card's texts.
        card->day = day;
        card->reward = d->GetReward(day);
        card->Initialize();
        dailyRewardsUI.emplace_back(card);
    }
}

// Appends listeners without clearing old ones, so it must run once per window; a second run would
// make one click claim or advance twice. The debug buttons are optional and pass an empty name,
// which is never logged.
void DailyRewardsInterface::bindButtons() {
    eng::Ref<DailyRewardsInterface> self(this);
    auto bind = [](const eng::Ref<eng::UiButton>& b, const char* what, bool required, std::function<void()> fn) {
        if (auto* button = b.get())
            button->listeners.push_back(std::move(fn));
        else if (required)
            eng::logMissing(what);
    };
    bind(buttonClaim, "DailyRewardsInterface.buttonClaim", true, [self] {
        auto* w = self.get();
        if (!w || !w->rewards()) return;
        // ClaimPrize raises onClaimPrize before it returns, so the pop-up is already filled in
        // when UpdateUI repaints the cards.
        w->rewards()->ClaimPrize();
        w->readyToClaim = false;
        w->UpdateUI();
    });
    // After a claim nothing is left to take, so the window goes with the
    // pop-up unless it is to be kept open.
    bind(buttonCloseReward, "DailyRewardsInterface.buttonCloseReward", true, [self] {
        auto* w = self.get();
        if (!w) return;
        eng::hide(w->panelReward, "DailyRewardsInterface.panelReward");
        if (DailyRewards* d = w->rewards()) w->setCanvasShown(d->keepOpen);
    });
    auto close = [self] {
        if (auto* w = self.get()) w->setCanvasShown(false);
    };
    bind(buttonClose, "DailyRewardsInterface.buttonClose", true, close);
    bind(buttonCloseWindow, "DailyRewardsInterface.buttonCloseWindow", true, close);
    bind(buttonAdvanceDay, "", false, [self] {
        auto* w = self.get();
        if (!w || !w->rewards()) return;
        // Moves the reward clock, not the stored claim. Right after a claim, one click makes 24
        // hours elapsed and opens the next day; a second makes 48 and sends the cycle back to day
        // 1. The shift is stored only when a prize is claimed.
        w->rewards()->debugTime += TimeSpan::fromDays(1);
        w->UpdateUI();
    });
    bind(buttonAdvanceHour, "", false, [self] {
        auto* w = self.get();
        if (!w || !w->rewards()) return;
        w->rewards()->debugTime += TimeSpan::fromHours(1);
        w->UpdateUI();
    });
    bind(buttonReset, "", false, [self] {
        auto* w = self.get();
        if (!w || !w->rewards()) return;
        DailyRewards* d = w->rewards();
        // Reset deletes the stored keys but leaves the object's fields alone, so the shift and the
        // claim time are cleared here too. With the earliest possible claim time and readyToClaim
        // false, the next frame's checkTimeDifference sees no time left and calls UpdateUI, which
        // offers day 1.
        d->Reset();
        d->debugTime = {};
        d->lastRewardTime = DateTime::minValue();
        w->readyToClaim = false;
    });
    bind(buttonReloadScene, "", false, [] {
        eng::Engine& e = eng::engine();
        if (e.scenePositionNow() >= 0)
            e.loadScene(e.scenePositionNow());
        else
            eng::Log::error("DailyRewardsInterface: the scene now loaded is not in the scene list");
    });
}

void DailyRewardsInterface::onFrame() {
    if (node().destroyPending()) return;
    DailyRewards* d = rewards();
    if (!d) return;
    // The clock moves first, so that the countdown below shows this frame's time.
    d->TickTime();
    checkTimeDifference();
}

// Writes the countdown until the wait is over, then switches the window to claiming. A claim made
// 5 hours ago leaves 24 - 5 = 19 hours, shown as "19:00:00". At exactly 24 hours nothing is left,
// which is also when CheckRewards first counts one whole day.
void DailyRewardsInterface::checkTimeDifference() {
    if (readyToClaim) return;
    DailyRewards* d = rewards();
    if (!d) return;
    const TimeSpan left = d->GetTimeDifference();
    if (left.ticks > 0) {
        if (auto* t = eng::need(textTimeDue, "DailyRewardsInterface.textTimeDue"))
            t->setText("Come back in " + twoDigits(left.hours()) + ":" + twoDigits(left.minutes()) + ":" +
                       twoDigits(left.seconds()));
    } else {
        // UpdateUI overwrites this flag with whether a card can really be claimed. If none can, it
        // is false again and the check repeats next frame.
        readyToClaim = true;
        UpdateUI();
        snapToReward();
    }
}

// Runs from the event, or from onFirstFrame when the event came too early. On an error the window
// is left as it was, which at start-up means hidden.
void DailyRewardsInterface::OnInitialize(bool error, std::string /*errorMessage*/) {
    if (error) return;
    if (!cardsBuilt_) {
        initPending_ = true;
        return;
    }
    DailyRewards* d = rewards();
    if (!d) return;
    UpdateUI();
    if (d->keepOpen || d->availableReward > 0) setCanvasShown(true);
    // UpdateUI scrolls only when a card is claimable, and before the canvas is shown; this call
    // also covers a window kept open while waiting.
    snapToReward();
    checkTimeDifference();
}

// Brings the cards, the buttons and readyToClaim into line with the store. CheckRewards has to run
// first, since the loop compares each day with its results. With lastReward 2 and availableReward
// 3, cards 1 and 2 are claimed, 3 is available and the later ones are still ahead. While waiting,
// availableReward is 0, which matches no card.
void DailyRewardsInterface::UpdateUI() {
    DailyRewards* d = rewards();
    if (!d) return;
    d->CheckRewards();
    bool claimable = false;
    for (auto& ref : dailyRewardsUI) {
        DailyRewardUI* card = ref.get();
        if (!card) continue;
        if (card->day == d->availableReward) {
            card->state = DailyRewardState::UNCLAIMED_AVAILABLE;
            claimable = true;
        } else if (card->day <= d->lastReward) {
            card->state = DailyRewardState::CLAIMED;
        } else {
            card->state = DailyRewardState::UNCLAIMED_UNAVAILABLE;
        }
        card->Refresh();
    }
    // Just one of these two buttons is switched on at a time; buttonCloseWindow is not touched
    // here.
    setButtonShown(buttonClaim, claimable, "DailyRewardsInterface.buttonClaim");
    setButtonShown(buttonClose, !claimable, "DailyRewardsInterface.buttonClose");
    if (claimable) {
        snapToReward();
        if (auto* t = eng::need(textTimeDue, "DailyRewardsInterface.textTimeDue")) t->setText("Claim your Reward!");
    }
    readyToClaim = claimable;
}

// Called in the middle of ClaimPrize, before the claim is stored, so lastReward still holds the
// earlier day. The prize must be looked up by the day passed in.
void DailyRewardsInterface::OnClaimPrize(int day) {
    eng::show(panelReward, "DailyRewardsInterface.panelReward");
    DailyRewards* d = rewards();
    if (!d) return;
    const Reward r = d->GetReward(day);
    eng::Log::info("reward : " + rewardText(r));
    if (auto* t = eng::need(textReward, "DailyRewardsInterface.textReward")) {
        if (r.reward >= 1)
            t->setText("You got " + std::to_string(r.reward) + " " + r.unit + "!");
        else
            t->setText("You got " + r.unit + "!");
    }
}

// Scrolls to the card after the last one claimed. Layout is forced first so that the scroll
// position is set on an up-to-date arrangement.
void DailyRewardsInterface::snapToReward() {
    if (auto* c = canvas.get()) c->forceLayout();
    if (dailyRewardsUI.empty()) return;
    DailyRewards* d = rewards();
    if (!d) return;
    const int last = static_cast<int>(dailyRewardsUI.size()) - 1;
    // lastReward counts from 1 and the index from 0, so lastReward 2 picks index 2, the card of
    // day 3. When all 7 of 7 are claimed, the clamp keeps to index 6.
    const int index = std::clamp(d->lastReward, 0, last);
    DailyRewardUI* card = dailyRewardsUI[static_cast<std::size_t>(index)].get();
    eng::UiScrollView* scroll = eng::need(scrollRect, "DailyRewardsInterface.scrollRect");
    if (!card || !scroll) return;
    eng::UiRect* content = eng::need(scroll->content, "DailyRewardsInterface.scrollRect.content");
    if (!content) return;
    const std::size_t children = content->node().childCount();
    if (children == 0) return;
    // Uses the card's place among its siblings, as the group may hold other children than cards:
    // place 3 of 7 gives about 0.43. The ratio makes sense only while the cards are direct
    // children of the scroll content.
    scroll->normalizedPosition.y =
        static_cast<float>(card->node().siblingIndex()) / static_cast<float>(children);
}

void DailyRewardsInterface::setCanvasShown(bool on) {
    if (auto* c = eng::need(canvas, "DailyRewardsInterface.canvas")) c->node().setShown(on);
}

void DailyRewardsInterface::setButtonShown(const eng::Ref<eng::UiButton>& b, bool on, const char* what) {
    if (auto* button = eng::need(b, what)) button->node().setShown(on);
}

// The strings are separate from the C++ names, so renaming a member does not rename its key. The
// event tokens and the private flags are not registered.
REGISTER_COMPONENT(DailyRewardsInterface) {
    t.field("canvas", &DailyRewardsInterface::canvas);
    t.field("dailyRewardPrefab", &DailyRewardsInterface::dailyRewardPrefab);
    t.field("isDebug", &DailyRewardsInterface::isDebug);
    t.field("panelDebug", &DailyRewardsInterface::panelDebug);
    t.field("buttonAdvanceDay", &DailyRewardsInterface::buttonAdvanceDay);
    t.field("buttonAdvanceHour", &DailyRewardsInterface::buttonAdvanceHour);
    t.field("buttonReset", &DailyRewardsInterface::buttonReset);
    t.field("buttonReloadScene", &DailyRewardsInterface::buttonReloadScene);
    t.field("panelReward", &DailyRewardsInterface::panelReward);
    t.field("textReward", &DailyRewardsInterface::textReward);
    t.field("buttonCloseReward", &DailyRewardsInterface::buttonCloseReward);
    t.field("imageReward", &DailyRewardsInterface::imageReward);
    t.field("buttonClaim", &DailyRewardsInterface::buttonClaim);
    t.field("buttonClose", &DailyRewardsInterface::buttonClose);
    t.field("buttonCloseWindow", &DailyRewardsInterface::buttonCloseWindow);
    t.field("textTimeDue", &DailyRewardsInterface::textTimeDue);
    t.field("dailyRewardsGroup", &DailyRewardsInterface::dailyRewardsGroup);
    t.field("scrollRect", &DailyRewardsInterface::scrollRect);
    t.field("readyToClaim", &DailyRewardsInterface::readyToClaim);
    t.field("dailyRewardsUI", &DailyRewardsInterface::dailyRewardsUI);
    t.field("dailyRewards", &DailyRewardsInterface::dailyRewards);
    t.op("OnClaimPrize", &DailyRewardsInterface::OnClaimPrize);
    t.op("OnInitialize", &DailyRewardsInterface::OnInitialize);
    t.op("UpdateUI", &DailyRewardsInterface::UpdateUI);
}

}  // namespace game
