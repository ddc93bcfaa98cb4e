#pragma once
// What the scene sounds like, worked out on the main thread once per frame
// and handed to the mixer as commands. It plays the scene's audio sources as
// they say (clip, loop, volume, pitch, pause, position) and adds the sounds
// a player expects that the game only shows: the bus's engine, horn,
// indicators, brakes and reverse beeper from its vehicle controller, a
// crash on each hit (the device vibrates), coin and reward chimes when the
// stored coins grow, the stars of an award, gate and barrier motors when
// their animators run, passing traffic, and a stinger when a level's
// completion or failure panel opens. The listener is the main camera; the
// global volume and pause are the engine's listener.

#include <climits>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/audio/clip_bank.h"
#include "client/audio/voice_pool.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace eng {
class Engine;
class AudioSource;
class AudioClip;
class Animator;
class Node;
class VehicleController;
}  // namespace eng

namespace client::audio {

// The listener: where it is and which way is right.
struct Ear {
    bool placed = false;
    eng::Vec3 position{};
    eng::Vec3 right{1, 0, 0};
    // Gains of a spatial sound at `p`: 1 within `minDistance`, then falling
    // as minDistance / distance, faded out by `maxDistance`; the far side's
    // channel drops to a quarter for a sound fully to one side.
    Gains heard(eng::Vec3 p, float minDistance, float maxDistance) const;
};

class SoundStage {
public:
    SoundStage(VoicePool& pool, const ClipBank& bank) : pool_(pool), bank_(bank) {}
    // Main thread, once per frame after the engine's step.
    void update(eng::Engine& e);
    // Stops every voice this stage started.
    void stopAll();
    const Ear& ear() const { return ear_; }

private:
    struct Loop {
        VoiceHandle voice;
        float gain = 0, pitch = 1;  // smoothed towards their targets
    };
    struct Source {
        std::shared_ptr<eng::LifeToken> token;
        VoiceHandle voice;
        int plays = 0;
        bool held = false;
        bool seen = false;
    };
    struct Watched {
        std::shared_ptr<eng::LifeToken> token;
        std::size_t count = 0;
        bool seen = false;
    };
    struct Car {
        std::shared_ptr<eng::LifeToken> token;
        Loop loop;
        eng::Vec3 last{};
        float speed = 0;
        bool seen = false;
    };

    void beginScene(eng::Engine& e);
    void walk(eng::Engine& e);
    void playSource(eng::AudioSource& s, Source& t);
    void updateVehicle(eng::Engine& e, float dt);
    void updateCues(eng::Engine& e);
    void updateMotor(eng::Animator& a);
    void updateCar(eng::Node& car, float dt);
    const ClipData* clipFor(const eng::AudioClip* clip);
    const ClipData* named(const std::string& name);
    void oneShot(const std::string& clip, Gains g, float pitch = 1, bool timed = false);
    // Keeps `l` playing `clip` while `on`, easing its gain and pitch.
    void keep(Loop& l, const std::string& clip, bool on, float gain, float pitch, eng::Vec3 at, float dt,
              float minDistance = 8, float maxDistance = 200);
    Gains at(eng::Vec3 p, float minDistance, float maxDistance, float volume) const;

    VoicePool& pool_;
    const ClipBank& bank_;
    Ear ear_;
    eng::Engine* attached_ = nullptr;
    std::string scene_;
    bool listenerPaused_ = false;

    std::unordered_map<const eng::AudioSource*, Source> sources_;
    std::unordered_map<const eng::AudioClip*, std::pair<std::string, const ClipData*>> clipCache_;
    std::set<std::string> missing_;

    // the player's vehicle
    eng::Ref<eng::VehicleController> vehicle_;
    bool engineWas_ = false;
    float brakeHeldFor_ = 0;
    Loop engine_, idle_, horn_, beeper_, ticks_;

    // cues
    int vibrations_ = -1;
    long long coins_ = LLONG_MIN;
    bool completeWas_ = false, failWas_ = false;
    std::vector<bool> starsWas_;
    std::unordered_map<const eng::Animator*, Watched> motors_;
    std::unordered_map<const eng::Node*, Car> cars_;
};

}  // namespace client::audio
