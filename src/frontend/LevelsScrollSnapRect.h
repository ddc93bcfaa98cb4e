#pragma once
// Pages a scroll view's content: lays its children out side by side (or one
// above the other) at the window's size, lets the player drag freely and on
// release flips one page on a quick swipe or glides to the nearest page.
// Optional previous/next buttons, page icons and a self-repeating advance.

#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace game {

class LevelsScrollSnapRect : public eng::Component, public eng::DragHandler {
public:
    // Settings from the scene.
    int startingPage = 0;
    float fastSwipeThresholdTime = 0.3f;
    int fastSwipeThresholdDistance = 100;
    float decelerationRate = 10;
    eng::Ref<eng::Node> prevButton;
    eng::Ref<eng::Node> nextButton;
    eng::Sprite* unselectedPage = nullptr;
    eng::Sprite* selectedPage = nullptr;
    eng::Ref<eng::Node> pageSelectionIcons;

    // Working state (public so the scene tools and tests can look at it).
    int _fastSwipeThresholdMaxLimit = 0;
    eng::Ref<eng::UiScrollView> _scrollRectComponent;
    eng::Ref<eng::UiRect> _scrollRectRect;
    eng::Ref<eng::UiRect> _container;
    bool _horizontal = true;
    int _pageCount = 0;
    int _currentPage = 0;
    bool _lerp = false;
    eng::Vec2 _lerpTo{};
    std::vector<eng::Vec2> _pagePositions;
    bool _dragging = false;
    double _timeStamp = 0;  // real time the drag began
    eng::Vec2 _startPosition{};
    bool _showPageSelection = false;
    int _previousPageSelectionIndex = -1;
    std::vector<eng::Ref<eng::UiImage>> _pageSelectionImages;

    void onFirstFrame() override;
    void onFrame() override;

    void OnBeginDrag() override;
    void OnEndDrag() override;
    void OnDrag() override;

    void NextScreen();
    void PreviousScreen();
    void SetPage(int index);
    void LerpToPage(int index);
    int GetNearestPage() const;
    eng::Routine LoadNextScreenAutomatically();

    void SetPagePositions();
    void InitPageSelection();
    void SetPageSelection(int index);

private:
    // Page index kept within the strip; false when there are no pages.
    bool clampPage(int& index) const;
};

}  // namespace game
