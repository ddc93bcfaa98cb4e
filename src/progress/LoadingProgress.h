#pragma once
// A progress bar that counts up by one percent every 0.05 s and, once it is
// full, loads the scene at build position `nextScene` once. It counts to
// `PeakValue`, so only a peak of 100 or more ever fills the bar.

#include "engine/component.h"
#include "engine/ref.h"

namespace eng {
class UiSlider;
class UiText;
}  // namespace eng

namespace game {

class LoadingProgress : public eng::Component {
public:
    float PeakValue = 99;
    float FunWait = 0;
    eng::Ref<eng::UiSlider> LoadingLine;
    int nextScene = 0;
    int loop = 0;

    void onCreate() override;
    void onFrame() override;
    void onHide() override;

    void LoadingProcessCall();

private:
    eng::Ref<eng::UiText> percentText_;
};

}  // namespace game
