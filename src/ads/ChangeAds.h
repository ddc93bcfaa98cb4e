#pragma once
// An in-house promotion image that this game never puts on show: whenever it
// is shown it removes its own object. Its pictures, links and buttons are kept
// so that the scenes that carry it still load.

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/render.h"

namespace game {

class ChangeAds : public eng::Component {
public:
    std::vector<eng::Sprite*> AdImg;
    std::vector<std::string> Url;
    std::string currentUrl;

    void onShow() override;

    void OpenURL();
    void CloseAd(eng::Ref<eng::Node> obj);
};

}  // namespace game
