#pragma once
// The game's sound through SDL's audio device. open() loads the clips and
// starts the device, whose callback thread runs the mixer; update() reads
// the scene once per frame on the main thread and queues what changed. The
// callback never waits on the game: it only drains the queue and mixes.
// Without open() (headless runs) nothing is played and no device is needed.

#include <memory>
#include <string>

#include "client/audio/clip_bank.h"
#include "client/audio/mixer.h"
#include "client/audio/sound_stage.h"
#include "client/audio/voice_pool.h"

namespace eng {
class Engine;
}

namespace client::audio {

class AudioOutput {
public:
    // Folders searched for clips, set before open(). `clipDir` defaults to
    // content/audio (the working folder's, else the source tree's) and
    // `voiceDir` to the narrator's sentences the build spoke.
    std::string clipDir;
    std::string voiceDir;
    int rate = 48000;
    int bufferFrames = 512;  // about 11 ms at 48 kHz

    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens SDL audio (the audio subsystem only; no video needed) and loads
    // the clips. False with `error` when there is no device or no clips; the
    // game then runs silent.
    bool open(std::string& error);
    // Once per frame on the main thread, after the engine's step.
    void update(eng::Engine& e);
    // Stops the device and its thread; safe to call twice.
    void close();
    bool isOpen() const { return device_ != 0; }

    const Mixer& mixer() const { return mixer_; }
    const ClipBank& clips() const { return bank_; }
    const VoicePool& voices() const { return pool_; }

private:
    static void callback(void* self, unsigned char* stream, int len);
    ClipBank bank_;
    Mixer mixer_;
    VoicePool pool_;
    SoundStage stage_;
    unsigned device_ = 0;
    bool subsystem_ = false;
};

// Default folders of AudioOutput.
std::string defaultClipDir();
std::string defaultVoiceDir();

}  // namespace client::audio
