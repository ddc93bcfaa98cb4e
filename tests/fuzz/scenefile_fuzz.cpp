// libFuzzer target: any bytes as a scene file. The loader must answer with a
// scene or with an error naming the file and a reason, and never crash. What
// it builds is discarded before any component callback runs, so the loader,
// the JSON reader and the field codecs are what is under test.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "scene/scenefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static eng::Engine* engine = [] {
        eng::Log::setEcho(false);
        return new eng::Engine();  // kept for the whole run, as the game keeps its engine
    }();
    eng::Log::clear();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    engine->openSceneChecked(
        "Fuzz",
        [&](eng::Engine& e, std::string& err) {
            eng::SceneFileError fault;
            if (eng::buildSceneText(e, text, "fuzz.json", fault)) {
                err = "built, then discarded";
            } else {
                // Every refusal names the file and says why.
                if (fault.file != "fuzz.json" || fault.reason.empty() || fault.text().rfind("fuzz.json:", 0) != 0)
                    __builtin_trap();
                err = fault.text();
            }
            return false;
        },
        error);
    return 0;
}
