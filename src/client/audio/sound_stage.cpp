// One walk over the active objects per frame finds the audio sources, the
// player's vehicle, gate and barrier animators and traffic cars. A source
// is (re)started when its start count has grown since the last frame, so a
// play() in any frame is heard exactly once, and a one-shot that has played
// out is not started again. Sources are keyed by address and checked
// against their life token, so a new component at a freed address is never
// taken for the old one. The derived sounds read only public state (the
// vehicle controller, the device's vibration count, the stored coins,
// panels under "Canvas/", animator histories), never game internals.

#include "client/audio/sound_stage.h"

#include <algorithm>
#include <cmath>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/render.h"
#include "gameplay/AI_Crossing_Vehicle_Parking.h"
#include "gameplay/Player_Bus_Script.h"
#include "gameplay/starFxController.h"
#include "packages/animation.h"
#include "packages/vehicle.h"

namespace client::audio {

namespace {

// The bus sits under the music and the narrator, not over them.
constexpr float kBusLevel = 0.6f;

// Settings are clamped to what the mixer can play; a NaN reads as `fallback`.
float sane(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }

float ease(float now, float target, float dt, float seconds) {
    return now + (target - now) * std::min(1.0f, dt / seconds);
}

bool contains(const std::string& s, const char* a, const char* b) {
    return s.find(a) != std::string::npos || s.find(b) != std::string::npos;
}

bool anyShown(const std::vector<eng::Ref<eng::Node>>& lamps) {
    for (auto& l : lamps)
        if (auto* n = l.get(); n && n->activeInTree()) return true;
    return false;
}

}  // namespace

Gains Ear::heard(eng::Vec3 p, float minDistance, float maxDistance) const {
    if (!placed) return {1, 1};
    const eng::Vec3 d = p - position;
    const float dist = d.length();
    minDistance = std::max(minDistance, 0.01f);
    maxDistance = std::max(maxDistance, minDistance + 0.01f);
    if (dist >= maxDistance) return {0, 0};
    float att = dist <= minDistance ? 1.0f : minDistance / dist;
    const float fadeFrom = minDistance + 0.8f * (maxDistance - minDistance);
    if (dist > fadeFrom) att *= (maxDistance - dist) / (maxDistance - fadeFrom);
    // Sideways share of the direction; eased to the centre very close up so a
    // source passing through the listener does not flip sides at once.
    float pan = dist > 1e-4f ? eng::Vec3::dot(d, right) / dist : 0.0f;
    pan *= dist / (dist + 0.5f);
    return {att * (1 - 0.75f * std::max(0.0f, pan)), att * (1 - 0.75f * std::max(0.0f, -pan))};
}

Gains SoundStage::at(eng::Vec3 p, float minDistance, float maxDistance, float volume) const {
    Gains g = ear_.heard(p, minDistance, maxDistance);
    return {g.left * volume, g.right * volume};
}

const ClipData* SoundStage::named(const std::string& name) {
    if (const ClipData* c = bank_.find(name)) return c;
    // A narrator's sentence that the build could not speak rings a chime.
    if (name.rfind("voice/", 0) == 0)
        if (const ClipData* c = bank_.find("voice/fallback")) return c;
    if (missing_.insert(name).second) eng::Log::warning("No sound file for clip \"" + name + "\"");
    return nullptr;
}

const ClipData* SoundStage::clipFor(const eng::AudioClip* clip) {
    // Keyed by address, checked by name: an engine made where an old one was
    // may hand out a clip at an address the cache already holds.
    auto it = clipCache_.find(clip);
    if (it != clipCache_.end() && it->second.first == clip->name) return it->second.second;
    const ClipData* c = named(clip->name);
    clipCache_[clip] = {clip->name, c};
    return c;
}

void SoundStage::oneShot(const std::string& clip, Gains g, float pitch, bool timed) {
    // While all sound is paused the mixer would hold these and play the lot
    // at once when it resumes; they belong to their moment, so drop them.
    if (listenerPaused_) return;
    if (const ClipData* c = named(clip)) pool_.start(c, false, g, pitch, timed);
}

void SoundStage::keep(Loop& l, const std::string& clip, bool on, float gain, float pitch, eng::Vec3 where, float dt,
                      float minDistance, float maxDistance) {
    if (!on) {
        pool_.stop(l.voice);
        l.gain = 0;
        return;
    }
    l.gain = ease(l.gain, gain, dt, 0.12f);
    l.pitch = pool_.playing(l.voice) ? ease(l.pitch, pitch, dt, 0.12f) : pitch;
    Gains g = at(where, minDistance, maxDistance, l.gain);
    if (pool_.playing(l.voice)) {
        pool_.set(l.voice, g, l.pitch);
    } else if (const ClipData* c = named(clip)) {
        l.voice = pool_.start(c, true, g, l.pitch);
    }
}

void SoundStage::stopAll() {
    for (auto& [_, s] : sources_) pool_.stop(s.voice);
    for (auto& [_, c] : cars_) pool_.stop(c.loop.voice);
    for (Loop* l : {&engine_, &idle_, &horn_, &beeper_, &ticks_}) keep(*l, "", false, 0, 1, {}, 0);
    sources_.clear();
    cars_.clear();
}

void SoundStage::beginScene(eng::Engine& e) {
    scene_ = e.sceneName();
    motors_.clear();
    starsWas_.clear();
    const eng::Node* done = e.findByPath("Canvas/CompletePanel");
    const eng::Node* fail = e.findByPath("Canvas/FailPanel");
    completeWas_ = done && done->activeInTree();
    failWas_ = fail && fail->activeInTree();
}

void SoundStage::update(eng::Engine& e) {
    if (attached_ != &e) {
        stopAll();
        clipCache_.clear();  // clips belong to the engine's assets
        attached_ = &e;
        vehicle_.reset();
        engineWas_ = false;
        vibrations_ = -1;
        coins_ = LLONG_MIN;
        beginScene(e);
    } else if (e.sceneName() != scene_) {
        beginScene(e);
    }
    const float dt = e.time().realDeltaTime > 0 ? e.time().realDeltaTime : 1.0f / 60;

    const eng::AudioListener& listener = e.listener();
    // An interruption (a full-window ad) holds everything like a pause, so
    // the game's sound goes on where it was when the ad is gone.
    const bool held = listener.paused || listener.interrupted;
    pool_.master(sane(listener.volume, 0.0f, 1.0f, 0.0f), held);
    listenerPaused_ = held;

    ear_ = Ear{};
    // The main camera is looked up in the current engine; `e` normally is it.
    if (eng::Engine::currentOrNull() == &e) {
        if (const eng::Camera* cam = eng::Camera::main()) {
            ear_.placed = true;
            ear_.position = cam->node().position();
            ear_.right = cam->node().right();
        }
    }

    walk(e);
    updateVehicle(e, dt);
    updateCues(e);
}

void SoundStage::walk(eng::Engine& e) {
    // The player's bus: the vehicle tagged "Player", else the first one.
    eng::VehicleController *firstVehicle = nullptr, *playerVehicle = nullptr;
    const float dt = e.time().realDeltaTime > 0 ? e.time().realDeltaTime : 1.0f / 60;
    for (auto& [_, s] : sources_) s.seen = false;
    for (auto& [_, c] : cars_) c.seen = false;
    for (auto& [_, m] : motors_) m.seen = false;

    std::vector<eng::Node*> stack;
    for (const auto* roots : {&e.roots(), &e.keptRoots()})
        for (auto it = roots->rbegin(); it != roots->rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        eng::Node* n = stack.back();
        stack.pop_back();
        if (!n->activeInTree()) continue;
        bool car = false;
        n->eachComponent([&](eng::Component* c) {
            if (auto* s = dynamic_cast<eng::AudioSource*>(c)) {
                auto [it, fresh] = sources_.try_emplace(s);
                if (!fresh && it->second.token != s->lifeToken()) {
                    pool_.stop(it->second.voice);
                    it->second = Source{};
                }
                it->second.token = s->lifeToken();
                it->second.seen = true;
                playSource(*s, it->second);
            } else if (auto* v = dynamic_cast<eng::VehicleController*>(c)) {
                if (v->activeAndEnabled() && !playerVehicle) {
                    if (!firstVehicle) firstVehicle = v;
                    if (n->tag() == "Player") playerVehicle = v;
                }
            } else if (auto* a = dynamic_cast<eng::Animator*>(c)) {
                updateMotor(*a);
            } else if (dynamic_cast<game::AI_Crossing_Vehicle_Parking*>(c)) {
                car = true;
            }
        });
        if (car) updateCar(*n, dt);
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(*it);
    }

    for (auto it = sources_.begin(); it != sources_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        pool_.stop(it->second.voice);
        it = sources_.erase(it);
    }
    for (auto it = cars_.begin(); it != cars_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        pool_.stop(it->second.loop.voice);
        it = cars_.erase(it);
    }
    std::erase_if(motors_, [](const auto& kv) { return !kv.second.seen; });
    if (playerVehicle) firstVehicle = playerVehicle;

    if (vehicle_.get() != firstVehicle) {
        for (Loop* l : {&engine_, &idle_, &horn_, &beeper_, &ticks_}) keep(*l, "", false, 0, 1, {}, 0);
        vehicle_ = firstVehicle;
        engineWas_ = firstVehicle && firstVehicle->engineRunning();  // a bus found running makes no start sound
        brakeHeldFor_ = 0;
    }
}

void SoundStage::playSource(eng::AudioSource& s, Source& t) {
    const ClipData* clip = s.clip ? clipFor(s.clip) : nullptr;
    if (!clip || !s.activeAndEnabled() || !s.isPlaying()) {
        pool_.stop(t.voice);
        t.plays = s.playCount();
        return;
    }
    const float volume = sane(s.volume, 0.0f, 4.0f, 0.0f);
    const Gains g = s.spatial ? at(s.node().position(), sane(s.minDistance, 0.01f, 1e6f, 5.0f),
                                   sane(s.maxDistance, 0.02f, 1e7f, 150.0f), volume)
                              : Gains{volume, volume};
    const float pitch = sane(s.pitch, 0.05f, 8.0f, 1.0f);
    const bool restart = s.playCount() != t.plays || (s.loop && !pool_.playing(t.voice));
    if (restart) {
        pool_.stop(t.voice);
        t.voice = pool_.start(clip, s.loop, g, pitch, true);
        t.plays = s.playCount();
        t.held = false;
    } else {
        pool_.set(t.voice, g, pitch);
    }
    if (s.isPaused() != t.held) {
        pool_.hold(t.voice, s.isPaused());
        t.held = s.isPaused();
    }
}

void SoundStage::updateVehicle(eng::Engine& e, float dt) {
    eng::VehicleController* v = vehicle_.get();
    if (!v) return;
    const eng::Vec3 pos = v->node().position();
    const bool running = v->engineRunning();
    if (running && !engineWas_) oneShot("vehicle/engine_start", at(pos, 10, 200, 0.9f));
    engineWas_ = running;

    const float top = std::max(1.0f, v->maxSpeed);
    const float s = std::clamp(std::fabs(v->speed()) / top, 0.0f, 1.0f);
    const float t = v->throttle();
    // The driving loop takes over from idle as the bus gets going or is revved.
    const float drive = std::clamp(2.5f * s + 0.8f * t, 0.0f, 1.0f);
    keep(engine_, "vehicle/engine", running, kBusLevel * (0.2f + 0.5f * s + 0.3f * t) * drive,
         0.75f + 0.85f * s + 0.12f * t, pos, dt, 12);
    keep(idle_, "vehicle/idle", running, kBusLevel * (0.15f + 0.55f * (1 - drive)), 1.0f + 0.15f * t, pos, dt, 12);

    const bool backing = running && (v->speed() < -0.3f || (v->reverse() && t > 0));
    keep(beeper_, "vehicle/reverse_beep", backing, 0.45f, 1, pos, dt, 10);

    bool lamps = v->allIndicatorsOn();
    if (auto* bus = game::Player_Bus_Script::instance.get())
        lamps = lamps || anyShown(bus->LeftIndicatorLights) || anyShown(bus->RightIndicatorLights);
    keep(ticks_, "vehicle/indicator", lamps, 0.5f, 1, pos, dt, 10);

    keep(horn_, "vehicle/horn", e.input().keyHeld(eng::Key::H), 0.8f, 1, pos, dt, 15);

    // Air brakes hiss when a firm brake is let go.
    if (running && v->brake() > 0.5f) {
        brakeHeldFor_ += dt;
    } else {
        if (brakeHeldFor_ >= 0.3f && v->brake() < 0.1f) oneShot("vehicle/brake_hiss", at(pos, 10, 150, 0.6f));
        if (v->brake() < 0.1f) brakeHeldFor_ = 0;
    }
}

void SoundStage::updateMotor(eng::Animator& a) {
    const std::string& name = a.node().name();
    const bool gate = contains(name, "Gate", "gate");
    if (!gate && !contains(name, "Barrier", "barrier")) return;
    auto [it, fresh] = motors_.try_emplace(&a);
    Watched& w = it->second;
    if (!fresh && w.token != a.lifeToken()) fresh = true;
    const std::size_t n = a.history().size();
    if (!fresh && n > w.count)
        oneShot(gate ? "sfx/gate_motor" : "sfx/barrier_motor", at(a.node().position(), 8, 120, 0.8f));
    w.token = a.lifeToken();
    w.count = n;
    w.seen = true;
}

void SoundStage::updateCar(eng::Node& car, float dt) {
    auto [it, fresh] = cars_.try_emplace(&car);
    Car& c = it->second;
    if (!fresh && c.token != car.lifeToken()) {
        pool_.stop(c.loop.voice);
        c = Car{};
        fresh = true;
    }
    const eng::Vec3 p = car.position();
    if (!fresh) c.speed = ease(c.speed, (p - c.last).length() / dt, dt, 0.3f);
    c.token = car.lifeToken();
    c.last = p;
    c.seen = true;
    const float s = std::clamp(c.speed / 12.0f, 0.0f, 1.0f);
    const bool near = !ear_.placed || eng::Vec3::distance(p, ear_.position) < 70;
    keep(c.loop, "traffic/car", near, 0.25f + 0.75f * s, 0.8f + 0.5f * s, p, dt, 4, 70);
}

void SoundStage::updateCues(eng::Engine& e) {
    // A hit: the game shakes the camera and vibrates the device.
    const int vib = e.app().vibrations();
    if (vibrations_ >= 0 && vib > vibrations_) {
        const eng::VehicleController* v = vehicle_.get();
        const eng::Vec3 where = v ? v->node().position() : ear_.position;
        oneShot("sfx/crash", at(where, 15, 200, 1.0f), 1, true);
    }
    vibrations_ = vib;

    const long long coins = (long long)e.store().readInt("TotalCoins") + e.store().readInt("coins");
    if (coins_ != LLONG_MIN && coins > coins_) oneShot(coins - coins_ >= 300 ? "sfx/reward" : "sfx/coin", {0.8f, 0.8f});
    coins_ = coins;

    const eng::Node* done = e.findByPath("Canvas/CompletePanel");
    const eng::Node* fail = e.findByPath("Canvas/FailPanel");
    const bool doneOn = done && done->activeInTree(), failOn = fail && fail->activeInTree();
    if (doneOn && !completeWas_) oneShot("sfx/success", {0.9f, 0.9f});
    if (failOn && !failWas_) oneShot("sfx/failure", {0.9f, 0.9f});
    completeWas_ = doneOn;
    failWas_ = failOn;

    if (auto* stars = game::starFxController::myStarFxController.get()) {
        starsWas_.resize(stars->starFX.size(), false);
        for (std::size_t i = 0; i < stars->starFX.size(); ++i) {
            const eng::Node* n = stars->starFX[i].get();
            const bool on = n && n->activeInTree();
            if (on && !starsWas_[i]) oneShot("sfx/star", {0.7f, 0.7f}, 1.0f + 0.12f * float(i));
            starsWas_[i] = on;
        }
    }
}

}  // namespace client::audio
