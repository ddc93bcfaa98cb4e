// libFuzzer target: any bytes as a playtest script, read without running it.
// A malformed line must be refused with the script's name and its line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "playtest/playtest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<eng::PlaytestRunner::Line> lines;
    eng::PlaytestResult r;
    if (eng::PlaytestRunner::parse(text, "fuzz.play", lines, r)) {
        for (const auto& l : lines)
            if (l.words.empty() || l.number < 1) __builtin_trap();
    } else if (r.ok || r.line < 1 || r.message.rfind("fuzz.play:" + std::to_string(r.line) + ": ", 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
