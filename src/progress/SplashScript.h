#pragma once
// The first screen. After a short wait it loads the start loading scene in
// the background with activation held back, shows the prompt once the load
// is ready, and lets a tap switch to it.

#include <memory>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace eng {
class UiText;
struct BackgroundLoad;
}  // namespace eng

namespace game {

class SplashScript : public eng::Component {
public:
    float TimeToLoadScene = 0;
    eng::Ref<eng::UiText> m_Text;

    void onCreate() override;
    void onFirstFrame() override;

    void MyFun();
    eng::Routine MyFun2();
};

}  // namespace game
