#pragma once
// The sound files the mixer plays, decoded once when audio opens and never
// changed afterwards, so the mixing thread may read them without a lock.
// A clip's name is its path under a clip folder without ".wav"
// ("sfx/click", "voice/start"), the name scenes give an audio source's clip.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace client::audio {

struct ClipData {
    std::string name;
    int rate = 22050;            // samples per second
    std::vector<float> samples;  // mono, -1..1
    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0; }
};

class ClipBank {
public:
    // Adds every .wav under `dir` (recursively); a clip already present keeps
    // its first file. Unreadable files are listed in `problems`; returns the
    // number of clips added.
    int addFolder(const std::string& dir, std::vector<std::string>& problems);
    // Adds one decoded clip (tests synthesise their own).
    const ClipData* add(ClipData clip);
    // nullptr when absent. Valid while the bank lives.
    const ClipData* find(const std::string& name) const;
    std::size_t size() const { return clips_.size(); }

    // Reads a PCM WAV file (8, 16, 24 or 32-bit integer or 32-bit float, any
    // number of channels, mixed down to mono). False with `error` on a file
    // that is not one.
    static bool readWav(const std::string& path, ClipData& out, std::string& error);

private:
    std::map<std::string, std::unique_ptr<ClipData>> clips_;
};

}  // namespace client::audio
