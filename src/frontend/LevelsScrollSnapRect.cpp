// Layout: with page length L (the window's width or height, truncated) and n
// pages, the content is n·L long and page i sits at i·L − n·L/2 + L/2 along
// the strip (integer arithmetic, as the pages must land on whole units); the
// content position that shows page i is the negation of that placement.
//
// Drag timing uses real time so a paused game still swipes; the glide uses
// game time and therefore stands still at a time scale of 0.

#include "frontend/LevelsScrollSnapRect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace game {

namespace {
// Squared lengths order the same way as lengths, so no square root is needed; a limit compared
// with the result must be squared too.
float sqrDistance(eng::Vec2 a, eng::Vec2 b) { return (a - b).sqrLength(); }
}  // namespace

// The order is binding: the direction must be known before the pages are placed, the placed
// positions before SetPage can use them, and the icon list before the first icon is marked. A
// missing scroll view, window or content ends the set-up early, with no pages and no button
// listeners.
void LevelsScrollSnapRect::onFirstFrame() {
    _scrollRectComponent = get<eng::UiScrollView>();
    _scrollRectRect = get<eng::UiRect>();
    eng::UiScrollView* scroll = eng::need(_scrollRectComponent, "LevelsScrollSnapRect scroll view");
    if (!scroll || !eng::need(_scrollRectRect, "LevelsScrollSnapRect window rectangle")) return;
    _container = scroll->content;
    eng::UiRect* container = eng::need(_container, "LevelsScrollSnapRect scroll view content");
    if (!container) return;
    _pageCount = static_cast<int>(container->node().childCount());

    if (scroll->horizontal && !scroll->vertical) {
        _horizontal = true;
    } else if (!scroll->horizontal && scroll->vertical) {
        _horizontal = false;
    } else {
        eng::Log::warning("Confusing setting of horizontal/vertical direction. Default set to horizontal.");
        _horizontal = true;
    }

    _lerp = false;
    SetPagePositions();
    SetPage(startingPage);
    InitPageSelection();
    SetPageSelection(_currentPage);

    // Listeners hold a handle, not this pointer: the buttons may outlive us.
    eng::Ref<LevelsScrollSnapRect> self(this);
    if (eng::Node* b = nextButton.get()) {
        if (auto* button = b->get<eng::UiButton>())
            button->listeners.push_back([self] {
                if (auto* s = self.get()) s->NextScreen();
            });
        else
            eng::Log::error("LevelsScrollSnapRect.nextButton has no button");
    }
    if (eng::Node* b = prevButton.get()) {
        if (auto* button = b->get<eng::UiButton>())
            button->listeners.push_back([self] {
                if (auto* s = self.get()) s->PreviousScreen();
            });
        else
            eng::Log::error("LevelsScrollSnapRect.prevButton has no button");
    }
}

// With a window 800 wide and 3 pages the strip is 2400 long, pages stand at -800, 0 and 800, and
// the content positions kept are 800, 0 and -800. The window size is read only here, so a resize
// needs another call, and then SetPage to put the content back on a page.
void LevelsScrollSnapRect::SetPagePositions() {
    eng::UiRect* window = _scrollRectRect.get();
    eng::UiRect* container = _container.get();
    if (!window || !container) return;
    const int L = static_cast<int>(_horizontal ? window->size.x : window->size.y);
    const int n = _pageCount;
    const int length = n * L;
    _fastSwipeThresholdMaxLimit = L;

    if (_horizontal) {
        container->size = {static_cast<float>(length), 0};
        container->anchoredPosition = {static_cast<float>(length / 2), 0};
    } else {
        container->size = {0, static_cast<float>(length)};
        container->anchoredPosition = {0, static_cast<float>(length / 2)};
    }

    _pagePositions.clear();
    for (int i = 0; i < n; ++i) {
        // Vertical pages run downwards, so the sign flips: with 3 pages of 800, page 0 is at 800
        // and page 2 at -800.
        eng::Vec2 placed = _horizontal ? eng::Vec2{static_cast<float>(i * L - length / 2 + L / 2), 0}
                                       : eng::Vec2{0, static_cast<float>(length / 2 - L / 2 - i * L)};
        eng::Node* page = container->node().child(static_cast<std::size_t>(i));
        if (auto* r = page ? page->get<eng::UiRect>() : nullptr)
            r->anchoredPosition = placed;
        else
            eng::Log::error("LevelsScrollSnapRect page " + std::to_string(i) + " has no rectangle");
        // Kept even for a broken page so that indexes stay in step with the children.
        _pagePositions.push_back(eng::Vec2{} - placed);
    }
}

// Changes the index in place, so a request out of range ends at the first or last page: with 3
// pages, 7 becomes 2 and -1 becomes 0. The empty test has to come first, as clamp needs an upper
// bound no lower than 0.
bool LevelsScrollSnapRect::clampPage(int& index) const {
    if (_pagePositions.empty()) return false;
    index = std::clamp(index, 0, static_cast<int>(_pagePositions.size()) - 1);
    return true;
}

void LevelsScrollSnapRect::SetPage(int index) {
    eng::UiRect* container = _container.get();
    if (!container || !clampPage(index)) return;
    container->anchoredPosition = _pagePositions[static_cast<std::size_t>(index)];
    _currentPage = index;
}

// Only sets the goal; onFrame does the moving. _currentPage changes at once, so a second
// NextScreen during the glide goes one page beyond the new goal.
void LevelsScrollSnapRect::LerpToPage(int index) {
    if (!clampPage(index)) return;
    _lerpTo = _pagePositions[static_cast<std::size_t>(index)];
    _lerp = true;
    _currentPage = index;
}

// No end test is needed: on the last page the clamp makes it glide to that same page.
void LevelsScrollSnapRect::NextScreen() { LerpToPage(_currentPage + 1); }

void LevelsScrollSnapRect::PreviousScreen() { LerpToPage(_currentPage - 1); }

// Judged by where the content is now, not by _currentPage, so the icons can follow a drag or a
// glide.
int LevelsScrollSnapRect::GetNearestPage() const {
    eng::UiRect* container = _container.get();
    if (!container || _pagePositions.empty()) return _currentPage;
    const eng::Vec2 here = container->anchoredPosition;
    int nearest = _currentPage;
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < _pagePositions.size(); ++i) {
        float d = sqrDistance(_pagePositions[i], here);
        if (d < best) {  // strictly: a tie keeps the lower page
            best = d;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

// Each frame covers a share of what is left, so the glide starts fast and slows down: at a rate of
// 10 and a frame of 0.02 s the share is 0.2, which takes a distance of 800 to 640 and then 512.
void LevelsScrollSnapRect::onFrame() {
    if (!_lerp) return;
    eng::UiRect* container = _container.get();
    if (!container) return;
    const float t = std::min(decelerationRate * eng::engine().time().deltaTime, 1.0f);
    container->anchoredPosition = eng::Vec2::lerp(container->anchoredPosition, _lerpTo, t);
    // 0.25 is 0.5 units squared. Covering a share of the rest each time only creeps closer, so the
    // last bit is a jump.
    if (sqrDistance(container->anchoredPosition, _lerpTo) < 0.25f) {
        container->anchoredPosition = _lerpTo;
        _lerp = false;
        // Otherwise the scroll view's inertia would carry the content off the page.
        if (auto* scroll = _scrollRectComponent.get()) scroll->velocity = {};
    }
    if (_showPageSelection) SetPageSelection(GetNearestPage());
}

// Stops the glide so that it does not pull against the player's drag. Clearing _dragging makes the
// next OnDrag record a new start.
void LevelsScrollSnapRect::OnBeginDrag() {
    _lerp = false;
    _dragging = false;
}

void LevelsScrollSnapRect::OnEndDrag() {
    eng::UiRect* container = _container.get();
    if (!container) return;
    const eng::Vec2 here = container->anchoredPosition;
    // The sign is chosen so that a positive value means forward on both axes: horizontal content
    // moves to lower x for later pages, vertical content to higher y.
    const float d = _horizontal ? _startPosition.x - here.x : here.y - _startPosition.y;
    // In the clock's own double precision: two float readings of a clock hours
    // in differ by whole steps of its rounding. A drag within a microsecond of
    // the threshold counts as reaching it.
    const double elapsed = eng::engine().time().realTime - _timeStamp;
    const float len = std::abs(d);
    // With the default settings and 800-unit pages, a drag of 150 units in 0.2 s flips a page. The
    // same 150 in 0.5 s goes to the nearest page, which is the one it started from if the content
    // was at rest there.
    if (elapsed < static_cast<double>(fastSwipeThresholdTime) - 1e-6 && len > static_cast<float>(fastSwipeThresholdDistance) &&
        len < static_cast<float>(_fastSwipeThresholdMaxLimit)) {
        if (d > 0)
            NextScreen();
        else
            PreviousScreen();
    } else {
        LerpToPage(GetNearestPage());
    }
    _dragging = false;
}

// The first call of a drag takes the time and place that OnEndDrag measures from; later calls only
// move the icon mark.
void LevelsScrollSnapRect::OnDrag() {
    eng::UiRect* container = _container.get();
    if (!container) return;
    if (!_dragging) {
        _dragging = true;
        _timeStamp = eng::engine().time().realTime;
        _startPosition = container->anchoredPosition;
    } else if (_showPageSelection) {
        SetPageSelection(GetNearestPage());
    }
}

// Must run before SetPageSelection, which does nothing while _showPageSelection is false. One icon
// per page is required, since the page index is used as the icon index.
void LevelsScrollSnapRect::InitPageSelection() {
    _showPageSelection = unselectedPage != nullptr && selectedPage != nullptr;
    if (!_showPageSelection) return;
    eng::Node* icons = pageSelectionIcons.get();
    if (!icons || static_cast<int>(icons->childCount()) != _pageCount) {
        eng::Log::warning("Different count of pages and selection icons - will not show page selection");
        _showPageSelection = false;
        return;
    }
    // No icon is marked yet, so the first SetPageSelection cannot match the old index and return
    // early.
    _previousPageSelectionIndex = -1;
    _pageSelectionImages.clear();
    for (std::size_t i = 0; i < icons->childCount(); ++i) {
        auto* image = icons->child(i)->get<eng::UiImage>();
        if (!image)
            eng::Log::warning("Page selection icon at position " + std::to_string(i) + " is missing Image component");
        // An entry is added even for a missing image, to keep icon numbers equal to page numbers;
        // SetPageSelection passes over it.
        _pageSelectionImages.emplace_back(image);
    }
}

// Called on every frame of a glide, so it leaves early unless the page changed. Just two icons are
// touched: the old one and the new one.
void LevelsScrollSnapRect::SetPageSelection(int index) {
    if (!_showPageSelection || index == _previousPageSelectionIndex) return;
    const int count = static_cast<int>(_pageSelectionImages.size());
    auto mark = [&](int i, eng::Sprite* sprite) {
        if (i < 0 || i >= count) return;
        if (auto* image = _pageSelectionImages[static_cast<std::size_t>(i)].get()) {
            image->sprite = sprite;
            image->setNativeSize();
        }
    };
    // On the first call the old index is -1 and fails the range test in mark, so the other icons
    // keep the sprite the scene gave them.
    mark(_previousPageSelectionIndex, unselectedPage);
    mark(index, selectedPage);
    _previousPageSelectionIndex = index;
}

// One step of the advance per routine: wait, move, start the next. Starting it twice runs two
// chains side by side, each with its own two-second wait.
eng::Routine LevelsScrollSnapRect::LoadNextScreenAutomatically() {
    eng::Log::info("_pageSelectionImages" + std::to_string(_pageSelectionImages.size()));
    // _currentPage is read after the wait, so a page the player turned to meanwhile is the one it
    // goes on from.
    co_await eng::WaitRealSeconds{2};
    // The last page is taken from the pages themselves: with icons in use the
    // two counts agree, and without icons the icon list would say "none".
    if (_currentPage == _pageCount - 1) {
        // With 3 pages, page 2 equals 3 - 1 and the advance wraps to page 0.
        _currentPage = -1;
        LerpToPage(0);
        eng::Log::info("Pre" + std::to_string(_currentPage));
    } else {
        LerpToPage(_currentPage + 1);
        eng::Log::info("Next" + std::to_string(_currentPage));
    }
    startRoutine(LoadNextScreenAutomatically());
}

REGISTER_COMPONENT(LevelsScrollSnapRect) {
    t.field("startingPage", &LevelsScrollSnapRect::startingPage);
    t.field("fastSwipeThresholdTime", &LevelsScrollSnapRect::fastSwipeThresholdTime);
    t.field("fastSwipeThresholdDistance", &LevelsScrollSnapRect::fastSwipeThresholdDistance);
    t.field("decelerationRate", &LevelsScrollSnapRect::decelerationRate);
    t.field("prevButton", &LevelsScrollSnapRect::prevButton);
    t.field("nextButton", &LevelsScrollSnapRect::nextButton);
    t.field("unselectedPage", &LevelsScrollSnapRect::unselectedPage);
    t.field("selectedPage", &LevelsScrollSnapRect::selectedPage);
    t.field("pageSelectionIcons", &LevelsScrollSnapRect::pageSelectionIcons);
    // Working state; the start-up recomputes all of it.
    t.field("_fastSwipeThresholdMaxLimit", &LevelsScrollSnapRect::_fastSwipeThresholdMaxLimit);
    t.field("_scrollRectComponent", &LevelsScrollSnapRect::_scrollRectComponent);
    t.field("_scrollRectRect", &LevelsScrollSnapRect::_scrollRectRect);
    t.field("_container", &LevelsScrollSnapRect::_container);
    t.field("_horizontal", &LevelsScrollSnapRect::_horizontal);
    t.field("_pageCount", &LevelsScrollSnapRect::_pageCount);
    t.field("_currentPage", &LevelsScrollSnapRect::_currentPage);
    t.field("_lerp", &LevelsScrollSnapRect::_lerp);
    t.field("_lerpTo", &LevelsScrollSnapRect::_lerpTo);
    t.field("_pagePositions", &LevelsScrollSnapRect::_pagePositions);
    t.field("_dragging", &LevelsScrollSnapRect::_dragging);
    t.field("_timeStamp", &LevelsScrollSnapRect::_timeStamp);
    t.field("_startPosition", &LevelsScrollSnapRect::_startPosition);
    t.field("_showPageSelection", &LevelsScrollSnapRect::_showPageSelection);
    t.field("_previousPageSelectionIndex", &LevelsScrollSnapRect::_previousPageSelectionIndex);
    t.field("_pageSelectionImages", &LevelsScrollSnapRect::_pageSelectionImages);
    t.op("NextScreen", &LevelsScrollSnapRect::NextScreen);
    t.op("PreviousScreen", &LevelsScrollSnapRect::PreviousScreen);
    t.op("SetPage", &LevelsScrollSnapRect::SetPage);
    t.op("LerpToPage", &LevelsScrollSnapRect::LerpToPage);
    // Scenes may start the self-repeating advance by name.
    t.opFn("LoadNextScreenAutomatically", 0, [](LevelsScrollSnapRect& s, const std::vector<eng::Arg>&) {
        s.startRoutine(s.LoadNextScreenAutomatically());
    });
}

}  // namespace game
