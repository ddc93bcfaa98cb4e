/*
 * Connects the clip bank, voice pool, scene stage and mixer to an SDL device. open loads clips
 * before it starts the device, update passes the engine to the stage, and close undoes whatever
 * open achieved. The mixer is shared with SDL's callback thread, so its rate is set before the
 * device exists.
 */
#include "client/audio/audio_output.h"

#include <SDL.h>

#include <filesystem>

#include "engine/log.h"

namespace client::audio {

std::string defaultClipDir() {
    if (std::filesystem::is_directory("content/audio")) return "content/audio";
#ifdef BUSGAME_SOURCE_DIR
    return std::string(BUSGAME_SOURCE_DIR) + "/content/audio";
#else
    return "content/audio";
#endif
}

std::string defaultVoiceDir() {
#ifdef BUSGAME_VOICE_DIR
    return BUSGAME_VOICE_DIR;
#else
    return "audio";
#endif
}

// Members are built in their declared order: pool_ takes mixer_, and stage_ takes pool_ and bank_,
// so those must stay declared first.
AudioOutput::AudioOutput() : mixer_(48000), pool_(mixer_), stage_(pool_, bank_) {}

AudioOutput::~AudioOutput() { close(); }

void AudioOutput::callback(void* self, unsigned char* stream, int len) {
    auto* out = static_cast<AudioOutput*>(self);
    // A frame is two 16-bit samples, 4 bytes, so a 2048-byte buffer asks for 512 frames.
    out->mixer_.mix(reinterpret_cast<std::int16_t*>(stream), len / 4);
}

bool AudioOutput::open(std::string& error) {
    if (device_) return true;
    if (clipDir.empty()) clipDir = defaultClipDir();
    if (voiceDir.empty()) voiceDir = defaultVoiceDir();
    std::vector<std::string> problems;
    bank_.addFolder(clipDir, problems);
    // The voices are optional: without espeak-ng the narrator rings a chime.
    std::vector<std::string> voiceProblems;
    bank_.addFolder(voiceDir, voiceProblems);
    for (const auto& p : problems) eng::Log::warning("Sound: " + p);
    if (bank_.size() == 0) {
        error = "no sound clips in " + clipDir;
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        return false;
    }
    // Recorded before the device is opened, so that close also shuts the subsystem down when
    // opening the device fails.
    subsystem_ = true;
    mixer_.setOutputRate(rate);
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = Uint16(bufferFrames);
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    // No changes allowed: SDL converts to the device's format if it must, so
    // the mixer always writes what it was built for.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        error = std::string("SDL audio device: ") + SDL_GetError();
        close();
        return false;
    }
    // SDL opens devices paused; the callback starts running from here.
    SDL_PauseAudioDevice(device_, 0);
    eng::Log::info("Sound: " + std::to_string(bank_.size()) + " clips, " + std::to_string(have.freq) + " Hz, " +
                   SDL_GetCurrentAudioDriver());
    return true;
}

void AudioOutput::update(eng::Engine& e) {
    if (device_) stage_.update(e);
}

void AudioOutput::close() {
    // Each part is tested and reset separately, which lets close follow a half-finished open or an
    // earlier close.
    if (device_) {
        stage_.stopAll();
        SDL_CloseAudioDevice(device_);  // joins the callback thread
        device_ = 0;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

}  // namespace client::audio
