/*
 * Calls the promotion panel's two handlers, by name as buttons do and directly, and checks the
 * opened link and the nodes' visibility.
 */
#include "ads/CustomInter.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

using namespace eng;

TEST(CustomInterTest, ButtonsOpenTheLinkAndClosePanels) {
    Engine e;
    Node* panel = nullptr;
    Node* hidden = nullptr;
    game::CustomInter* ci = nullptr;
    e.openScene("menu", [&](Engine& en) {
        panel = en.createNode("Promo");
        hidden = en.createNode("Closed");
        hidden->hide();
        ci = panel->add<game::CustomInter>();
    });
    // As the scene's buttons call them: by name.
    EXPECT_TRUE(invoke(*ci, "OpenURL", {std::string("https://example.com/more")}));
    EXPECT_EQ(e.app().openedLinks(), (std::vector<std::string>{"https://example.com/more"}));

    EXPECT_TRUE(invoke(*ci, "CloseAd", {Ref<Node>(panel)}));
    EXPECT_FALSE(panel->shown());
    ci->CloseAd(hidden);
    EXPECT_FALSE(hidden->shown());

    // A null node must give exactly one error line; clearing first keeps earlier lines out of the
    // count.
    Log::clear();
    ci->CloseAd(nullptr);
    EXPECT_EQ(Log::lines().size(), 1u);
    EXPECT_EQ(Log::lines()[0].level, LogLevel::Error);
}
