#pragma once
// Audio sources. Headless there is no sound card: a source keeps its playing
// state and counts its starts, which is what tests and playtests look at. The
// global volume and pause live on the engine's AudioListener.

#include "engine/component.h"
#include "engine/render.h"

namespace eng {

class AudioSource : public Component {
public:
    AudioClip* clip = nullptr;
    bool loop = false;
    bool playOnShow = false;
    float volume = 1;

    // Starts the clip from the beginning (replacing what was playing).
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    int playCount() const { return plays_; }

    void onShow() override {
        if (playOnShow) play();
    }
    // A disabled source stops.
    void onHide() override { playing_ = false; }

private:
    bool playing_ = false;
    int plays_ = 0;
};

}  // namespace eng
