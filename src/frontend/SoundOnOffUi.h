#pragma once
// The sound on/off button: flips the global pause of all audio, remembers the
// choice in "SoundOnOrOff" and shows the matching sprite.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/render.h"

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
