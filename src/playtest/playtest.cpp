// The playtest interpreter. Each line is one command; every command that
// waits advances the engine by whole frames of `frame` real seconds, so a
// script is deterministic. Objects are named by path from a root
// ("Canvas/Menu/Play"), or by name when the word has no slash.

#include "playtest/playtest.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "packages/mobileads.h"
#include "engine/ui.h"
#include "packages/vehicle.h"
#include "packages/videoads.h"

namespace eng {

namespace {

bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

bool parseInt(const std::string& s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// "2.5s", "3 seconds", "40 frames", "40": returns seconds or frames.
bool parseDuration(const std::vector<std::string>& w, std::size_t i, double frame, int& frames, std::string& error) {
    if (i >= w.size()) {
        error = "a duration is missing";
        return false;
    }
    std::string num = w[i];
    std::string unit = i + 1 < w.size() ? w[i + 1] : "";
    if (!num.empty() && (num.back() == 's') && num.size() > 1 && std::isdigit(static_cast<unsigned char>(num[num.size() - 2]))) {
        unit = "s";
        num.pop_back();
    }
    double v;
    if (!parseNumber(num, v) || v < 0) {
        error = "\"" + w[i] + "\" is not a duration";
        return false;
    }
    if (unit == "s" || unit == "sec" || unit == "second" || unit == "seconds")
        frames = static_cast<int>(std::ceil(v / frame - 1e-9));
    else
        frames = static_cast<int>(std::lround(v));
    return true;
}

Node* findAny(Engine& e, const std::string& path) {
    if (Node* n = e.findByPath(path)) return n;
    if (path.find('/') != std::string::npos) return nullptr;
    if (Node* n = e.findByName(path)) return n;
    for (Node* n : e.allNodes())
        if (n->name() == path) return n;
    return nullptr;
}

std::string join(const std::vector<std::string>& w, std::size_t from = 0) {
    std::string s;
    for (std::size_t i = from; i < w.size(); ++i) {
        if (i > from) s += ' ';
        s += w[i];
    }
    return s;
}

// "2026-12-22T18:00:00+01:00" (seconds and offset optional, "Z" allowed).
bool parseIsoTime(const std::string& s, DeviceClock::LocalTime& out) {
    int Y, M, D, h = 0, m = 0, sec = 0;
    char tail[16] = {0};
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%15s", &Y, &M, &D, &h, &m, &sec, tail);
    if (n < 5) return false;
    int offset = 0;
    std::string t = tail;
    if (!t.empty() && t != "Z") {
        int oh, om;
        char sign;
        if (std::sscanf(t.c_str(), "%c%2d:%2d", &sign, &oh, &om) != 3 || (sign != '+' && sign != '-')) return false;
        offset = (sign == '-' ? -1 : 1) * (oh * 60 + om);
    }
    // Days from the civil date (proleptic Gregorian).
    int y = Y - (M <= 2);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    long long localSecs = days * 86400 + h * 3600 + m * 60 + sec;
    out.utcMicros = (localSecs - offset * 60LL) * 1000000LL;
    out.offsetMinutes = offset;
    return true;
}

}  // namespace

std::vector<std::string> PlaytestRunner::split(const std::string& line, std::string& error) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size() || line[i] == '#') break;
        if (line[i] == '"') {
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    char c = line[i + 1];
                    word += c == 'n' ? '\n' : c;
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                word += line[i++];
            }
            if (!closed) error = "unterminated quote";
            out.push_back("\"" + word);  // a leading quote marks a quoted word
        } else {
            std::size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

void PlaytestRunner::addCommand(const std::string& name, Extension fn) { extensions_.emplace_back(name, std::move(fn)); }

PlaytestResult PlaytestRunner::runFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        PlaytestResult r;
        r.ok = false;
        r.message = path + ": cannot be read";
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return runText(ss.str(), path);
}

PlaytestResult PlaytestRunner::runText(const std::string& text, const std::string& name) {
    PlaytestResult r;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        auto words = split(line, error);
        if (error.empty() && words.empty()) continue;
        if (error.empty()) {
            ++r.commands;
            run(words, error, r);
        }
        if (!error.empty()) {
            r.ok = false;
            r.line = lineNo;
            r.message = name + ":" + std::to_string(lineNo) + ": " + line + "\n    " + error;
            return r;
        }
        if (engine_.app().quitRequested()) break;
    }
    return r;
}

bool PlaytestRunner::waitUntil(const std::function<bool()>& cond, double timeoutSeconds) {
    int frames = static_cast<int>(std::ceil(timeoutSeconds / frame));
    for (int i = 0; i <= frames; ++i) {
        if (cond()) return true;
        if (i == frames) break;
        engine_.step(frame);
    }
    return false;
}

namespace {
std::string unquote(const std::string& w) { return !w.empty() && w[0] == '"' ? w.substr(1) : w; }
bool quoted(const std::string& w) { return !w.empty() && w[0] == '"'; }

// Checks one expectation; fills `seen` with what was found.
bool check(Engine& e, const std::vector<std::string>& w, std::size_t at, std::string& expected, std::string& seen,
           std::string& error) {
    if (at >= w.size()) {
        error = "what to expect is missing";
        return false;
    }
    const std::string& what = w[at];
    auto arg = [&](std::size_t k) -> std::string { return at + k < w.size() ? w[at + k] : std::string(); };
    if (what == "shown" || what == "hidden") {
        std::string path = unquote(arg(1));
        Node* n = findAny(e, path);
        expected = path + " " + what;
        if (!n) {
            seen = "no such object";
            return what == "hidden" ? false : false;
        }
        seen = n->activeInTree() ? "shown" : "hidden";
        return seen == what;
    }
    if (what == "gone") {
        std::string path = unquote(arg(1));
        expected = path + " gone";
        Node* n = findAny(e, path);
        seen = n ? (n->activeInTree() ? "shown" : "hidden") : "gone";
        return !n;
    }
    if (what == "text") {
        std::string path = unquote(arg(1));
        std::string want = unquote(arg(2));
        expected = "text of " + path + " = \"" + want + "\"";
        Node* n = findAny(e, path);
        UiText* t = n ? n->get<UiText>() : nullptr;
        if (!t) {
            seen = n ? "no text on that object" : "no such object";
            return false;
        }
        seen = "\"" + t->text() + "\"";
        return t->text() == want;
    }
    if (what == "key") {
        std::string key = unquote(arg(1));
        ProgressStore& s = e.store();
        if (arg(2) == "absent") {
            expected = "key " + key + " absent";
            seen = s.hasKey(key) ? "present" : "absent";
            return !s.hasKey(key);
        }
        std::size_t vi = arg(2) == "=" ? 3 : 2;
        std::string v = arg(vi);
        if (v.empty()) {
            error = "expect key NAME = VALUE";
            return false;
        }
        if (quoted(v)) {
            expected = "key " + key + " = \"" + unquote(v) + "\"";
            seen = s.hasKey(key) ? "\"" + s.readString(key) + "\"" : "absent";
            return s.readString(key) == unquote(v) && s.hasKey(key);
        }
        long long want;
        if (!parseInt(v, want)) {
            error = "\"" + v + "\" is not an integer (quote strings)";
            return false;
        }
        expected = "key " + key + " = " + v;
        seen = s.hasKey(key) ? std::to_string(s.readInt(key)) : "absent";
        return s.readInt(key) == want && (s.hasKey(key) || want == 0);
    }
    if (what == "scene") {
        std::string name = unquote(arg(1));
        expected = "scene \"" + name + "\"";
        seen = "\"" + e.sceneName() + "\"";
        return e.sceneName() == name;
    }
    if (what == "log" || what == "no-log") {
        std::string line = unquote(arg(1));
        expected = (what == "log" ? "a log line \"" : "no log line \"") + line + "\"";
        bool has = Log::has(line);
        seen = has ? "it was logged" : "not logged";
        return what == "log" ? has : !has;
    }
    if (what == "interactable" || what == "not-interactable") {
        std::string path = unquote(arg(1));
        expected = path + " " + what;
        Node* n = findAny(e, path);
        UiButton* b = n ? n->get<UiButton>() : nullptr;
        if (!b) {
            seen = n ? "no button on that object" : "no such object";
            return false;
        }
        seen = b->interactable ? "interactable" : "not-interactable";
        return seen == what;
    }
    error = "unknown expectation \"" + what + "\"";
    return false;
}

// Trailing "within 30s": timeout for wait-until and drive-to.
double takeTimeout(std::vector<std::string>& w, double def, std::string& error) {
    if (w.size() >= 2 && w[w.size() - 2] == "within") {
        std::string t = w.back();
        if (!t.empty() && t.back() == 's') t.pop_back();
        double v;
        if (!parseNumber(t, v) || v < 0) {
            error = "\"within " + w.back() + "\": not a duration";
            return def;
        }
        w.resize(w.size() - 2);
        return v;
    }
    return def;
}
}  // namespace

bool PlaytestRunner::run(const std::vector<std::string>& words, std::string& error, PlaytestResult& r) {
    std::vector<std::string> w = words;
    const std::string cmd = w[0];
    Engine& e = engine_;
    auto need = [&](std::size_t n, const char* usage) {
        if (w.size() < n) {
            error = std::string("usage: ") + usage;
            return false;
        }
        return true;
    };

    for (auto& [name, fn] : extensions_)
        if (name == cmd) return fn(e, w, error);

    if (cmd == "wait") {
        if (!need(2, "wait N frames | wait Ns")) return false;
        int frames;
        if (!parseDuration(w, 1, frame, frames, error)) return false;
        for (int i = 0; i < frames; ++i) e.step(frame);
        return true;
    }
    if (cmd == "wait-until") {
        double timeout = takeTimeout(w, 30, error);
        if (!error.empty()) return false;
        std::string expected, seen;
        bool ok = waitUntil(
            [&] {
                std::string err;
                bool res = check(e, w, 1, expected, seen, err);
                if (!err.empty()) error = err;
                return res || !err.empty();
            },
            timeout);
        if (!error.empty()) return false;
        ++r.expectations;
        if (!ok) error = "expected " + expected + " within " + std::to_string(timeout) + " s, saw " + seen;
        return ok;
    }
    if (cmd == "expect") {
        std::string expected, seen;
        bool ok = check(e, w, 1, expected, seen, error);
        if (!error.empty()) return false;
        ++r.expectations;
        if (!ok) error = "expected " + expected + ", saw " + seen;
        return ok;
    }
    if (cmd == "tap") {
        Vec2 at{};
        if (w.size() >= 3) {
            double x, y;
            if (!parseNumber(w[1], x) || !parseNumber(w[2], y)) {
                error = "usage: tap [x y]";
                return false;
            }
            at = {static_cast<float>(x), static_cast<float>(y)};
        }
        e.input().tap(at);
        e.step(frame);
        e.step(frame);
        return true;
    }
    if (cmd == "click" || cmd == "pointer-down" || cmd == "pointer-up") {
        if (!need(2, "click PATH")) return false;
        std::string path = unquote(join(w, 1));
        Node* n = findAny(e, path);
        if (!n) {
            error = "no object \"" + path + "\"";
            return false;
        }
        if (!n->activeInTree()) {
            error = "expected " + path + " shown to be pressed, saw hidden";
            return false;
        }
        if (cmd == "pointer-down") {
            pointerDownOn(*n);
        } else if (cmd == "pointer-up") {
            pointerUpOn(*n);
        } else {
            UiButton* b = n->get<UiButton>();
            if (!b) {
                error = "\"" + path + "\" has no button";
                return false;
            }
            pointerDownOn(*n);
            pointerUpOn(*n);
            if (!b->click()) {
                error = "expected " + path + " to take the click, saw it not interactable";
                return false;
            }
        }
        e.step(frame);
        return true;
    }
    if (cmd == "press" || cmd == "hold" || cmd == "release") {
        if (!need(2, "press KEY")) return false;
        Key k = keyFromName(w[1]);
        if (k == Key::Count) {
            error = "unknown key \"" + w[1] + "\"";
            return false;
        }
        if (cmd == "press") e.input().tapKey(k);
        if (cmd == "hold") e.input().pressKey(k);
        if (cmd == "release") e.input().releaseKey(k);
        e.step(frame);
        return true;
    }
    if (cmd == "video") {
        if (!need(2, "video finished|skipped|failed [N]")) return false;
        ShowResult res;
        if (w[1] == "finished")
            res = ShowResult::Finished;
        else if (w[1] == "skipped")
            res = ShowResult::Skipped;
        else if (w[1] == "failed")
            res = ShowResult::Failed;
        else {
            error = "video results are finished, skipped or failed";
            return false;
        }
        long long n = 1;
        if (w.size() >= 3 && (!parseInt(w[2], n) || n < 1)) {
            error = "\"" + w[2] + "\" is not a count";
            return false;
        }
        for (long long i = 0; i < n; ++i) videoAds().nextResults.push_back(res);
        return true;
    }
    if (cmd == "rewarded") {
        // The next outcome of the mobile network's rewarded ads: a show that
        // pays (the network's own amount), a load or a show that fails.
        const char* usage = "rewarded earn [AMOUNT] | rewarded fail-load MESSAGE | rewarded fail-show MESSAGE";
        if (!need(2, usage)) return false;
        MobileAds& net = mobileAds();
        if (w[1] == "earn") {
            MobileAds::ShowOutcome o;
            if (w.size() >= 3 && (!parseNumber(w[2], o.rewardAmount))) {
                error = "\"" + w[2] + "\" is not an amount";
                return false;
            }
            net.nextShows.push_back(o);
            return true;
        }
        if ((w[1] == "fail-load" || w[1] == "fail-show") && w.size() >= 3) {
            std::string message = unquote(join(w, 2));
            if (w[1] == "fail-load") {
                MobileAds::LoadOutcome o;
                o.error = message;
                net.nextLoads.push_back(o);
            } else {
                MobileAds::ShowOutcome o;
                o.error = message;
                net.nextShows.push_back(o);
            }
            return true;
        }
        error = std::string("usage: ") + usage;
        return false;
    }
    if (cmd == "clock") {
        if (!need(2, "clock 2026-12-22T18:00:00+01:00 | clock +24h")) return false;
        const std::string& v = w[1];
        if (v[0] == '+' || v[0] == '-') {
            std::string num = v.substr(1);
            char unit = num.empty() ? 's' : num.back();
            if (unit == 'h' || unit == 'm' || unit == 's') num.pop_back();
            double x;
            if (!parseNumber(num, x)) {
                error = "\"" + v + "\" is not a clock change";
                return false;
            }
            double secs = x * (unit == 'h' ? 3600 : unit == 'm' ? 60 : 1) * (v[0] == '-' ? -1 : 1);
            if (!e.clock().isFixed()) e.clock().set(e.clock().now());
            e.clock().advance(secs);
            return true;
        }
        DeviceClock::LocalTime t;
        if (!parseIsoTime(v, t)) {
            error = "\"" + v + "\" is not a date and time like 2026-12-22T18:00:00+01:00";
            return false;
        }
        e.clock().set(t);
        return true;
    }
    if (cmd == "resume-app") {
        e.app().signalResume();
        e.step(frame);
        return true;
    }
    if (cmd == "drive-to") {
        double timeout = takeTimeout(w, 90, error);
        if (!error.empty()) return false;
        if (!need(2, "drive-to OBJECT [radius R] [within Ns]")) return false;
        float radius = 0.3f;
        if (w.size() >= 4 && w[w.size() - 2] == "radius") {
            double rr;
            if (!parseNumber(w.back(), rr) || rr <= 0) {
                error = "bad radius";
                return false;
            }
            radius = static_cast<float>(rr);
            w.resize(w.size() - 2);
        }
        std::string path = unquote(join(w, 1));
        Node* target = findAny(e, path);
        if (!target) {
            error = "no object \"" + path + "\" to drive to";
            return false;
        }
        auto* vc = e.findComponent<VehicleController>();
        if (!vc) {
            error = "no vehicle in scene \"" + e.sceneName() + "\"";
            return false;
        }
        Ref<VehicleController> v(vc);
        Vec3 to = target->position();
        std::string scene = e.sceneName();
        // Done when the autopilot has arrived, or when the game froze the bus
        // on the way (a parking spot or a stop took it over).
        auto frozen = [&] {
            RigidBody* b = v ? v->node().get<RigidBody>() : nullptr;
            return b && b->isKinematic();
        };
        // A bus held when the command starts (an intro, a stop) is waited for first.
        bool ok = waitUntil([&] { return !v || !frozen(); }, timeout);
        if (ok && v) {
            v->DriveTo(to, radius);
            ok = waitUntil([&] { return !v || !v->autopilotActive() || frozen(); }, timeout);
        }
        if (ok && v && v->autopilotActive()) v->CancelAutopilot();
        if (!ok) {
            Vec3 p = v ? v->node().position() : Vec3{};
            error = "expected the bus at " + path + " within " + std::to_string(timeout) + " s, saw it at (" +
                    std::to_string(p.x) + ", " + std::to_string(p.z) + ")";
            if (v) v->CancelAutopilot();
            return false;
        }
        return true;
    }
    if (cmd == "set") {
        // set key NAME = 5 | set key NAME = "text"
        if (w.size() < 5 || w[1] != "key" || w[3] != "=") {
            error = "usage: set key NAME = VALUE";
            return false;
        }
        std::string key = unquote(w[2]);
        if (quoted(w[4])) {
            e.store().writeString(key, unquote(w[4]));
        } else {
            long long v;
            if (!parseInt(w[4], v) || v < INT32_MIN || v > INT32_MAX) {
                error = "\"" + w[4] + "\" is not a 32-bit integer";
                return false;
            }
            e.store().writeInt(key, static_cast<std::int32_t>(v));
        }
        return true;
    }
    if (cmd == "screenshot") {
        if (!need(2, "screenshot FILE")) return false;
        std::string file = unquote(join(w, 1));
        if (!onScreenshot) {
            Log::info("playtest: no picture for " + file + " (no window)");
            return true;
        }
        return onScreenshot(file, error);
    }
    if (cmd == "note") {
        Log::info("playtest: " + unquote(join(w, 1)));
        return true;
    }
    error = "unknown command \"" + cmd + "\"";
    return false;
}

}  // namespace eng
