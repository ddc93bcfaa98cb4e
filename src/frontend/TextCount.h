#pragma once
// Counts the number in its label up to the number it started with: a value
// above 50 counts up over the last 50, one per frame; a smaller one shows at
// once. Any audio on the object loops while counting. Removes itself when done.

#include "engine/component.h"

namespace game {

class TextCount : public eng::Component {
public:
    bool count = true;
    int Limit = 0;
    int counter = 0;

    void onFirstFrame() override;
    void onLateFrame() override;

private:
    bool ready_ = false;
};

}  // namespace game
