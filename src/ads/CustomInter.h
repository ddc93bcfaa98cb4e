#pragma once
// Button handlers of an in-house promotion panel: open its link, or close it.

#include <string>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class CustomInter : public eng::Component {
public:
    void OpenURL(std::string str);
    void CloseAd(eng::Ref<eng::Node> obj);
};

}  // namespace game
