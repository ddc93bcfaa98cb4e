#pragma once
// Audio sources. Headless there is no sound card: a source keeps its playing
// state and counts its starts, which is what tests and playtests look at; the
// window client's mixer plays what these say. The global volume and pause
// live on the engine's AudioListener.

#include "engine/component.h"
#include "engine/render.h"

namespace eng {

class AudioSource : public Component {
public:
    AudioClip* clip = nullptr;
    bool loop = false;
    bool playOnShow = false;
    float volume = 1;
    float pitch = 1;  // playback speed: 2 plays an octave higher and twice as fast
    // A spatial source is heard from its object's position: full volume within
    // `minDistance` of the listener, fading with distance to nothing at
    // `maxDistance`, and panned to the side it is on. Otherwise it is heard
    // the same everywhere (music, voices, interface sounds).
    bool spatial = false;
    float minDistance = 5;
    float maxDistance = 150;

    // Starts the clip from the beginning (replacing what was playing).
    void play();
    void stop();
    // Holds a playing clip where it is; unpause() goes on from there.
    void pause() { paused_ = playing_; }
    void unpause() { paused_ = false; }
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_ && playing_; }
    int playCount() const { return plays_; }

    void onShow() override {
        if (playOnShow) play();
    }
    // A disabled source stops.
    void onHide() override { playing_ = false; }

private:
    bool playing_ = false;
    bool paused_ = false;
    int plays_ = 0;
};

}  // namespace eng
