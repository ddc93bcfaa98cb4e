// What the player hears, read back from SDL's disk audio driver: the mixed
// output goes to a raw file (48 kHz, 16-bit, stereo) at real-time pace, so
// each case plays a second or two. A frame's "mark" is how many frames the
// mixer had written when the main thread queued that frame's changes; what
// those changes do is heard from the mark on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "client/audio/audio_output.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "frontend/SoundManager.h"
#include "frontend/SoundOnOffUi.h"
#include "gameplay/Game_Manager.h"
#include "gameplay/Player_Bus_Script.h"
#include "packages/vehicle.h"
#include "store/store.h"

using namespace eng;
using client::audio::AudioOutput;

namespace {

constexpr int kRate = 48000;
constexpr double kFrame = 1.0 / 60;

// One run of the disk driver: open, play frames in real time, close, read.
struct DiskRun {
    std::string file;
    AudioOutput out;
    std::vector<std::int16_t> pcm;
    std::chrono::steady_clock::time_point start;
    double played = 0;

    DiskRun() {
        static int n = 0;
        file = (std::filesystem::temp_directory_path() /
                ("busgame_audio_" + std::to_string(::getpid()) + "_" + std::to_string(n++) + ".raw"))
                   .string();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        std::string error;
        EXPECT_TRUE(out.open(error)) << error;
        start = std::chrono::steady_clock::now();
    }
    ~DiskRun() {
        out.close();
        std::filesystem::remove(file);
    }

    // Steps `e` for `seconds` at 60 frames a second, feeding the output after
    // each frame and keeping to the wall clock; `each` runs before each step.
    void play(Engine& e, double seconds, const std::function<void()>& each = {}) {
        for (double t = 0; t < seconds; t += kFrame) {
            if (each) each();
            e.step(kFrame);
            out.update(e);
            played += kFrame;
            std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(played)));
        }
    }
    std::uint64_t mark() const { return out.mixer().framesMixed(); }

    void finish() {
        out.close();
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        pcm.resize(bytes.size() / 2);
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
        // SDL writes silence of its own while the device starts; marks count
        // the mixer's frames, so drop what came before them.
        const std::uint64_t mixed = out.mixer().framesMixed();
        if (frames() > mixed) pcm.erase(pcm.begin(), pcm.begin() + 2 * (frames() - mixed));
    }
    std::size_t frames() const { return pcm.size() / 2; }

    // RMS of one channel (0 left, 1 right, -1 both) over output frames [from, to).
    double rms(std::uint64_t from, std::uint64_t to, int channel = -1) const {
        to = std::min<std::uint64_t>(to, frames());
        double sum = 0;
        std::uint64_t n = 0;
        for (std::uint64_t f = from; f < to; ++f)
            for (int c = 0; c < 2; ++c)
                if (channel < 0 || channel == c) {
                    double v = pcm[2 * f + c];
                    sum += v * v;
                    ++n;
                }
        return n ? std::sqrt(sum / n) : 0;
    }
    double peak(std::uint64_t from, std::uint64_t to) const {
        to = std::min<std::uint64_t>(to, frames());
        int m = 0;
        for (std::uint64_t i = 2 * from; i < 2 * to; ++i) m = std::max(m, std::abs(int(pcm[i])));
        return m;
    }
    // Where the low end of the left channel's spectrum sits over [from, to):
    // the magnitude-weighted mean frequency between 15 and 400 Hz, which
    // rises with the engine's firing rate whatever its timbre.
    double pitch(std::uint64_t from, std::uint64_t to) const {
        to = std::min<std::uint64_t>(to, frames());
        std::vector<double> x;
        for (std::uint64_t f = from; f + 8 <= to; f += 8) {  // 6 kHz: plenty below 400 Hz
            double s = 0;
            for (int k = 0; k < 8; ++k) s += pcm[2 * (f + k)];
            x.push_back(s / 8);
        }
        const double rate = kRate / 8.0;
        double sum = 0, weighted = 0;
        for (double hz = 15; hz <= 400; hz += 5) {
            double re = 0, im = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                re += x[i] * std::cos(2 * M_PI * hz * i / rate);
                im += x[i] * std::sin(2 * M_PI * hz * i / rate);
            }
            const double m = std::sqrt(re * re + im * im);
            sum += m;
            weighted += m * hz;
        }
        return sum > 0 ? weighted / sum : 0;
    }
};

std::uint64_t seconds(double s) { return std::uint64_t(s * kRate); }

// A looping clip heard everywhere, started with the scene.
AudioSource* music(Engine& e, const std::string& clip = "music/level") {
    return e.createNode("Music")->add<AudioSource>([&](AudioSource& s) {
        s.clip = e.assets().clip(clip);
        s.loop = true;
        s.playOnShow = true;
    });
}

Node* camera(Engine& e, Vec3 at = {}) {
    Node* n = e.createNode("Main Camera");
    n->setTag("MainCamera");
    n->setPosition(at);
    n->add<Camera>();
    return n;
}

}  // namespace

// The switch's stored key outlives the run: switched off in one run, the
// next run is silent from its first frame until the switch is pressed again.
TEST(AudioOutput, SwitchedOffStaysSilentAcrossRunsUntilSwitchedOn) {
    const std::string store =
        (std::filesystem::temp_directory_path() / ("busgame_sound_switch_" + std::to_string(::getpid()) + ".db"))
            .string();
    std::filesystem::remove(store);
    game::SoundManager::SoundInstance.reset();
    {
        Engine e;
        e.setStore(openStoreFile(store).store);
        game::SoundOnOffUi* button = nullptr;
        e.openScene("Menu", [&](Engine& en) {
            en.createNode("SoundManager")->add<game::SoundManager>();
            button = en.createNode("SoundButton")->add<game::SoundOnOffUi>();
        });
        e.step(kFrame);
        button->SoundOnOffSprite();
        e.step(kFrame);
        ASSERT_EQ(e.store().readInt("SoundOnOrOff"), 0);
        e.store().commitFrame();
    }
    game::SoundManager::SoundInstance.reset();

    Engine e;
    e.setStore(openStoreFile(store).store);
    game::SoundOnOffUi* button = nullptr;
    e.openScene("Menu", [&](Engine& en) {
        en.createNode("SoundManager")->add<game::SoundManager>();
        button = en.createNode("SoundButton")->add<game::SoundOnOffUi>();
        music(en);
    });
    DiskRun run;
    run.play(e, 0.6);
    const std::uint64_t on = run.mark();
    button->SoundOnOffSprite();
    run.play(e, 0.5);
    run.finish();
    EXPECT_EQ(e.store().readInt("SoundOnOrOff"), 1);
    EXPECT_EQ(run.peak(0, on), 0) << "sound while switched off";
    EXPECT_GT(run.rms(on + seconds(0.05), on + seconds(0.4)), 1000) << "no sound once switched on";
    game::SoundManager::SoundInstance.reset();
    std::filesystem::remove(store);
    std::filesystem::remove(store + "-wal");
    std::filesystem::remove(store + "-shm");
}

// The bus's engine: idling at rest, louder and higher at top speed, and
// silent once it is stopped.
TEST(AudioOutput, EngineLoopFollowsSpeedAndOnlyWhileTheEngineRuns) {
    Engine e;
    VehicleController* bus = nullptr;
    e.openScene("Drive", [&](Engine& en) {
        en.createNode("Ground")->add<PlaneCollider>();
        Node* n = en.createNode("Bus");
        n->add<RigidBody>();
        n->add<BoxCollider>([](BoxCollider& b) { b.size = {2.5f, 3, 10}; });
        bus = n->add<VehicleController>([](VehicleController& v) {
            v.keyboardControl = false;
            v.maxSpeed = 6;  // top speed within a second
            v.acceleration = 20;
            v.tyreGrip = 4;
        });
        Node* cam = camera(en);
        cam->setParent(n);
        cam->setLocalPosition({0, 3, -8});
    });
    DiskRun run;
    run.play(e, 0.5);
    ASSERT_TRUE(bus->engineRunning());
    const std::uint64_t rest0 = run.mark() - seconds(0.3), rest1 = run.mark();
    bus->setThrottle(1);
    run.play(e, 1.2);
    ASSERT_GT(bus->speed(), 0.9f * bus->maxSpeed);
    const std::uint64_t fast0 = run.mark() - seconds(0.3), fast1 = run.mark();
    bus->setThrottle(0);
    bus->setBrake(0);
    bus->StopEngine();
    const std::uint64_t stopped = run.mark();
    run.play(e, 0.3);
    run.finish();

    const double restLoud = run.rms(rest0, rest1), fastLoud = run.rms(fast0, fast1);
    const double restPitch = run.pitch(rest0, rest1), fastPitch = run.pitch(fast0, fast1);
    EXPECT_GT(restLoud, 300) << "an idling engine is heard";
    EXPECT_GT(fastLoud, restLoud * 1.3) << "rest " << restLoud << ", fast " << fastLoud;
    EXPECT_GT(fastPitch, restPitch * 1.2) << "rest " << restPitch << " Hz, fast " << fastPitch << " Hz";
    EXPECT_EQ(run.peak(stopped + seconds(0.05), run.frames()), 0) << "the engine is heard after it stopped";
}

// A hurdle hit: the game vibrates the device and the crash is heard in the
// frames right after, where before there was silence.
TEST(AudioOutput, HitThumpFollowsTheHit) {
    Log::setEcho(false);
    Engine e;
    Node* bus = nullptr;
    e.openScene("Lot", [&](Engine& en) {
        en.createNode("Settings")->add<VehicleSettings>([](VehicleSettings& s) { s.startEngineOnCreate = false; });
        camera(en, {0, 5, -15});
        bus = en.createNode("Bus");
        bus->setTag("Player");
        bus->add<RigidBody>();
        bus->add<BoxCollider>([](BoxCollider& b) { b.size = {2.5f, 3, 10}; });
        bus->add<VehicleController>([](VehicleController& v) { v.keyboardControl = false; });
        bus->add<game::Player_Bus_Script>();
        Node* cone = en.createNode("Cone");
        cone->setTag("Hurdle");
        cone->setPosition({0, 0, 40});
        cone->add<BoxCollider>([](BoxCollider& b) {
            b.isTrigger = true;
            b.size = {1, 1, 1};
        });
    });
    DiskRun run;
    run.play(e, 0.4);
    std::uint64_t hit = 0;
    int vibrations = 0;
    run.play(e, 0.6, [&] {
        if (!hit) {
            bus->setPosition({0, 0, 40});
            hit = run.mark();
        }
        vibrations = e.app().vibrations();
    });
    run.finish();
    Log::setEcho(true);
    ASSERT_EQ(e.app().vibrations(), 1) << "the hurdle was not hit";
    EXPECT_EQ(run.peak(0, hit), 0);
    // The frame of the hit queues the crash; it is heard within the next two
    // device buffers (about 21 ms) of the mark.
    std::uint64_t first = hit;
    while (first < run.frames() && std::abs(run.pcm[2 * first]) < 200) ++first;
    EXPECT_LT(first - hit, seconds(0.05)) << "the crash came " << (first - hit) * 1000.0 / kRate << " ms late";
    EXPECT_GT(run.rms(first, first + seconds(0.1)), 1500);
}

// The multi-bus level's pause mutes everything and only Resume gives the
// sound back; leaving the pause for the main menu leaves the menu silent.
TEST(AudioOutput, PauseMutesResumeRestoresAndLeavingPausedStaysMuted) {
    Log::setEcho(false);
    Engine e;
    e.addScene("MainMenu", [](Engine& en) { music(en, "music/menu"); });
    e.addScene("Game_Play 2", [](Engine&) {});
    game::Game_Manager* gm = nullptr;
    e.openScene("Game_Play 2", [&](Engine& en) {
        camera(en);
        music(en);
        en.createNode("Controls");
        Node* p = en.createNode("PausePanel");
        p->hide();
        gm = en.createNode("GameManager")->add<game::Game_Manager>([&](game::Game_Manager& g) {
            g.PausePenal = p;
            g.AllControls = en.findByName("Controls");
        });
    });
    DiskRun run;
    run.play(e, 0.3);
    const std::uint64_t paused = run.mark();
    gm->Pause();
    run.play(e, 0.3);
    const std::uint64_t resumed = run.mark();
    gm->Resume();
    run.play(e, 0.3);
    const std::uint64_t left = run.mark();
    gm->Pause();
    gm->MainMenu();
    run.play(e, 0.5);
    run.finish();
    Log::setEcho(true);
    EXPECT_EQ(e.sceneName(), "MainMenu");
    EXPECT_GT(run.rms(seconds(0.1), paused), 1000);
    // A block to fade out, then nothing.
    EXPECT_EQ(run.peak(paused + seconds(0.03), resumed), 0) << "sound while paused";
    EXPECT_GT(run.rms(resumed + seconds(0.03), left), 1000) << "no sound after Resume";
    EXPECT_EQ(run.peak(left + seconds(0.03), run.frames()), 0) << "the main menu is heard at volume 0";
    EXPECT_EQ(e.listener().volume, 0);
}

// A spatial source is heard on the side of the camera it is on.
TEST(AudioOutput, ChannelsFollowTheSourcesSide) {
    Engine e;
    AudioSource* horn = nullptr;
    e.openScene("Street", [&](Engine& en) {
        camera(en);  // looking along +z, right is +x
        horn = en.createNode("Horn")->add<AudioSource>([&](AudioSource& s) {
            s.clip = en.assets().clip("vehicle/horn");
            s.loop = true;
            s.playOnShow = true;
            s.spatial = true;
        });
        horn->node().setPosition({6, 0, 2});
    });
    DiskRun run;
    run.play(e, 0.4);
    const std::uint64_t moved = run.mark();
    horn->node().setPosition({-6, 0, 2});
    run.play(e, 0.4);
    const std::uint64_t far = run.mark();
    horn->node().setPosition({0, 0, 400});  // beyond its reach
    run.play(e, 0.2);
    run.finish();
    const double l1 = run.rms(seconds(0.05), moved, 0), r1 = run.rms(seconds(0.05), moved, 1);
    const double l2 = run.rms(moved + seconds(0.03), far, 0), r2 = run.rms(moved + seconds(0.03), far, 1);
    EXPECT_GT(r1, 1000);
    EXPECT_GT(r1, 2.5 * l1) << "on the right: left " << l1 << ", right " << r1;
    EXPECT_GT(l2, 2.5 * r2) << "on the left: left " << l2 << ", right " << r2;
    EXPECT_EQ(run.peak(far + seconds(0.03), run.frames()), 0);
}
