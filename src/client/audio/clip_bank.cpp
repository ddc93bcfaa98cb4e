/*
 * Turns WAV files into mono float clips and keeps them by name. addFolder walks a folder, derives
 * each name from the path, has readWav decode the file and hands the result to add; find then
 * looks it up. Each clip sits in its own heap allocation, so its address survives later insertions
 * of other names.
 */
#include "client/audio/clip_bank.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace client::audio {

namespace {

// Builds the little-endian value byte by byte, whatever the host's order. The top byte is widened
// first, since shifting a value of 128 or more by 24 would overflow int.
std::uint32_t u32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t u16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

bool ClipBank::readWav(const std::string& path, ClipData& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) {
        error = path + ": not a WAV file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const unsigned char* data = nullptr;
    std::size_t dataLen = 0;
    // Walks the chunks after the 12-byte header; each needs 8 bytes for its tag and length, and
    // unknown tags are skipped.
    for (std::size_t at = 12; at + 8 <= d.size();) {
        std::uint32_t len = u32(&d[at + 4]);
        std::size_t body = at + 8;
        std::size_t avail = d.size() - body;
        if (std::memcmp(&d[at], "fmt ", 4) == 0 && len >= 16 && avail >= 16) {
            format = u16(&d[body]);
            channels = u16(&d[body + 2]);
            rate = u32(&d[body + 4]);
            bits = u16(&d[body + 14]);
            // The extensible format keeps the real format code in the first two bytes of its
            // sub-format field, at offset 24.
            if (format == 0xFFFE && len >= 26 && avail >= 26) format = u16(&d[body + 24]);  // extensible
        } else if (std::memcmp(&d[at], "data", 4) == 0) {
            data = &d[body];
            // Writers that stream (espeak-ng to a pipe) leave the length unset.
            dataLen = (len == 0 || len > avail) ? avail : len;
            // Reading stops at the sample data, so a "fmt " chunk counts only if it comes earlier.
            break;
        }
        if (len > avail) break;
        // Chunks are padded to even length: a body at 20 with 5 bytes puts the next chunk at 26.
        at = body + len + (len & 1);
    }
    bool intPcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    bool floatPcm = format == 3 && bits == 32;
    // A file without a "fmt " chunk is refused here too, as channels is still 0.
    if (!data || channels < 1 || channels > 16 || rate < 1000 || rate > 384000 || (!intPcm && !floatPcm)) {
        error = path + ": unsupported WAV (PCM 8/16/24/32-bit or float, 1-16 channels)";
        return false;
    }
    const std::size_t bytes = std::size_t(bits / 8);
    // Integer division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    const std::size_t frames = dataLen / (bytes * channels);
    out.rate = int(rate);
    out.samples.assign(frames, 0.0f);
    for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            const unsigned char* p = data + (f * channels + c) * bytes;
            float v = 0;
            // 8-bit samples are unsigned with silence at 128. 24-bit ones are placed in the top
            // three bytes, so shifting back down by 8 extends the sign.
            if (floatPcm)
                std::memcpy(&v, p, 4);
            else if (bits == 8)
                v = (int(p[0]) - 128) / 128.0f;
            else if (bits == 16)
                v = std::int16_t(u16(p)) / 32768.0f;
            else if (bits == 24)
                v = float(std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                       std::uint32_t(p[2]) << 24) >>
                          8) /
                    8388608.0f;
            else
                v = float(std::int32_t(u32(p)) / 2147483648.0);
            sum += v;
        }
        out.samples[f] = sum / channels;
    }
    return true;
}

int ClipBank::addFolder(const std::string& dir, std::vector<std::string>& problems) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        problems.push_back(dir + ": no such folder");
        return 0;
    }
    int added = 0;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".wav") continue;
        // The name is relative to dir, so sfx/click.wav beneath it becomes "sfx/click" with
        // forward slashes on every platform.
        std::string name = fs::relative(it->path(), dir, ec).replace_extension().generic_string();
        // Tested before decoding, so the folder added first wins; AudioOutput adds clipDir before
        // voiceDir.
        if (clips_.count(name)) continue;
        ClipData c;
        std::string err;
        if (!readWav(it->path().string(), c, err)) {
            problems.push_back(err);
            continue;
        }
        c.name = name;
        add(std::move(c));
        ++added;
    }
    return added;
}

const ClipData* ClipBank::add(ClipData clip) {
    // Unlike addFolder, this replaces a clip of the same name and frees the old one, which ends
    // any pointer find gave out for it.
    auto& slot = clips_[clip.name];
    slot = std::make_unique<ClipData>(std::move(clip));
    return slot.get();
}

const ClipData* ClipBank::find(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second.get();
}

}  // namespace client::audio
