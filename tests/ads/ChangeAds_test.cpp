/*
 * Checks that a node with ChangeAds is removed once it is shown for a frame, that one under a
 * hidden parent stays until the parent is shown, and that no link is opened.
 */
#include "ads/ChangeAds.h"

#include <gtest/gtest.h>

#include "engine/engine.h"

using namespace eng;

TEST(ChangeAdsTest, PromotionImageIsNeverOnShow) {
    Engine e;
    Node* shownParent = nullptr;
    Node* hiddenParent = nullptr;
    e.openScene("menu", [&](Engine& en) {
        shownParent = en.createNode("Menu");
        en.createNode("PromoA", shownParent)->add<game::ChangeAds>([](game::ChangeAds& c) {
            c.currentUrl = "https://example.com/a";
        });
        hiddenParent = en.createNode("Later");
        hiddenParent->hide();
        en.createNode("PromoB", hiddenParent)->add<game::ChangeAds>();
    });
    // Turns false when the node is destroyed, where a raw pointer would dangle.
    Ref<Node> b(hiddenParent->child(0));
    e.step(1.0 / 60);
    EXPECT_EQ(shownParent->childCount(), 0u);
    EXPECT_EQ(e.findByName("PromoA"), nullptr);
    EXPECT_TRUE(b);  // not shown yet, so still there

    for (int i = 0; i < 3; ++i) {
        hiddenParent->show();
        e.step(1.0 / 60);
        hiddenParent->hide();
    }
    EXPECT_FALSE(b);
    EXPECT_TRUE(e.app().openedLinks().empty());
}
