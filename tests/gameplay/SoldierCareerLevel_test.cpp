// A soldier career level of the multi-bus scene played frame by frame: the
// start, the intro, the route with its checkpoints and a traffic light, the
// pickup, the drop and the completion; then the same level again, lost on a mine.

#include <gtest/gtest.h>

#include "CareerTestWorld.h"
#include "gameplay/Bomb_Blast.h"
#include "gameplay/Bus_Colliders.h"
#include "gameplay/CheckPoint_Trigger.h"
#include "gameplay/Drop_Soldiers.h"
#include "gameplay/Game_Manager.h"
#include "gameplay/Pick_Soldiers.h"
#include "gameplay/Soldier_Find_Bus_Path.h"
#include "gameplay/StartLerpCameraMove.h"
#include "gameplay/Traffic_Signal_Wait.h"
#include "packages/camshake.h"
#include "engine/log.h"
#include "packages/pathfollow.h"
#include "engine/render.h"
#include "packages/sceneloader.h"

using namespace eng;
using namespace careertest;

namespace {

constexpr int kBus = 1;     // the garage bus in use
constexpr int kLevel = 7;   // career level 7 plays in slot 2
constexpr int kSlot = 2;

// Handles into the scene as built; rebuilt on every load.
struct SoldierScene {
    Narrator narrator;
    game::Game_Manager* gm = nullptr;
    Node* bus = nullptr;
    Node* controls = nullptr;
    Node* startBtn = nullptr;
    Node* mainCam = nullptr;
    Node* cam2 = nullptr;
    Animator* busSide = nullptr;
    Node* level = nullptr;
    Node* cp[3] = {};
    Node* light = nullptr;
    Node* pickup = nullptr;
    std::vector<Node*> boarding;
    Node* dropZone = nullptr;
    std::vector<Node*> leaving;
    Node* complete = nullptr;
    Node* fail = nullptr;
    Node* pickCoins = nullptr;
    UiText* totalText = nullptr;

    Node* soldier(Engine& en, const std::string& name, Vec3 at, Node* parent) {
        Node* s = en.createNode(name, parent);
        s->setPosition(at);
        s->add<CapsuleCollider>();
        s->add<Animator>([](Animator& a) { a.setEnabled(false); });
        s->add<PathMover>([](PathMover& m) {
            m.speed = 4;
            m.setEnabled(false);
        });
        return s;
    }

    void build(Engine& en) {
        *this = SoldierScene{};
        makeAds(en);
        narrator = makeNarrator(en);
        en.createNode("CheckPoint_Sound")->add<AudioSource>();
        mainCam = en.createNode("MainCam");
        mainCam->add<Camera>();
        auto* shaker = mainCam->add<CameraShaker>();
        controls = en.createNode("AllControls");
        startBtn = en.createNode("StartEngine");
        startBtn->hide();
        Node* fade = en.createNode("Fade");
        fade->hide();
        pickCoins = en.createNode("PickCoinsText");
        pickCoins->hide();
        Node* getCoins = en.createNode("GetCoins");
        getCoins->hide();
        complete = en.createNode("CompletePanel");
        complete->hide();
        totalText = en.createNode("total", complete)->add<UiText>();
        fail = en.createNode("FailPanel");
        fail->hide();
        busSide = en.createNode("BusSideAnim")->add<Animator>([](Animator& a) { a.setEnabled(false); });

        // The boarding path rides on whichever bus is in use.
        Node* busPath = en.createNode("BusPath");
        en.createNode("outside", busPath)->setLocalPosition({3, 0, 0});
        en.createNode("door", busPath)->setLocalPosition({1, 0, 0});
        busPath->add<PathContainer>();

        // Every garage bus; the scene keeps them hidden until one is chosen.
        std::vector<Node*> buses;
        for (int i = 0; i < 5; ++i) {
            Node* b = makeBus(en, {0, 0, -200.0f - 20 * i});
            b->hide();
            b->add<Animator>();
            Node* doorMark = en.createNode("doorMark", b);
            Node* c2 = en.createNode("Cam2", b);
            c2->add<Camera>([](Camera& c) { c.setEnabled(false); });
            b->add<game::Bus_Colliders>([&](game::Bus_Colliders& bc) {
                bc.BusPath = busPath;
                bc.BusPathPosition = doorMark;
                bc.Cam2 = c2;
            });
            if (i == kBus) cam2 = c2;
            buses.push_back(b);
        }
        bus = buses[kBus];

        std::vector<Node*> slots, starts;
        for (int i = 0; i < 5; ++i) {
            slots.push_back(en.createNode("Level" + std::to_string(i)));
            slots.back()->hide();
            starts.push_back(en.createNode("Start" + std::to_string(i)));
            starts.back()->setPose({100.0f * i, 0, 0}, Quat::identity());
        }
        level = slots[kSlot];
        const float x0 = 100.0f * kSlot;

        // The intro: two legs between tagged markers, then the follow camera.
        Node* m1 = en.createNode("mark1", level);
        m1->setTag("StartCamPos1");
        m1->setPosition({x0 - 30, 20, -30});
        Node* m2 = en.createNode("mark2", level);
        m2->setTag("StartCamPos2");
        m2->setPosition({x0 + 30, 20, -30});
        en.createNode("IntroCam", level)->add<game::StartLerpCameraMove>([&](game::StartLerpCameraMove& s) {
            s.repeatable = true;
            s.follow_cam = mainCam->get<Camera>();
            s.FadeImage = fade;
            s.Controls = controls;
        });

        // The route: two checkpoints, the second of which turns the light on, and a last one.
        for (int i = 0; i < 3; ++i) cp[i] = makeTrigger(en, "cp" + std::to_string(i), {x0, 0, 20.0f + 20 * i}, {8, 4, 2});
        for (Node* c : cp) c->setParent(level);
        light = en.createNode("TrafficLight", level);
        light->hide();
        Node* lamps[4];
        for (int i = 0; i < 4; ++i) lamps[i] = en.createNode("lamp" + std::to_string(i), light->parent());
        light->add<game::Traffic_Signal_Wait>([&](game::Traffic_Signal_Wait& t) {
            t.All_Controls = controls;
            t.RedLight1 = lamps[0];
            t.RedLight2 = lamps[1];
            t.YellowLight = lamps[2];
            t.GreenLight = lamps[3];
        });
        cp[1]->hide();
        cp[0]->add<game::CheckPoint_Trigger>([&](game::CheckPoint_Trigger& c) { c.Next_check = cp[1]; });
        cp[1]->add<game::CheckPoint_Trigger>([&](game::CheckPoint_Trigger& c) { c.Next_check = light; });
        cp[2]->add<game::CheckPoint_Trigger>([](game::CheckPoint_Trigger& c) { c.Last = true; });

        // The drop, shown once the soldiers are aboard.
        dropZone = makeTrigger(en, "DropZone", {x0, 0, 140}, {8, 4, 2});
        dropZone->setParent(level);
        dropZone->add<MeshRenderer>();
        dropZone->hide();
        Node* dropMark = en.createNode("DropMarker", dropZone);
        Node* wreckCam = en.createNode("DestroyCam");
        wreckCam->add<Camera>([](Camera& c) { c.setEnabled(false); });
        auto* drop = dropZone->add<game::Drop_Soldiers>([&](game::Drop_Soldiers& d) {
            d.MainCam = mainCam;
            d.DestroyCam = wreckCam;
            d.Fade = fade;
            d.coinsText = pickCoins;
            d.get_Coins = getCoins;
            d.Drop_Point = dropMark;
            d.CompletePenal = complete;
        });
        for (int i = 0; i < 2; ++i) {
            Node* s = soldier(en, "leaver" + std::to_string(i), {x0 + 2, 0, 140}, level);
            s->hide();
            s->get<PathMover>()->setEnabled(true);  // walks off as soon as it is shown
            s->get<PathMover>()->path = en.createNode("leavePath" + std::to_string(i), level)->add<PathContainer>();
            Node* p = &s->get<PathMover>()->path->node();
            en.createNode("a", p)->setPosition({x0 + 2, 0, 140});
            en.createNode("b", p)->setPosition({x0 + 10, 0, 140.0f + 4 * i});
            drop->Soldiers.emplace_back(s);
            leaving.push_back(s);
        }
        leaving.back()->get<PathMover>()->onPathEnd = {Binding{Ref<Component>(drop), "Soldiers_Droped", {}},
                                                        Binding{Ref<Component>(drop), "GetcOins", {}}};

        // The pickup: three soldiers walk to the bus's door along the bus's path.
        pickup = makeTrigger(en, "Pickup", {x0, 0, 100}, {8, 4, 2});
        pickup->setParent(level);
        pickup->add<MeshRenderer>();
        Node* marker = en.createNode("PickupMarker", level);
        auto* pick = pickup->add<game::Pick_Soldiers>([&](game::Pick_Soldiers& p) {
            p.Bus_anim = busSide;
            p.MainCam = mainCam;
            p.Fade = fade;
            p.coinsText = pickCoins;
            p.get_Coins = getCoins;
            p.Drop_Point = dropZone;
            p.CheckPoint = marker;
        });
        for (int i = 0; i < 3; ++i) {
            Node* s = soldier(en, "boarder" + std::to_string(i), {x0 + 8 + 2.0f * i, 0, 92}, level);
            s->get<PathMover>()->moveToPath = true;
            s->add<game::Soldier_Find_Bus_Path>();
            pick->Soldiers.emplace_back(s);
            boarding.push_back(s);
        }
        // The farthest soldier's arrival ends the boarding.
        boarding.back()->get<PathMover>()->onPathEnd = {Binding{Ref<Component>(pick), "Soldiers_Picked", {}},
                                                         Binding{Ref<Component>(pick), "GetcOins", {}}};

        // A mine beside the road.
        Node* mine = makeTrigger(en, "Mine", {x0 - 20, 0, 30});
        mine->setParent(level);
        mine->add<MeshRenderer>();
        en.createNode("charge", mine);
        Node* blast = en.createNode("Blast");
        blast->add<Particles>();
        mine->add<game::Bomb_Blast>([&](game::Bomb_Blast& b) {
            b.DestroyCam = wreckCam;
            b.Blast_Particels = blast;
            b.Fail_Penal = fail;
            b.Main_Cam = mainCam;
            b.CamShake = shaker;
        });

        gm = en.createNode("GameManager")->add<game::Game_Manager>([&](game::Game_Manager& g) {
            g.Environment = en.createNode("Environment");
            g.AllControls = controls;
            g.StartEngineBtn = startBtn;
            g.PausePenal = en.createNode("PausePanel");
            g.VideoNotAvailablePenal = en.createNode("NoVideo");
            for (Node* n : slots) g.Levels.emplace_back(n);
            for (Node* n : buses) g.Buses.emplace_back(n);
            for (Node* n : starts) g.StartPositions.emplace_back(n);
            Node* panel = en.createNode("RewardTexts", complete);
            g.LevelRewardText = en.createNode("lr", panel)->add<UiText>();
            g.BonusRewardText = en.createNode("br", panel)->add<UiText>();
            g.TotalRewardText = totalText;
        });
    }
};

// The player: drives straight at a steady speed, but only with the controls
// on screen and the bus not held. Every frame collects the narration.
struct Player {
    Engine& e;
    SoldierScene& s;
    bool step() {
        frames(e, 1);
        s.narrator.collect();
        return true;
    }
    bool canDrive() const { return s.controls->activeInTree() && !s.bus->get<RigidBody>()->isKinematic(); }
    // Drives towards `to` until there (or until `stop` holds); returns the
    // seconds it took, or -1 if not done within `limit` seconds.
    double driveTo(Vec3 to, double limit = 60, const std::function<bool()>& stop = {}, float speed = 10) {
        double t = 0;
        while (Vec3::distance(s.bus->position(), to) > 1e-3f && !(stop && stop())) {
            if (t > limit) return -1;
            if (canDrive()) s.bus->setPosition(Vec3::moveTowards(s.bus->position(), to, speed * static_cast<float>(kFrame)));
            step();
            t += kFrame;
        }
        return t;
    }
    // Waits until `cond` holds; the seconds it took, or -1.
    double waitFor(const std::function<bool()>& cond, double limit = 30) {
        double t = 0;
        while (!cond()) {
            if (t > limit) return -1;
            step();
            t += kFrame;
        }
        return t;
    }
};

struct CareerRun {
    Engine e;
    SoldierScene s;
    CareerRun() {
        e.addScene("MainMenu", [](Engine&) {});
        e.addScene("Game_Play 2", [this](Engine& en) { s.build(en); });
        auto& st = e.store();
        st.writeInt("Mode", 3);
        st.writeInt("Level", kLevel);
        st.writeInt("Vehicle", kBus);
        st.writeInt("TotalCoins", 1000);
        st.writeInt("CareerUnlock", kLevel);
        e.openScene("Game_Play 2");
    }
};
}  // namespace

TEST(SoldierCareerLevel, PickupDropAndCompletionThenAMineFailsTheRetry) {
    CareerRun run;
    Engine& e = run.e;
    SoldierScene& s = run.s;
    Player p{e, s};
    Log::clear();
    p.step();

    // Start: bus 1 at slot 2's start pose, slot 2 shown, the start button up.
    const float x0 = 100.0f * kSlot;
    EXPECT_EQ(s.gm->lvl, kSlot);
    EXPECT_TRUE(s.bus->activeInTree());
    EXPECT_EQ(s.bus->position(), (Vec3{x0, 0, 0}));
    EXPECT_TRUE(s.level->activeInTree());
    EXPECT_TRUE(s.startBtn->shown());
    EXPECT_EQ(game::Bus_Colliders::instance->node().name(), "Bus");
    EXPECT_EQ(&game::Bus_Colliders::instance->node(), s.bus);

    // Intro: two 3-second legs with the bus held and the controls away.
    EXPECT_FALSE(p.canDrive());
    double intro = p.waitFor([&] { return p.canDrive(); });
    EXPECT_NEAR(intro, 6.0, 0.1);
    EXPECT_TRUE(s.mainCam->get<Camera>()->enabled());
    EXPECT_EQ(s.narrator.played, (std::vector<std::string>{"StartMsg"}));

    // Route: the first checkpoint reveals the second, which turns the light on.
    ASSERT_GT(p.driveTo({x0, 0, 34}), 0);
    EXPECT_EQ(e.findByName("cp0"), nullptr);
    EXPECT_TRUE(s.cp[1]->shown());
    ASSERT_GT(p.driveTo({x0, 0, 36}), 0);
    EXPECT_EQ(e.findByName("cp1"), nullptr);
    EXPECT_TRUE(s.light->shown());
    // The light holds the bus from red to green: 1 s to red, 3.5 s more until the controls return.
    double held = p.driveTo({x0, 0, 58});
    EXPECT_GT(held, 4.4);
    EXPECT_FALSE(s.light->shown());
    EXPECT_TRUE(s.controls->shown());
    EXPECT_EQ(e.findByName("cp2"), nullptr);  // the last checkpoint just goes

    // Pickup: the bus stops at the stop and the soldiers walk aboard.
    auto held_ = [&] { return s.bus->get<RigidBody>()->isKinematic(); };
    ASSERT_GT(p.driveTo({x0, 0, 120}, 60, held_), 0);
    EXPECT_TRUE(s.bus->get<RigidBody>()->isKinematic());
    const float stoppedAt = s.bus->position().z;
    EXPECT_LT(stoppedAt, 100);
    EXPECT_FALSE(s.pickup->get<BoxCollider>()->enabled());
    EXPECT_FALSE(s.pickup->get<MeshRenderer>()->enabled());
    EXPECT_FALSE(s.mainCam->get<Camera>()->enabled());
    EXPECT_TRUE(s.cam2->get<Camera>()->enabled());
    EXPECT_FALSE(s.busSide->flag("Pick2"));  // a first arrival
    for (Node* b : s.boarding) EXPECT_TRUE(b->get<PathMover>()->walking());
    EXPECT_EQ(e.store().readInt("TotalCoins"), 1000);
    double boarding = p.waitFor([&] { return !s.boarding[0]->shown(); });
    EXPECT_GT(boarding, 1.0);
    EXPECT_FALSE(s.bus->get<RigidBody>()->isKinematic());
    EXPECT_TRUE(s.mainCam->get<Camera>()->enabled());
    EXPECT_FALSE(s.cam2->get<Camera>()->enabled());
    EXPECT_TRUE(s.dropZone->shown());
    EXPECT_EQ(e.store().readInt("TotalCoins"), 1000 + 499);
    EXPECT_TRUE(s.pickCoins->shown());
    p.waitFor([&] { return !s.pickCoins->shown(); });
    EXPECT_EQ(s.narrator.played, (std::vector<std::string>{"StartMsg", "PickSoldier", "GotoDropLocation"}));

    // Drop: the soldiers walk off; the level is paid and the unlock rises 3 s later.
    ASSERT_GT(p.driveTo({x0, 0, 160}, 60, held_), 0);
    EXPECT_TRUE(s.bus->get<RigidBody>()->isKinematic());
    EXPECT_TRUE(s.leaving[0]->shown());
    double paid = p.waitFor([&] { return !s.totalText->text().empty(); });
    EXPECT_GT(paid, 0);
    EXPECT_EQ(e.store().readInt("TotalCoins"), 1000 + 499 + 499 + 4400);
    EXPECT_EQ(s.totalText->text(), "4400");
    EXPECT_EQ(e.store().readInt("CareerUnlock"), kLevel);
    EXPECT_FALSE(s.complete->shown());
    double panel = p.waitFor([&] { return s.complete->shown(); });
    EXPECT_NEAR(panel, 3.0, 2 * kFrame);
    EXPECT_EQ(e.store().readInt("CareerUnlock"), kLevel + 1);
    EXPECT_TRUE(Log::has("ShowBanner2: TopRight"));
    EXPECT_TRUE(Log::has("ShowBanner: BottomRight"));
    EXPECT_FALSE(s.leaving[0]->get<PathMover>()->walking());
    EXPECT_TRUE(s.leaving[0]->get<Animator>()->flag("Idle"));
    p.waitFor([&] { return s.narrator.played.size() == 5; }, 3);
    EXPECT_EQ(s.narrator.played, (std::vector<std::string>{"StartMsg", "PickSoldier", "GotoDropLocation",
                                                           "DropsSoldiers", "GoodJobDriver"}));

    EXPECT_EQ(faults(), "");

    // The retry: Restart reloads the scene with the same level; this time the bus finds the mine.
    s.gm->Restart();
    p.step();
    EXPECT_EQ(e.sceneName(), "Game_Play 2");
    EXPECT_EQ(e.store().readInt("Level"), kLevel);
    ASSERT_GT(p.waitFor([&] { return p.canDrive(); }), 5.9);
    Log::clear();
    const int coins = e.store().readInt("TotalCoins");
    s.narrator.played.clear();
    ASSERT_GT(p.driveTo({x0 - 20, 0, 30}, 10, [&] { return !s.bus->get<BoxCollider>()->enabled(); }), 0);
    EXPECT_FALSE(s.bus->get<BoxCollider>()->enabled());
    double failed = p.waitFor([&] { return s.fail->shown(); }, 20);
    EXPECT_NEAR(failed, 8.2, 3 * kFrame);
    EXPECT_FALSE(s.bus->shown());
    EXPECT_EQ(s.narrator.played, (std::vector<std::string>{"LevelFailed", "YouBusted"}));
    EXPECT_TRUE(Log::has("ShowBanner2: TopRight"));
    EXPECT_TRUE(Log::has("ShowBanner: BottomRight"));
    EXPECT_EQ(e.store().readInt("TotalCoins"), coins);
    EXPECT_EQ(e.store().readInt("CareerUnlock"), kLevel + 1);
    EXPECT_FALSE(s.complete->shown());
    EXPECT_EQ(faults(), "");
}
