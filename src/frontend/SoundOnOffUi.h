#pragma once
// The sound on/off button: flips the global pause of all audio, remembers the
// choice in "SoundOnOrOff" and shows the matching sprite.

#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"
#include "platform/render.h"

namespace game {

class SoundOnOffUi : public eng::Component {
public:
    eng::Sprite* SoundOnSprite = nullptr;
    eng::Sprite* SoundOffSprite = nullptr;
    eng::Ref<eng::Node> SoundButton;

    void SoundOnOffSprite();

private:
    void showSprite(eng::Sprite* s);
};

}  // namespace game
