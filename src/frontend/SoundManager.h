#pragma once
// Applies the stored sound setting to the global audio pause. One instance is
// kept for the whole run; a later one still applies the setting and then
// destroys its own object, so every scene that carries one re-applies it.

#include "engine/component.h"
#include "engine/ref.h"

namespace game {

class SoundManager : public eng::Component {
public:
    static inline eng::Ref<SoundManager> SoundInstance;

    void onCreate() override;
};

}  // namespace game
