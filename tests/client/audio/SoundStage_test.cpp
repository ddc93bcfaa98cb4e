// The scene's sources as the mixer plays them, without a device: the stage
// queues one frame's changes, the test mixes the device's next blocks itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "client/audio/audio_output.h"
#include "client/audio/clip_bank.h"
#include "client/audio/mixer.h"
#include "client/audio/sound_stage.h"
#include "client/audio/voice_pool.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "gameplay/AI_Crossing_Vehicle_Parking.h"
#include "packages/animation.h"
#include "packages/vehicle.h"

using namespace client::audio;

namespace {

// A clip of `seconds` of a steady 0.5 square wave at 22050 Hz.
ClipData square(const std::string& name, double seconds) {
    // At 22050 Hz the 0.05 s clip holds 1102 samples, the half sample being cut off.
    ClipData c;
    c.name = name;
    c.samples.resize(std::size_t(seconds * 22050));
    // The sign flips every 25 samples, so a full wave takes 50 samples and sounds at 441 Hz. The
    // magnitude is the same at each sample, so the level measured in a block does not depend on
    // which part of the clip falls into it.
    for (std::size_t i = 0; i < c.samples.size(); ++i) c.samples[i] = (i / 25) % 2 ? 0.5f : -0.5f;
    return c;
}

// The members are declared in the order they depend on each other: the pool is built on the mixer
// and the stage on the pool and the bank, and they are destroyed in reverse. Each test gets a
// fresh set, so no voice or log of plays carries over from one test to the next.
struct Stage : ::testing::Test {
    ClipBank bank;
    Mixer mixer{48000};
    VoicePool pool{mixer};
    SoundStage stage{pool, bank};
    eng::Engine e;
    // The last block mixed, as interleaved left and right samples. It stays here after frame()
    // returns, so a test can look at the waveform and not just at the level.
    std::vector<std::int16_t> out;

    Stage() {
        // The lengths matter to the tests: the short clip ends inside one 0.06 s block, while the
        // long one outlasts the blocks it is measured in.
        bank.add(square("sfx/short", 0.05));
        bank.add(square("music/long", 2.0));
        bank.add(square("voice/fallback", 0.2));
        bank.add(square("sfx/crash", 0.3));
    }
    // Makes a node with a source that is not yet playing; the test calls play() itself. Each node
    // gets the same name, so tests keep the returned pointer instead of looking the node up.
    eng::AudioSource* source(const std::string& clip, bool loop = false) {
        return e.createNode("Src")->add<eng::AudioSource>([&](eng::AudioSource& s) {
            s.clip = e.assets().clip(clip);
            s.loop = loop;
        });
    }
    // One game frame, then `seconds` of output; the level heard.
    double frame(double seconds = 1.0 / 60) {
        // The order is the one the stage depends on: the step changes the sources, update() turns
        // the changes into voice commands, and only then is the sound mixed. Game time moves by
        // 1/60 s however long a block is asked for, so frame(0.1) is one game frame followed by
        // 0.1 s of sound.
        e.step(1.0 / 60);
        stage.update(e);
        // Doubling after the cast to whole frames keeps the count even, so left and right stay
        // paired. The default block is 800 stereo frames, 1600 values.
        out.assign(std::size_t(seconds * 48000) * 2, 0);
        mixer.mix(out.data(), int(out.size() / 2));
        // The result is the root mean square in 16-bit units. It is zero only if every sample is
        // zero, so comparing it with 0 checks for complete silence.
        double sum = 0;
        for (auto v : out) sum += double(v) * v;
        return std::sqrt(sum / double(out.size()));
    }
};

}  // namespace

TEST_F(Stage, OneShotPlaysOnceAndEachPlayStartsItAgain) {
    eng::AudioSource* s = nullptr;
    e.openScene("S", [&](eng::Engine&) { s = source("sfx/short"); });
    // The source exists but has not been told to play, so it must add nothing.
    EXPECT_EQ(frame(), 0);
    s->play();
    // The block is 2880 device frames and the clip needs about 2400, so the clip ends within it
    // and the next block starts after the end.
    EXPECT_GT(frame(0.06), 1000);  // the whole clip
    EXPECT_EQ(frame(0.1), 0) << "a played-out one-shot is not started again";
    EXPECT_TRUE(s->isPlaying());  // the engine's flag stays; the sound does not
    // The flag is already true here, so a new play has to be noticed by something other than
    // isPlaying() turning from false to true.
    s->play();
    EXPECT_GT(frame(0.03), 1000);
}

TEST_F(Stage, PauseHoldsStopSilencesAndAGoneSourceStops) {
    eng::AudioSource* s = nullptr;
    // A looping source cannot run out, so each silence below comes from the act before it and not
    // from the end of the clip.
    e.openScene("S", [&](eng::Engine&) { s = source("music/long", true); });
    s->play();
    EXPECT_GT(frame(), 1000);
    s->pause();
    frame();  // fades over one block
    EXPECT_EQ(frame(), 0);
    s->unpause();
    EXPECT_GT(frame(), 1000);
    s->node().hide();
    frame();
    EXPECT_EQ(frame(), 0);
    s->node().show();
    // The sound is started afresh after show(); the test makes no claim that showing the node
    // alone brings it back.
    s->play();
    EXPECT_GT(frame(), 1000);
    s->node().destroy();
    frame();
    EXPECT_EQ(frame(), 0);
    // Silence alone could also mean a voice held at zero. No busy voice shows that the slot was
    // given back when the source went away.
    EXPECT_EQ(pool.busy(), 0);
}

// A 22 kHz clip comes out at its own pitch on the 48 kHz device, and a
// source's pitch scales it.
TEST_F(Stage, PitchIsTheClipsOwnTimesTheSources) {
    ClipData tone;
    tone.name = "sfx/tone";
    // One second at 441 Hz is a whole number of waves of 50 samples each, so the loop joins
    // without a jump that would add false zero crossings.
    tone.samples.resize(22050);
    for (std::size_t i = 0; i < tone.samples.size(); ++i)
        tone.samples[i] = 0.5f * std::sin(2 * M_PI * 441 * i / 22050.0);
    bank.add(tone);
    eng::AudioSource* s = nullptr;
    e.openScene("S", [&](eng::Engine&) { s = source("sfx/tone", true); });
    // Measures the pitch by counting sign changes in the left channel over 0.1 s. Two changes make
    // a wave: 88 changes give 44 waves, or 440 Hz. The halving is in whole numbers, so the answer
    // moves in steps of 10 Hz, which the tolerance of 15 below has to cover.
    auto hertz = [&] {
        frame(0.1);
        int crossings = 0;
        for (std::size_t i = 2; i < out.size(); i += 2) crossings += (out[i - 2] < 0) != (out[i] < 0);
        return crossings / 2 / 0.1;
    };
    for (float pitch : {1.0f, 2.0f, 0.5f}) {
        // The pitch is set before play(), so each pass starts its voice with the new value.
        s->pitch = pitch;
        s->play();
        hertz();  // the first block starts the voice
        EXPECT_NEAR(hertz(), 441 * pitch, 15) << "pitch " << pitch;
    }
}

TEST_F(Stage, VolumeAndTheListenersVolumeScaleTheSound) {
    eng::AudioSource* s = nullptr;
    e.openScene("S", [&](eng::Engine&) { s = source("music/long", true); });
    s->play();
    frame();
    // The reference level comes from the second block, since the first one contains the start of
    // the sound. Each change below likewise gets one unmeasured block before its level is read.
    const double full = frame();
    s->volume = 0.5f;
    frame();
    EXPECT_NEAR(frame(), full * 0.5, full * 0.03);
    e.listener().volume = 0.5f;
    frame();
    // The two volumes multiply: 0.5 for the source times 0.5 for the listener leaves a quarter.
    EXPECT_NEAR(frame(), full * 0.25, full * 0.03);
    e.listener().volume = 0;
    frame();
    EXPECT_EQ(frame(), 0);
    // Nonsense from code reads as silence or the clip's own pitch, never noise.
    e.listener().volume = 1;
    s->volume = std::nanf("");
    s->pitch = std::nanf("");
    frame();
    EXPECT_EQ(frame(), 0);
    // Only the volume is repaired; the pitch is still not a number. The full level below therefore
    // shows that such a pitch does not silence or spoil the sound.
    s->volume = 1;
    frame();
    EXPECT_NEAR(frame(), full, full * 0.03);
}

// All sound paused (the sound switch) or taken by an ad: the sound fades out
// within a frame, a looping source is held and goes on when the sound comes
// back, and a crash that happened meanwhile is not saved up.
TEST_F(Stage, ThePausedListenerHoldsSourcesAndDropsMomentarySounds) {
    eng::AudioSource* s = nullptr;
    e.openScene("S", [&](eng::Engine&) { s = source("music/long", true); });
    s->play();
    frame();
    const double full = frame();
    // The comparisons below are relative to this level and would mean nothing if the loop were
    // silent, so the test stops here in that case.
    ASSERT_GT(full, 1000);
    // Both flags have to behave alike, so one body runs for each through a pointer, and each is
    // cleared before the next is set.
    for (bool* off : {&e.listener().paused, &e.listener().interrupted}) {
        *off = true;
        // The block in which the flag takes effect must lie between silence and the full level:
        // the sound is neither cut at once nor left running.
        const double fading = frame();
        EXPECT_GT(fading, 0);
        EXPECT_LT(fading, full);
        EXPECT_EQ(frame(), 0);
        *off = false;
        frame();
        EXPECT_NEAR(frame(), full, full * 0.03) << "the held loop goes on";
    }
    e.listener().paused = true;
    frame();
    // vibrate() is what triggers the crash sound, and the fixture's bank has that clip, so the
    // silence is not due to a missing file.
    for (int i = 0; i < 3; ++i) e.app().vibrate();
    EXPECT_EQ(frame(), 0);
    // The loop is stopped while the sound is off, so once it is back the only thing that could be
    // heard is a crash that had been saved up.
    s->stop();
    EXPECT_EQ(frame(), 0);
    e.listener().paused = false;
    EXPECT_EQ(frame(), 0) << "a crash from while the sound was off";
    // Hearing the loop again proves that the output really was back on during the silent check
    // above.
    s->play();
    EXPECT_GT(frame(), 1000);
}

TEST_F(Stage, AMissingClipIsReportedOnceAndAMissingVoiceRingsTheChime) {
    // The log is shared by the whole process, so it is emptied first to keep messages of earlier
    // tests out of the count. The echo setting is shared too and is put back at the end.
    eng::Log::setEcho(false);
    eng::Log::clear();
    eng::AudioSource *gone = nullptr, *voice = nullptr;
    e.openScene("S", [&](eng::Engine&) {
        gone = source("sfx/nowhere");
        voice = source("voice/unspoken");
    });
    gone->play();
    frame();
    // A second play in a later frame asks for the same missing clip again, and the count below
    // must still be 1.
    gone->play();
    frame();
    EXPECT_EQ(eng::Log::count("No sound file for clip \"sfx/nowhere\""), 1);
    voice->play();
    // The chime lasts 0.2 s, so it fills this block. The other source has no clip, so the level
    // can only come from the chime.
    EXPECT_GT(frame(0.05), 1000);
    EXPECT_FALSE(eng::Log::has("No sound file for clip \"voice/unspoken\""));
    eng::Log::setEcho(true);
}

// Files that are not sound are refused with their name, never read past their end.
TEST(ClipBankFiles, BrokenWavFilesAreRefusedWithAReason) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folders.
    const auto dir = std::filesystem::temp_directory_path() / ("busgame_clips_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sfx");
    // The stream is a temporary, so the file is flushed and closed before write() returns and is
    // complete when the bank reads it.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    // Lowest byte first: 4000 is 0x0FA0 and becomes A0 0F 00 00. The braces build the string from
    // a list of characters, so zero bytes are kept instead of ending it.
    auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // Builds a format chunk with its 16-byte body: format, channels, sample rate, bytes per
    // second, bytes per sample frame and bits. For fmt(1, 1, 16) that is 44100 bytes per second
    // and 2 per frame. The 16-bit fields have a zero high byte, so arguments must stay small.
    auto fmt = [&](int format, int channels, int bits) {
        std::string f = "fmt " + le32(16);
        f += std::string{char(format), 0, char(channels), 0};
        f += le32(22050) + le32(22050 * channels * bits / 8);
        f += std::string{char(channels * bits / 8), 0, char(bits), 0};
        return f;
    };
    write("sfx/text.wav", "this is not a sound");
    // The data chunk comes with no format before it, so its bytes have no meaning. The RIFF size
    // of 100 matches none of these files, and the two good ones must load all the same.
    write("sfx/noformat.wav", "RIFF" + le32(100) + "WAVE" + "data" + le32(4) + "abcd");
    // The chunks are well formed here; what rules the file out is its format, 2 with 4 bits a
    // sample.
    write("sfx/adpcm.wav", "RIFF" + le32(100) + "WAVE" + fmt(2, 1, 4) + "data" + le32(2) + "ab");
    // A data chunk that claims more than the file holds is read as far as it goes.
    write("sfx/short.wav",
          "RIFF" + le32(100) + "WAVE" + fmt(1, 1, 16) + "data" + le32(4000) + std::string{0, 0x40, 0, char(0xC0)});
    write("sfx/s24.wav",
          "RIFF" + le32(100) + "WAVE" + fmt(1, 2, 24) + "data" + le32(6) + std::string{0, 0, 0x40, 0, 0, 0x40});

    ClipBank bank;
    std::vector<std::string> problems;
    // The return value counts the clips loaded, here short and s24; the other three files each
    // leave one message.
    EXPECT_EQ(bank.addFolder(dir.string(), problems), 2);
    ASSERT_EQ(problems.size(), 3u);
    for (const auto& p : problems) EXPECT_NE(p.find(dir.string()), std::string::npos) << p;
    const ClipData* s = bank.find("sfx/short");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->samples.size(), 2u);
    // Samples are little-endian 16-bit: bytes 00 40 are 16384, and 16384 / 32768 is 0.5. Bytes 00
    // C0 are -16384, so -0.5.
    EXPECT_FLOAT_EQ(s->samples[0], 0.5f);
    EXPECT_FLOAT_EQ(s->samples[1], -0.5f);
    const ClipData* s24 = bank.find("sfx/s24");
    ASSERT_TRUE(s24);
    // Six bytes are one frame of two 24-bit samples. Each is 0x400000 out of 0x800000, or 0.5, and
    // their mean is 0.5 again, where a plain sum would give 1.
    ASSERT_EQ(s24->samples.size(), 1u);
    EXPECT_FLOAT_EQ(s24->samples[0], 0.5f);  // both channels, mixed down
    EXPECT_FALSE(bank.find("sfx/text"));

    std::vector<std::string> none;
    // A folder that does not exist is reported as a problem like a bad file, with no clips added
    // and no exception.
    EXPECT_EQ(bank.addFolder((dir / "absent").string(), none), 0);
    EXPECT_EQ(none.size(), 1u);
    std::filesystem::remove_all(dir);
}

// Every clip the scenes name is a file the generator wrote (the narrator's
// voices are spoken by the build instead).
TEST(ClipBankFiles, EveryClipTheScenesNameIsThere) {
    ClipBank bank;
    std::vector<std::string> problems;
    bank.addFolder(defaultClipDir(), problems);
    // The message is built only when the check fails, and then the list has a first entry.
    EXPECT_TRUE(problems.empty()) << problems.front();
    std::set<std::string> named;
    // A std::function, because the lambda has to call itself by name to go down into nested
    // objects and arrays.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
        if (j.is_object()) {
            if (j.value("type", "") == "AudioSource" && j.contains("fields") && j["fields"].contains("clip"))
                named.insert(j["fields"]["clip"].get<std::string>());
            // The walk goes on below a match as well, so sources are found at any depth of the
            // scene tree.
            for (const auto& [k, v] : j.items()) walk(v);
        } else if (j.is_array()) {
            for (const auto& v : j) walk(v);
        }
    };
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(BUSGAME_SOURCE_DIR) / "content"))
        if (f.path().extension() == ".json") walk(nlohmann::json::parse(std::ifstream(f.path())));
    // Without a lower bound the loop below would pass with nothing to check, for example if the
    // scene format changed and the walk no longer recognised a source.
    EXPECT_GE(named.size(), 6u);
    for (const auto& n : named)
        if (n.rfind("voice/", 0) != 0) {
            EXPECT_TRUE(bank.find(n)) << n << " is named by a scene but has no file";
        }
    // Names under voice/ are skipped above, so the chime that stands in for them needs a check of
    // its own.
    EXPECT_TRUE(bank.find("voice/fallback"));
}

// The sounds the game only shows, each from the state that stands for it: a
// case sets up the scene, acts, and names the clip that must start (and was
// not playing before the act).
namespace {
// One row of the table below: build runs while the scene is opened, act after the scene has
// settled, and clip must be silent before act and playing after it.
struct Cue {
    const char* what;
    const char* clip;
    std::function<void(eng::Engine&)> build;
    std::function<void(eng::Engine&)> act;
};

eng::VehicleController* bus(eng::Engine& e) { return e.findComponent<eng::VehicleController>(); }
}  // namespace

TEST(SoundCues, EachShownEventStartsItsSound) {
    // Keyboard control is off, so the bus is driven by the calls a case makes on it.
    auto withBus = [](eng::Engine& en) {
        eng::Node* n = en.createNode("Bus");
        n->add<eng::RigidBody>();
        n->add<eng::VehicleController>([](eng::VehicleController& v) { v.keyboardControl = false; });
    };
    const std::vector<Cue> cues = {
        {"engine start", "vehicle/engine_start",
         [&](eng::Engine& en) {
             // Starting on creation is switched off, so that the engine start happens in the act
             // and not while the scene settles.
             en.createNode("S")->add<eng::VehicleSettings>(
                 [](eng::VehicleSettings& s) { s.startEngineOnCreate = false; });
             withBus(en);
         },
         [](eng::Engine& e) { bus(e)->StartEngine(); }},
        {"reverse", "vehicle/reverse_beep", withBus,
         [](eng::Engine& e) {
             bus(e)->setReverse(true);
             bus(e)->setThrottle(1);
         }},
        {"indicators", "vehicle/indicator", withBus, [](eng::Engine& e) { bus(e)->SwitchOnAllIndicators(); }},
        {"horn", "vehicle/horn", withBus, [](eng::Engine& e) { e.input().pressKey(eng::Key::H); }},
        {"brake let go", "vehicle/brake_hiss",
         [&](eng::Engine& en) {
             // The brake is already on when the scene opens, because the sound belongs to letting
             // it go.
             eng::Node* n = en.createNode("Bus");
             n->add<eng::RigidBody>();
             n->add<eng::VehicleController>([](eng::VehicleController& v) {
                 v.keyboardControl = false;
                 v.setBrake(1);
             });
         },
         [](eng::Engine& e) { bus(e)->setBrake(0); }},
        {"hit", "sfx/crash", withBus, [](eng::Engine& e) { e.app().vibrate(); }},
        {"coins", "sfx/coin", [](eng::Engine&) {}, [](eng::Engine& e) { e.store().writeInt("coins", 30); }},
        {"level pay", "sfx/reward", [](eng::Engine&) {}, [](eng::Engine& e) { e.store().writeInt("TotalCoins", 550); }},
        {"complete", "sfx/success",
         [](eng::Engine& en) { en.createNode("CompletePanel", en.createNode("Canvas"))->hide(); },
         [](eng::Engine& e) { e.findByPath("Canvas/CompletePanel")->show(); }},
        {"failed", "sfx/failure", [](eng::Engine& en) { en.createNode("FailPanel", en.createNode("Canvas"))->hide(); },
         [](eng::Engine& e) { e.findByPath("Canvas/FailPanel")->show(); }},
        {"gate", "sfx/gate_motor",
         [](eng::Engine& en) {
             // The animator has a default state but is disabled, so enabling it is what sets the
             // gate moving.
             en.createNode("SchoolGate")->add<eng::Animator>([](eng::Animator& a) {
                 a.states = {{"Open", 2, false, {}}};
                 a.defaultState = "Open";
                 a.setEnabled(false);
             });
         },
         [](eng::Engine& e) { e.findComponent<eng::Animator>()->setEnabled(true); }},
        {"barrier", "sfx/barrier_motor",
         [](eng::Engine& en) {
             // Unlike the gate, this animator is enabled but has no default state, so it waits for
             // play() to name one.
             en.createNode("RoadBarrier")->add<eng::Animator>([](eng::Animator& a) {
                 a.states = {{"Barrier", 1, false, {}}};
             });
         },
         [](eng::Engine& e) { e.findComponent<eng::Animator>()->play("Barrier"); }},
        {"traffic", "traffic/car",
         [](eng::Engine& en) {
             // Only the car's place changes in the act, from z 200 to z 30, so the sound has to
             // follow from where the car is.
             en.createNode("Cam")->add<eng::Camera>();
             en.createNode("Car")->add<game::AI_Crossing_Vehicle_Parking>()->node().setPosition({0, 0, 200});
         },
         [](eng::Engine& e) {
             e.findByName("Car")->setPosition({0, 0, 30});
         }},
    };
    // One bank serves all cases; the mixer, pool, stage and engine are made anew for each, so a
    // sound left over from one case cannot satisfy the next.
    ClipBank bank;
    for (const char* n :
         {"vehicle/engine_start", "vehicle/engine", "vehicle/idle", "vehicle/reverse_beep", "vehicle/indicator",
          "vehicle/horn", "vehicle/brake_hiss", "sfx/crash", "sfx/coin", "sfx/reward", "sfx/success", "sfx/failure",
          "sfx/gate_motor", "sfx/barrier_motor", "traffic/car"})
        bank.add(square(n, 1.0));
    auto playing = [](const VoicePool& p, const std::string& clip) {
        auto v = p.playingClips();
        return std::find(v.begin(), v.end(), clip) != v.end();
    };
    for (const Cue& c : cues) {
        // Adds the name of the case to each failure, since all cases share the same checks.
        SCOPED_TRACE(c.what);
        Mixer mixer(48000);
        VoicePool pool(mixer);
        SoundStage stage(pool, bank);
        eng::Engine e;
        e.openScene("S", [&](eng::Engine& en) { c.build(en); });
        std::vector<std::int16_t> out(2 * 800);
        auto frame = [&] {
            e.step(1.0 / 60);
            stage.update(e);
            mixer.mix(out.data(), 800);
        };
        // Thirty frames are 0.5 s and each clip lasts 1 s, so a sound wrongly set off while the
        // scene settles is still playing at the check that follows.
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_FALSE(playing(pool, c.clip)) << "before";
        c.act(e);
        frame();
        frame();
        EXPECT_TRUE(playing(pool, c.clip)) << "after";
    }
}
