// The game program: parses options, opens the progress store, and plays the
// scene list from build position 0 in the window, or headless (a playtest
// script, the demo, a number of frames; the demo when there is no display).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "store/store.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "playtest/playtest.h"
#include "playtest/recorder.h"
#include "packages/adpresenter.h"
#include "scene/scenefile.h"
#include "progress/GameSettings.h"
#include "progress/SceneList.h"
#ifdef BUSGAME_WITH_AUDIO
#include "client/audio/audio_output.h"
#include "client/audio/sound_along.h"
#endif
#ifdef BUSGAME_HAS_CLIENT
#include "client/window_client.h"
#endif

namespace {

// Goes to stdout in every case. It is printed for --help (exit 0), for an unknown option and for a
// bad --frames or --frame-duration (exit 2); the other option errors print just their one line on
// stderr.
void usage() {
    std::puts(
        "usage: busgame [options]\n"
        "  --script FILE   run a playtest script (see docs/playtest.md); exit 1 on a failed expectation\n"
        "  --demo          play the start-up path and one level of each mode, then exit\n"
        "  --frames N      run N frames from the first scene (no script), then exit\n"
        "  --frame-duration S  seconds per frame (default 0.0166667 = 60 frames per second)\n"
        "  --content DIR   folder of the scene files (default: ./content, or the source tree's)\n"
        "  --store PATH    progress file (default: $BUSGAME_STORE or $XDG_DATA_HOME/busgame/progress.db)\n"
        "  --memory-store  keep progress in memory only\n"
        "  --settings FILE build settings (links, ad identifiers) as JSON\n"
        "  --offline       the ad networks cannot be reached (also the \"offline\" setting)\n"
        "  --record FILE   write the session as a playtest script that replays it (docs/playtest.md)\n"
        "  --sound         play the sound through the audio device, frames held to real time\n"
        "  --quiet         do not echo the log\n"
        "  --verbose       echo every log line (default: warnings and errors; all go to\n"
        "                  $XDG_STATE_HOME/busgame/busgame.log)\n"
        "  --headless      never open a window\n"
        "  --window        open the window even with --script or --frames (scripts then draw every frame)\n"
        "  --screenshot FRAME:FILE  write the picture of that frame to a PNG file (repeatable; opens the window)\n"
        "  --benchmark-frames N  run N frames unpaced in the window and print the frame rate and its split\n"
        "  --scene NAME    start the window on that scene instead of the first one\n"
        "  --size WxH      the window's size in pixels (default 1280x720)\n"
        "  --help          this text");
}

// The first choice is relative to the working directory, so the same binary can read different
// content depending on where it is started. The fallback is a path fixed at build time, returned
// without a check that it exists.
std::string defaultContent() {
    if (std::filesystem::exists("content/scenes.json") || std::filesystem::is_directory("content")) return "content";
    return std::string(BUSGAME_SOURCE_DIR) + "/content";
}

}  // namespace

int main(int argc, char** argv) {
    std::string script, content, storePath, settingsFile, recordFile;
    bool demo = false, memoryStore = false, quiet = false, verbose = false, offline = false, sound = false;
    bool headless = false, window = false;
    long long frames = -1, benchmarkFrames = -1;
    std::vector<std::pair<long long, std::string>> screenshots;
    std::string startScene;
    int windowW = 1280, windowH = 720;
    double frameDuration = 1.0 / 60.0;
    bool frameDurationSet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves the loop's own i past it: with
        // "--frames 60" at i = 1 it reads argv[2] and leaves i at 2, so the loop goes on at 3.
        // Whatever follows is taken, even another option. With nothing left it ends the program
        // with status 2, so callers need no check.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "busgame: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            out = argv[++i];
        };
        if (a == "--script") value(script);
        else if (a == "--demo") demo = true;
        else if (a == "--content") value(content);
        else if (a == "--store") value(storePath);
        else if (a == "--memory-store") memoryStore = true;
        else if (a == "--settings") value(settingsFile);
        else if (a == "--record") value(recordFile);
        else if (a == "--offline") offline = true;
        else if (a == "--frames" || a == "--frame-duration") {
            std::string v;
            value(v);
            char* end = nullptr;
            double d = std::strtod(v.c_str(), &end);
            // The whole text has to be a number: "60x" leaves end on the x. An empty value would
            // leave end on the terminator and look complete, hence the separate test.
            bool ok = end && *end == '\0' && !v.empty();
            if (a == "--frames") {
                // The round trip through long long rejects fractions: 2.5 becomes 2 and no longer
                // matches. Because the text is read as a double, "1e3" is accepted as 1000 frames.
                ok = ok && d >= 0 && d <= 1e9 && d == static_cast<double>(static_cast<long long>(d));
                frames = static_cast<long long>(d);
            } else {
                // Zero is refused and exactly 1 is allowed. A NaN, which strtod can parse, fails
                // both comparisons.
                ok = ok && d > 0 && d <= 1.0;
                frameDuration = d;
                // Remembered apart from the value, because the window needs to know whether a
                // duration was given at all, while headless runs just use the 1/60 default.
                frameDurationSet = true;
            }
            if (!ok) {
                std::fprintf(stderr, "busgame: %s needs %s, not \"%s\"\n", a.c_str(),
                             a == "--frames" ? "a whole number of frames" : "seconds between 0 and 1", v.c_str());
                usage();
                return 2;
            }
        }
        else if (a == "--quiet") quiet = true;
        else if (a == "--verbose") verbose = true;
        else if (a == "--sound") sound = true;
        else if (a == "--headless") headless = true;
        else if (a == "--window") window = true;
        else if (a == "--scene") value(startScene);
        else if (a == "--size") {
            std::string v;
            value(v);
            // Both numbers must convert, so "800" alone fails with a count of 1. The accepted
            // range is 160x120 up to 16384 on either side.
            if (std::sscanf(v.c_str(), "%dx%d", &windowW, &windowH) != 2 || windowW < 160 || windowH < 120 ||
                windowW > 16384 || windowH > 16384) {
                std::fprintf(stderr, "busgame: --size needs WIDTHxHEIGHT in pixels, not \"%s\"\n", v.c_str());
                return 2;
            }
        }
        else if (a == "--screenshot" || a == "--benchmark-frames") {
            std::string v;
            value(v);
            // Splits at the first colon, so the file name may contain more of them:
            // "120:out/a:b.png" is frame 120 and file "out/a:b.png". With no colon the whole text
            // lands in number, and the colon test below turns it down.
            std::string number = a == "--screenshot" ? v.substr(0, v.find(':')) : v;
            char* end = nullptr;
            long long n = std::strtoll(number.c_str(), &end, 10);
            // strtoll clamps a number too large for it to the largest long long, which the upper
            // limit then rejects.
            bool ok = !number.empty() && end && *end == '\0' && n >= 0 && n <= 1000000000;
            // The colon must be there and must not be the last character, so "120:" with no file
            // name is refused.
            if (a == "--screenshot") ok = ok && v.find(':') != std::string::npos && v.find(':') + 1 < v.size();
            if (!ok) {
                std::fprintf(stderr, "busgame: %s needs %s, not \"%s\"\n", a.c_str(),
                             a == "--screenshot" ? "FRAME:FILE" : "a whole number of frames", v.c_str());
                return 2;
            }
            if (a == "--screenshot")
                screenshots.emplace_back(n, v.substr(v.find(':') + 1));
            else
                benchmarkFrames = n;
        }
        else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "busgame: unknown option %s\n", a.c_str());
            usage();
            return 2;
        }
    }
    if (content.empty()) content = defaultContent();
    eng::Log::setEcho(!quiet, verbose ? eng::LogLevel::Info : eng::LogLevel::Warning);
    // An empty string means the log file was opened; otherwise it holds the reason. The game goes
    // on without a log file.
    if (std::string why = eng::Log::openFile(eng::Log::defaultDir()); !why.empty())
        std::fprintf(stderr, "busgame: no log file: %s\n", why.c_str());
    eng::Log::setCapacity(20000);

    eng::Engine engine;
    // Has to run before the next line, which reads the Offline flag from these settings. Either
    // the option or the setting is enough to go offline.
    game::settings().configure(settingsFile);
    eng::setAdsOffline(offline || game::settings().flag(game::setting::Offline));
    // Scripts (playtests, the demo) never start a browser; links are only recorded.
    if (memoryStore) {
        engine.setStore(eng::ProgressStore::inMemory());
    } else {
        // A full disk makes writes fail instead of killing the game.
        std::signal(SIGXFSZ, SIG_IGN);
        auto opened = eng::openStoreFile(eng::defaultStorePath(storePath));
        // A problem and a missing store are separate results. A problem that still comes with a
        // store is only reported and play continues; without a store the program stops here with
        // status 1.
        if (!opened.problem.empty()) std::fprintf(stderr, "busgame: %s\n", opened.problem.c_str());
        if (!opened.store) {
            std::fprintf(stderr, "busgame: not started; run with --memory-store to play without saving\n");
            return 1;
        }
        opened.store->setAlert([](const std::string& line) { std::fprintf(stderr, "busgame: %s\n", line.c_str()); });
        engine.setStore(std::move(opened.store));
    }
    // At exit: progress that could not be saved is a failure, whatever else went well.
    auto saved = [&engine] {
        // Called once a run is over, after recorder.finish(). A false result makes the exit status
        // 1 where it would have been 0.
        if (engine.store().saveNow()) return true;
        std::fprintf(stderr, "busgame: progress was not saved (%s): %s\n", engine.store().saveProblem().c_str(),
                     engine.store().unsavedSummary().c_str());
        return false;
    };
    // The loader and the scene list must be in place before a scene is opened, whether by the
    // window or by openScene(0) below.
    eng::registerSceneFileLoader();
    game::addGameScenes(engine, content);
    eng::SessionRecorder recorder;
    // Recording starts before the first scene is opened, and a recording that cannot start ends
    // the program with status 2 before play begins.
    if (!recordFile.empty()) {
        std::string error;
        if (!recorder.start(engine, recordFile, error)) {
            std::fprintf(stderr, "busgame: %s\n", error.c_str());
            return 2;
        }
    }

    // The window: for play (no script, demo or frame count), or when asked.
    const bool wantWindow = !headless && (window || !screenshots.empty() || benchmarkFrames >= 0 ||
                                          (script.empty() && !demo && frames < 0));
#ifdef BUSGAME_HAS_CLIENT
    // --demo stays headless even together with --window or --screenshot.
    if (wantWindow && !demo) {
        client::WindowOptions wo;
        wo.frames = frames;
        // 0 stands for "no --frame-duration given", not for a frame of no length.
        wo.frameDuration = frameDurationSet ? frameDuration : 0;
        wo.screenshots = screenshots;
        wo.benchmarkFrames = benchmarkFrames;
        wo.script = script;
        wo.scene = startScene;
        wo.width = windowW;
        wo.height = windowH;
#ifdef BUSGAME_WITH_AUDIO
        // Interactive play is heard; scripts, runs of frames, screenshots and benchmarks stay silent
        // unless --sound asks for it.
        client::audio::AudioOutput windowSound;
        // windowSound is declared outside this block because the afterStep hook keeps a reference
        // to it, so it has to live until runWindow returns.
        if ((frames < 0 && benchmarkFrames < 0 && screenshots.empty() && script.empty()) || sound) {
            std::string why;
            if (windowSound.open(why))
                wo.afterStep = [&windowSound](eng::Engine& e) { windowSound.update(e); };
            else
                eng::Log::warning("No sound: " + why);
        }
#endif
        int rc = client::runWindow(engine, wo);
        // kNoWindow means no window session took place, so nothing is finished or saved yet and
        // control falls through to the headless code with the same engine.
        if (rc != client::kNoWindow) {
            recorder.finish();
            const bool ok = saved();
            // The window's own error code takes precedence over a failed save, which has been
            // reported by then.
            return rc != 0 ? rc : ok ? 0 : 1;
        }
        std::fprintf(stderr, "busgame: running headless instead\n");
    }
#else
    // A plain start also sets wantWindow, so the extra test keeps the message to runs that asked
    // for a window by option.
    if (wantWindow && (window || !screenshots.empty() || benchmarkFrames >= 0))
        std::fprintf(stderr, "busgame: this build has no window client (SDL2 or OpenGL was missing); running headless\n");
#endif
    // Headless, sound only when asked for: frames are then held to real time.
#ifdef BUSGAME_WITH_AUDIO
    client::audio::SoundAlong soundAlong;
    std::string soundError;
    if (sound && !soundAlong.attach(engine, soundError))
        std::fprintf(stderr, "busgame: no sound: %s\n", soundError.c_str());
#else
    if (sound) std::fprintf(stderr, "busgame: this build has no sound\n");
#endif
    // A plain start that got no window ends up here and plays the demo. So do --screenshot and
    // --benchmark-frames without a window, as neither sets frames or script.
    if (frames < 0 && script.empty()) demo = true;
    // Replaces any file given with --script.
    if (demo) script = content + "/demo.play";
    // A session file is run without opening a scene here first; other scripts start in the scene
    // at build position 0.
    const bool session = !script.empty() && eng::PlaytestRunner::isSessionFile(script);
    if (!session && !engine.openScene(0)) {
        std::fprintf(stderr, "busgame: the first scene could not be opened: %s\n", engine.lastSceneError().c_str());
        return 1;
    }

    // Checked before the script, so --frames wins over --script and --demo. --frames 0 opens the
    // scene, steps nothing, and still saves and prints its line.
    if (frames >= 0) {
        // A fixed run of frames, e.g. to watch a scene headless or to time it.
        for (long long i = 0; i < frames && !engine.app().quitRequested(); ++i) engine.step(frameDuration);
        recorder.finish();
        const bool ok = saved();
        // Prints the engine's own frame count, since a quit request can end the loop before the
        // requested number.
        std::printf("%lld frames of %g s, scene \"%s\"\n", static_cast<long long>(engine.time().frame), frameDuration,
                    engine.sceneName().c_str());
        return ok && !engine.sceneFailedForGood() ? 0 : 1;
    }
    eng::PlaytestRunner runner(engine);
    // Must be set before runFile, so that the script runs with the chosen frame length.
    runner.frame = frameDuration;
    eng::PlaytestResult r = runner.runFile(script);
    // The recording is closed and progress saved before the result is looked at, so a failed
    // script still leaves both behind.
    recorder.finish();
    const bool ok = saved();
    if (!r.ok) {
        std::fprintf(stderr, "FAILED %s\n", r.message.c_str());
        return 1;
    }
    if (engine.sceneFailedForGood()) return 1;  // the error is logged already
    std::printf("%s: %d commands, %d expectations passed\n", script.c_str(), r.commands, r.expectations);
    return ok ? 0 : 1;
}
