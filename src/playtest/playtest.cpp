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
#include "engine/overlay.h"
#include "engine/registry.h"
#include "engine/physics.h"
#include "packages/mobileads.h"
#include "engine/ui.h"
#include "packages/vehicle.h"
#include "packages/videoads.h"

namespace eng {

namespace {

// Longest wait a script may ask for: ten days of frames at 60 per second.
constexpr int kMaxWaitFrames = 60 * 60 * 60 * 24 * 10;
// Most ad results one command may queue.
constexpr long long kMaxQueuedResults = 10000;

// Accepts a word only if strtod consumes the whole of it, so "5x" fails. The empty check is needed
// because strtod on an empty string stops at the terminator and would pass as 0. The finite check
// turns away "inf", "nan" and overflows such as 1e999. `out` may be overwritten even when the
// result is false, and a quoted word fails because its leading quote mark is still on it.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// Stricter than parseNumber: from_chars takes no leading space and no plus sign, and a value
// beyond long long is reported as an error instead of being clamped. On failure `out` keeps its
// old value, so defaults set by callers survive.
bool parseInt(const std::string& s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// "2.5s", "3 seconds", "40 frames", "40": returns seconds or frames.
bool parseDuration(const std::vector<std::string>& w, std::size_t i, double frame, int& frames, std::string& error) {
    // `i` is the index of the number word; the unit may be glued to it or stand in the next word.
    if (i >= w.size()) {
        error = "a duration is missing";
        return false;
    }
    std::string num = w[i];
    std::string unit = i + 1 < w.size() ? w[i + 1] : "";
    // Splits a glued unit: "2.5s" becomes "2.5" with unit "s". The digit before the final s is
    // required, so a word that merely ends in s stays whole and then fails as a number.
    if (!num.empty() && (num.back() == 's') && num.size() > 1 && std::isdigit(static_cast<unsigned char>(num[num.size() - 2]))) {
        unit = "s";
        num.pop_back();
    }
    double v;
    if (!parseNumber(num, v) || v < 0) {
        error = "\"" + w[i] + "\" is not a duration";
        return false;
    }
    const bool seconds = unit == "s" || unit == "sec" || unit == "second" || unit == "seconds";
    // Seconds round up so that the wait covers the time asked for, while a plain frame count
    // rounds to the nearest whole. Taking 1e-9 off first keeps division noise from adding a frame:
    // with frames of 1/60 s, 2.5 s must give 150 even if the quotient lands a hair above it.
    const double count = seconds ? std::ceil(v / frame - 1e-9) : std::round(v);
    // The limit has to be tested on the double, before the cast below, because converting a double
    // that int cannot hold is undefined. Writing it as a negated <= also refuses NaN.
    if (!(count <= kMaxWaitFrames)) {
        error = "\"" + w[i] + (seconds ? "s" : "") + "\" is too long a wait (at most " + std::to_string(kMaxWaitFrames) +
                " frames, " + std::to_string(static_cast<long long>(kMaxWaitFrames * frame)) + " s)";
        return false;
    }
    frames = static_cast<int>(count);
    return true;
}

// Tries the exact path first. A word with a slash that misses ends there, since it can't be a bare
// name; a word without one goes on to the name lookup and then to a scan of the node list, where
// the first node of that name wins. Returns null when nothing matches.
Node* findAny(Engine& e, const std::string& path) {
    if (Node* n = e.findByPath(path)) return n;
    if (path.find('/') != std::string::npos) return nullptr;
    if (Node* n = e.findByName(path)) return n;
    for (Node* n : e.allNodes())
        if (n->name() == path) return n;
    return nullptr;
}

// Puts words back together with single spaces, so commands that end in a path accept names with
// spaces unquoted. Runs of several spaces in the script line collapse to one; a name that contains
// them must be quoted.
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
    // sscanf returns how many fields it filled. Five reach as far as the minutes, which is the
    // least accepted; the sixth is the seconds and the seventh is whatever text follows them.
    if (n < 5) return false;
    int offset = 0;
    std::string t = tail;
    // An empty tail or "Z" leaves the offset at 0. Otherwise sign, hours and minutes must be
    // there: "+01:00" gives 60 and "-05:30" gives -330.
    if (!t.empty() && t != "Z") {
        int oh, om;
        char sign;
        if (std::sscanf(t.c_str(), "%c%2d:%2d", &sign, &oh, &om) != 3 || (sign != '+' && sign != '-')) return false;
        offset = (sign == '-' ? -1 : 1) * (oh * 60 + om);
    }
    // Days from the civil date (proleptic Gregorian).
    int y = Y - (M <= 2);
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the end. Years go in blocks of 400, each 146097 days long. For 2026-12-22: era
    // 5, yoe 26, doy 296, doe 9792, and days = 730485 + 9792 - 719468 = 20809 since 1970-01-01.
    // The 399 makes the division round down for negative years.
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    long long localSecs = days * 86400 + h * 3600 + m * 60 + sec;
    // The text gives local time, so the offset is subtracted to reach UTC: 18:00 at +01:00 is
    // stored as 17:00 UTC with an offset of 60 minutes. The LL factors keep the products in 64
    // bits.
    out.utcMicros = (localSecs - offset * 60LL) * 1000000LL;
    out.offsetMinutes = offset;
    return true;
}

}  // namespace

// Cuts a line into words at white space. `error` is set on an open quote but not cleared on
// success, so a caller must pass in an empty string. No returned word is empty: even an empty pair
// of quotes yields the one-character mark, which lets callers read the first character without a
// check.
std::vector<std::string> PlaytestRunner::split(const std::string& line, std::string& error) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // Ends on trailing white space or on a comment. The # counts only where a word would
        // begin, so "a#b" is one plain word.
        if (i >= line.size() || line[i] == '#') break;
        if (line[i] == '"') {
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // A backslash followed by n gives a line break; before another character it gives
                // that character, which is how a quote or a backslash gets into a quoted word. As
                // the last character of the line it has nothing to escape and is kept as it is.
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
            // The mark lets later code tell the string "5" from the number 5, and a quoted keyword
            // from a bare one. Whoever needs the plain text must pass the word through unquote.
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

// Decides by the first line that holds words; blank and comment lines before it are skipped. An
// unreadable or empty file, or an unterminated quote on the way, gives false. A carriage return at
// the line end does no harm, as split treats it as white space.
bool PlaytestRunner::isSessionFile(const std::string& path) {
    std::ifstream in(path);
    std::string line, error;
    while (std::getline(in, line)) {
        auto words = split(line, error);
        if (!error.empty()) return false;
        if (words.empty()) continue;
        return words.size() == 2 && words[0] == "session" && words[1] == "begin";
    }
    return false;
}

// The list is searched front to back before the built-in commands, so an extension hides a
// built-in of the same name, and of two extensions with one name the first registered is used.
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

// Runs line by line and stops at the first error. Whether a line failed is judged by the error
// string alone; the bool that run returns is not read here. A command that fails must therefore
// fill in `error`, and this holds for extensions too.
PlaytestResult PlaytestRunner::runText(const std::string& text, const std::string& name) {
    PlaytestResult r;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Files with Windows line endings leave a carriage return that would otherwise end up in
        // the error message.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        auto words = split(line, error);
        if (error.empty() && words.empty()) continue;
        if (error.empty()) {
            // Counted before the command runs, so a failing command is included; blank lines,
            // comments and lines with a broken quote are not.
            ++r.commands;
            run(words, error, r);
        }
        if (!error.empty()) {
            r.ok = false;
            r.line = lineNo;
            r.message = name + ":" + std::to_string(lineNo) + ": " + line + "\n    " + error;
            return r;
        }
        // Once the game has asked to quit, the remaining lines are not run, and this by itself
        // does not mark the result as failed.
        if (engine_.app().quitRequested()) break;
    }
    return r;
}

// Reads a script the way runText does but collects its lines instead of running them, each with
// its line number. It appends to `out` without clearing it, and after an error `out` still holds
// the lines read before the bad one. Only quoting is checked here, not whether commands exist.
bool PlaytestRunner::parse(const std::string& text, const std::string& name, std::vector<Line>& out, PlaytestResult& r) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        auto words = split(line, error);
        if (!error.empty()) {
            r.ok = false;
            r.line = lineNo;
            r.message = name + ":" + std::to_string(lineNo) + ": " + line + "\n    " + error;
            return false;
        }
        if (!words.empty()) out.push_back(Line{lineNo, std::move(words)});
    }
    return true;
}

// Checks the condition before the first frame and again after each one, so 3 frames mean up to 4
// checks and a timeout of 0 still checks once without stepping. The break keeps the last check
// from being followed by a frame that nothing would look at.
bool PlaytestRunner::waitUntil(const std::function<bool()>& cond, double timeoutSeconds) {
    int frames = static_cast<int>(std::ceil(timeoutSeconds / frame));
    for (int i = 0; i <= frames; ++i) {
        if (cond()) return true;
        if (i == frames) break;
        stepFrame(frame);
    }
    return false;
}

// Frames should be stepped through here and not by calling the engine directly, or the device
// clock of a recorded session falls behind. The clock moves first, so the frame already sees the
// new time.
void PlaytestRunner::stepFrame(double seconds) {
    if (clockFollowsFrames_) engine_.clock().advance(seconds);
    engine_.step(seconds);
}

namespace {
// Takes off only the leading mark; split has already removed the closing quote and resolved the
// escapes. A bare word comes back unchanged.
std::string unquote(const std::string& w) { return !w.empty() && w[0] == '"' ? w.substr(1) : w; }
bool quoted(const std::string& w) { return !w.empty() && w[0] == '"'; }

// Checks one expectation; fills `seen` with what was found.
// `mark` is the count of log lines written before the last "mark" command.
bool check(Engine& e, const std::vector<std::string>& w, std::size_t at, std::string& expected, std::string& seen,
           std::string& error, std::uint64_t mark) {
    // There are two ways to return false. With `error` set, the expectation is malformed and
    // waiting can't help; with `error` empty, it just doesn't hold yet, and `expected` and `seen`
    // are there for the message. New branches must keep these apart, because wait-until stops at
    // once on an error.
    if (at >= w.size()) {
        error = "what to expect is missing";
        return false;
    }
    const std::string& what = w[at];
    // Reads the k-th word after the kind of expectation and gives an empty string past the end, so
    // branches can test optional words without bounds checks. An empty string written in quotes
    // still carries its mark and is not mistaken for a missing word.
    auto arg = [&](std::size_t k) -> std::string { return at + k < w.size() ? w[at + k] : std::string(); };
    if (what == "shown" || what == "hidden") {
        std::string path = unquote(arg(1));
        Node* n = findAny(e, path);
        expected = path + " " + what;
        // A missing object fails "hidden" as well as "shown"; a script that wants the object not
        // to exist has to use "gone".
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
        // Only the bare word absent asks for a missing key. A quoted "absent" keeps its mark,
        // falls through, and is compared as a string value.
        if (arg(2) == "absent") {
            expected = "key " + key + " absent";
            seen = s.hasKey(key) ? "present" : "absent";
            return !s.hasKey(key);
        }
        // The equals sign may be left out: the value is the third word after "key" when the sign
        // is there and the second when it isn't.
        std::size_t vi = arg(2) == "=" ? 3 : 2;
        std::string v = arg(vi);
        if (v.empty()) {
            error = "expect key NAME = VALUE";
            return false;
        }
        // The quote mark picks the type to compare: "5" is read as a string and 5 as an integer.
        if (quoted(v)) {
            expected = "key " + key + " = \"" + unquote(v) + "\"";
            seen = s.hasKey(key) ? "\"" + s.readString(key) + "\"" : "absent";
            // The hasKey test keeps an absent key from matching, whatever text is wanted.
            return s.readString(key) == unquote(v) && s.hasKey(key);
        }
        long long want;
        if (!parseInt(v, want)) {
            error = "\"" + v + "\" is not an integer (quote strings)";
            return false;
        }
        expected = "key " + key + " = " + v;
        seen = s.hasKey(key) ? std::to_string(s.readInt(key)) : "absent";
        // An absent key can pass only when 0 is wanted; for other numbers the key must really be
        // in the store.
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
    if (what == "position") {
        // position PATH X Y Z [within R]: the object's world position, within R metres (default 0.01)
        std::string path = unquote(arg(1));
        double x, y, z, r = 0.01;
        // The words are counted after "position". In "position Bus 1 0 2 within 0.5" they are Bus,
        // three coordinates, "within" as the fifth, the radius as the sixth, and the seventh must
        // be missing. Without a fifth word the default radius stands.
        if (!parseNumber(arg(2), x) || !parseNumber(arg(3), y) || !parseNumber(arg(4), z) ||
            (!arg(5).empty() && (arg(5) != "within" || !parseNumber(arg(6), r) || r < 0)) ||
            (!arg(5).empty() && !arg(7).empty())) {
            error = "usage: expect position PATH X Y Z [within R]";
            return false;
        }
        expected = path + " at (" + arg(2) + ", " + arg(3) + ", " + arg(4) + ") within " + std::to_string(r);
        Node* n = findAny(e, path);
        if (!n) {
            seen = "no such object";
            return false;
        }
        Vec3 p = n->position();
        seen = "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
        double dx = p.x - x, dy = p.y - y, dz = p.z - z;
        // Compares the straight-line distance, not each axis by itself: being off by 0.3 in x and
        // 0.4 in z is a distance of 0.5. The extra 1e-6 lets a point right on the radius pass
        // despite rounding.
        return std::sqrt(dx * dx + dy * dy + dz * dz) <= r + 1e-6;
    }
    if (what == "volume" || what == "timescale") {
        double want;
        if (!parseNumber(arg(1), want) || !arg(2).empty()) {
            error = "usage: expect " + what + " V";
            return false;
        }
        double have = what == "volume" ? e.listener().volume : e.timeScale();
        expected = what + " " + arg(1);
        seen = std::to_string(have);
        // The tolerance grows with the wanted value above 1: it is 1e-6 for a volume of 0.5 and
        // 0.00002 for a time scale of 20.
        return std::fabs(have - want) <= 1e-6 * std::max(1.0, std::fabs(want));
    }
    if (what == "label") {
        std::string want = unquote(arg(1));
        expected = "an overlay label \"" + want + "\"";
        const auto& labels = e.service<OverlayLabels>().labels();
        // wait-until calls this repeatedly with the same string, so the labels collected in the
        // last round have to go first.
        seen.clear();
        for (const auto& l : labels) {
            if (l.text == want) return true;
            seen += (seen.empty() ? "\"" : ", \"") + l.text + "\"";
        }
        if (seen.empty()) seen = "no labels";
        return false;
    }
    if (what == "enabled" || what == "disabled") {
        // enabled PATH:Type
        std::string ref = unquote(arg(1));
        // Splits at the last colon, so the path may contain colons itself: "Canvas/Play:UiButton"
        // gives the path Canvas/Play and the type UiButton. Neither side may be empty.
        std::size_t colon = ref.rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == ref.size()) {
            error = "usage: expect " + what + " PATH:Type";
            return false;
        }
        std::string path = ref.substr(0, colon), type = ref.substr(colon + 1);
        const TypeInfo* t = Registry::get().byName(type);
        // An unknown type name is an error and not a failed expectation, so a misspelt type ends a
        // wait-until at once instead of running into its timeout.
        if (!t) {
            error = "no component type \"" + type + "\"";
            return false;
        }
        expected = ref + " " + what;
        Node* n = findAny(e, path);
        if (!n) {
            seen = "no such object";
            return false;
        }
        // Looks up the actual type of each component and accepts the first one that is the named
        // type or derives from it, so a base type can be named. Components whose type isn't
        // registered are passed over.
        Component* found = nullptr;
        for (Component* c : n->components()) {
            const TypeInfo* ct = Registry::get().byType(std::type_index(typeid(*c)));
            if (ct && ct->isA(t)) {
                found = c;
                break;
            }
        }
        if (!found) {
            seen = "no " + type + " on that object";
            return false;
        }
        seen = found->enabled() ? "enabled" : "disabled";
        return seen == what;
    }
    if (what == "log-count") {
        // log-count "line" = N
        std::string line = unquote(arg(1));
        long long want;
        if (arg(2) != "=" || !parseInt(arg(3), want)) {
            error = "usage: expect log-count \"line\" = N";
            return false;
        }
        int have = Log::count(line);
        expected = std::to_string(want) + " log lines \"" + line + "\"";
        seen = std::to_string(have);
        // The count must match exactly; "= 0" asks that the line is not in the count at all.
        return have == want;
    }
    if (what == "log-since-mark") {
        std::string line = unquote(arg(1));
        expected = "a log line \"" + line + "\" since the mark";
        const auto& lines = Log::lines();
        const std::uint64_t first = Log::written() - lines.size();  // the oldest kept line's number
        // Kept lines are numbered by their place among the lines written so far, so entry i has
        // number first + i, and the first line after the mark has the number `mark` itself. With
        // 120 written and 100 kept, first is 20, and a mark of 50 makes the search begin at entry
        // 30.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (first + i >= mark && lines[i].text == line) {
                seen = "it was logged";
                return true;
            }
        // If the mark is older than the oldest kept line, some lines written since then are no
        // longer there to search, so the message says so.
        seen = mark < first ? "not logged (older lines were dropped)" : "not logged since the mark";
        return false;
    }
    error = "unknown expectation \"" + what + "\"";
    return false;
}

// Trailing "within 30s": timeout for wait-until and drive-to.
double takeTimeout(std::vector<std::string>& w, double def, std::string& error) {
    // Cuts the two words off `w` once they are valid, so the caller sees the command without them.
    // When the number is bad, `w` stays whole, the default is returned and `error` is set; callers
    // must look at `error` before using the result. The value is in seconds with or without the
    // final s.
    if (w.size() >= 2 && w[w.size() - 2] == "within") {
        std::string t = w.back();
        if (!t.empty() && t.back() == 's') t.pop_back();
        double v;
        if (!parseNumber(t, v) || v < 0) {
            error = "\"within " + w.back() + "\": not a duration";
            return def;
        }
        // The frame limit expressed as seconds at 60 frames per second, which is 864000.
        if (v > kMaxWaitFrames / 60.0) {
            error = "\"within " + w.back() + "\" is too long a wait (at most " +
                    std::to_string(static_cast<long long>(kMaxWaitFrames / 60)) + " s)";
            return def;
        }
        w.resize(w.size() - 2);
        return v;
    }
    return def;
}
}  // namespace

// Runs one command. `r` is touched only to count expectations; failure is told through `error`.
// The words are copied first because several branches cut trailing options off the list before
// reading the rest.
bool PlaytestRunner::run(const std::vector<std::string>& words, std::string& error, PlaytestResult& r) {
    std::vector<std::string> w = words;
    const std::string cmd = w[0];
    Engine& e = engine_;
    // The count includes the command word, so need(2, ...) asks for at least one argument.
    auto need = [&](std::size_t n, const char* usage) {
        if (w.size() < n) {
            error = std::string("usage: ") + usage;
            return false;
        }
        return true;
    };

    // Extensions get the complete word list, with the command at index 0 and quote marks still in
    // place, and their answer is final: a name found here does not go on to the built-in commands.
    for (auto& [name, fn] : extensions_)
        if (name == cmd) return fn(e, w, error);

    if (cmd == "wait") {
        if (!need(2, "wait N frames | wait Ns")) return false;
        int frames;
        if (!parseDuration(w, 1, frame, frames, error)) return false;
        for (int i = 0; i < frames; ++i) stepFrame(frame);
        return true;
    }
    if (cmd == "wait-until") {
        // The last "within" is taken as the timeout. A position check with its own radius
        // therefore needs both, as in "wait-until position Bus 1 0 2 within 0.5 within 30s"; with
        // just one, the number would be read as seconds.
        double timeout = takeTimeout(w, 30, error);
        if (!error.empty()) return false;
        std::string expected, seen;
        bool ok = waitUntil(
            [&] {
                std::string err;
                bool res = check(e, w, 1, expected, seen, err, markedLines_);
                // A malformed expectation ends the wait by making the condition true, and the test
                // of `error` after the wait then reports it. Without this, a typing mistake would
                // use up the whole timeout.
                if (!err.empty()) error = err;
                return res || !err.empty();
            },
            timeout);
        if (!error.empty()) return false;
        // Expectations count whether they hold or not; malformed ones have already returned.
        ++r.expectations;
        if (!ok) error = "expected " + expected + " within " + std::to_string(timeout) + " s, saw " + seen;
        return ok;
    }
    if (cmd == "expect") {
        std::string expected, seen;
        // Checks the state as it is now, without stepping a frame.
        bool ok = check(e, w, 1, expected, seen, error, markedLines_);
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
        // A tap steps two frames where the other input commands here step one, so the next line
        // sees the game two frames later.
        stepFrame(frame);
        stepFrame(frame);
        return true;
    }
    if (cmd == "click" || cmd == "pointer-down" || cmd == "pointer-up") {
        if (!need(2, "click PATH")) return false;
        // Everything after the command word is one path, so an unquoted name with spaces works
        // here.
        std::string path = unquote(join(w, 1));
        Node* n = findAny(e, path);
        if (!n) {
            error = "no object \"" + path + "\"";
            return false;
        }
        // Hidden objects are refused, since a player could not press them either. This applies to
        // all three commands; a button is required only for click.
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
            // Sends the press and the release before the click itself, so that an object listening
            // for those gets them as well. The click comes last, and its result tells whether the
            // button took it.
            pointerDownOn(*n);
            pointerUpOn(*n);
            if (!b->click()) {
                error = "expected " + path + " to take the click, saw it not interactable";
                return false;
            }
        }
        stepFrame(frame);
        return true;
    }
    if (cmd == "press" || cmd == "hold" || cmd == "release") {
        if (!need(2, "press KEY")) return false;
        Key k = keyFromName(w[1]);
        // Key::Count doubles as the answer for an unknown name, so it must be caught before it
        // reaches the input calls.
        if (k == Key::Count) {
            error = "unknown key \"" + w[1] + "\"";
            return false;
        }
        if (cmd == "press") e.input().tapKey(k);
        // A held key gets no release from this command; a script has to follow it with "release".
        if (cmd == "hold") e.input().pressKey(k);
        if (cmd == "release") e.input().releaseKey(k);
        stepFrame(frame);
        return true;
    }
    if (cmd == "video") {
        // video finished|skipped|failed [N] [after F]: the next N results, each F frames after its show
        const char* usage = "video finished|skipped|failed [N] [after F]";
        if (!need(2, usage)) return false;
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
        long long after = 1;
        // The option is cut off before the count is read. "video skipped 3 after 10" leaves three
        // words, so n is 3 and three skipped results are queued, each with 10 frames. Without a
        // count, one result is queued.
        if (w.size() >= 4 && w[w.size() - 2] == "after") {
            if (!parseInt(w.back(), after) || after < 1 || after > kMaxWaitFrames) {
                error = "\"after " + w.back() + "\": not a count of frames";
                return false;
            }
            w.resize(w.size() - 2);
        }
        long long n = 1;
        if (w.size() > 3 || (w.size() == 3 && (!parseInt(w[2], n) || n < 1 || n > kMaxQueuedResults))) {
            error = "\"" + w[2] + "\" is not a count from 1 to " + std::to_string(kMaxQueuedResults);
            return false;
        }
        // The two lists run in parallel: entry i of one belongs to entry i of the other, so they
        // must grow together.
        for (long long i = 0; i < n; ++i) {
            videoAds().nextResults.push_back(res);
            videoAds().nextResultFrames.push_back(static_cast<int>(after));
        }
        return true;
    }
    if (cmd == "rewarded") {
        // The next outcome of the mobile network's rewarded ads: a show that
        // pays (the network's own amount), a load or a show that fails.
        const char* usage =
            "rewarded earn [AMOUNT] | rewarded closed | rewarded load-ok | rewarded fail-load MESSAGE | "
            "rewarded fail-show MESSAGE [frames N]";
        if (!need(2, usage)) return false;
        MobileAds& net = mobileAds();
        int answerFrames = 1;
        // The option is cut off ahead of the message, so an unquoted message ending in "frames 3"
        // would lose those words. A quoted message is a single word and is left whole.
        if (w.size() >= 4 && w[w.size() - 2] == "frames") {
            long long f;
            if (!parseInt(w.back(), f) || f < 1 || f > kMaxWaitFrames) {
                error = "\"frames " + w.back() + "\": not a count of frames";
                return false;
            }
            answerFrames = static_cast<int>(f);
            w.resize(w.size() - 2);
        }
        if (w[1] == "closed" && w.size() == 2) {
            // shown, then closed by the player before the end: no reward
            MobileAds::ShowOutcome o;
            o.frames = answerFrames;
            o.closedEarly = true;
            net.nextShows.push_back(o);
            return true;
        }
        if (w[1] == "load-ok" && w.size() == 2) {
            MobileAds::LoadOutcome o;
            o.frames = answerFrames;
            net.nextLoads.push_back(o);
            return true;
        }
        if (w[1] == "earn") {
            MobileAds::ShowOutcome o;
            o.frames = answerFrames;
            // Without an amount, the outcome keeps the default that ShowOutcome gives it.
            if (w.size() >= 3 && (!parseNumber(w[2], o.rewardAmount))) {
                error = "\"" + w[2] + "\" is not an amount";
                return false;
            }
            net.nextShows.push_back(o);
            return true;
        }
        // At least one message word must remain after the frames option is cut; otherwise this
        // falls through to the usage error, as do stray words after "closed" or "load-ok".
        if ((w[1] == "fail-load" || w[1] == "fail-show") && w.size() >= 3) {
            std::string message = unquote(join(w, 2));
            if (w[1] == "fail-load") {
                MobileAds::LoadOutcome o;
                o.error = message;
                o.frames = answerFrames;
                net.nextLoads.push_back(o);
            } else {
                MobileAds::ShowOutcome o;
                o.error = message;
                o.frames = answerFrames;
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
        if (v == "follow-frames") {
            // The clock advances with every frame by its duration (recorded sessions).
            if (!e.clock().isFixed()) e.clock().set(e.clock().now());
            // From here on stepFrame moves the clock by the length of each frame. No form of this
            // command switches it off again.
            clockFollowsFrames_ = true;
            return true;
        }
        if (v == "epoch-us") {
            long long us, offset = 0;
            // Valid lines have three words or five; four would be "offset" without its number. The
            // size test comes first so that w[2] is not read past the end. The offset may be up to
            // a day either way and is 0 when left out.
            if (w.size() < 3 || !parseInt(w[2], us) || (w.size() >= 5 && (w[3] != "offset" || !parseInt(w[4], offset))) ||
                w.size() == 4 || w.size() > 5 || offset < -24 * 60 || offset > 24 * 60) {
                error = "usage: clock epoch-us MICROSECONDS [offset MINUTES]";
                return false;
            }
            e.clock().set(DeviceClock::LocalTime{us, static_cast<int>(offset)});
            return true;
        }
        // A sign means a change relative to the present clock; without one the word has to be a
        // full date and time.
        if (v[0] == '+' || v[0] == '-') {
            std::string num = v.substr(1);
            // The last character picks the unit, and a digit there means seconds: "+24h" gives 24
            // * 3600 = 86400 s, "-90" gives -90 s. A sign alone leaves an empty number, which
            // parseNumber refuses.
            char unit = num.empty() ? 's' : num.back();
            if (!num.empty() && (unit == 'h' || unit == 'm' || unit == 's')) num.pop_back();
            double x;
            if (!parseNumber(num, x) || std::fabs(x) > 1e9) {
                error = "\"" + v + "\" is not a clock change";
                return false;
            }
            double secs = x * (unit == 'h' ? 3600 : unit == 'm' ? 60 : 1) * (v[0] == '-' ? -1 : 1);
            // A clock that isn't fixed is first set to its own current time, so that the change is
            // applied to a fixed value.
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
        stepFrame(frame);
        return true;
    }
    if (cmd == "drive-to") {
        // Options are peeled off from the end, so "radius R" has to stand before "within Ns"; what
        // is left over is the path.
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
        // Frames are stepped while this is held and the game may remove the vehicle in one of
        // them, so the reference is tested again before each use instead of trusting the raw
        // pointer.
        Ref<VehicleController> v(vc);
        // Read once at the start: if the target moves later, the bus still drives to where it was.
        Vec3 to = target->position();
        std::string scene = e.sceneName();
        // Done when the autopilot has arrived, or when the game froze the bus
        // on the way (a parking spot or a stop took it over).
        auto frozen = [&] {
            // A vehicle that is gone or has no rigid body counts as not frozen.
            RigidBody* b = v ? v->node().get<RigidBody>() : nullptr;
            return b && b->isKinematic();
        };
        // A bus held when the command starts (an intro, a stop) is waited for first.
        bool ok = waitUntil([&] { return !v || !frozen(); }, timeout);
        // Both waits get the full timeout, so a bus that is held at first may take up to twice the
        // given time.
        if (ok && v) {
            v->DriveTo(to, radius);
            // Three things end the drive: the vehicle is gone, the autopilot is done, or the body
            // has turned kinematic. Each counts as success.
            ok = waitUntil([&] { return !v || !v->autopilotActive() || frozen(); }, timeout);
        }
        // A bus frozen on its way still has an active autopilot; it is cancelled so that it
        // doesn't drive on once the bus is released.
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
            // The range is tested on the 64-bit value, because after the cast below an oversized
            // number could no longer be recognised.
            if (!parseInt(w[4], v) || v < INT32_MIN || v > INT32_MAX) {
                error = "\"" + w[4] + "\" is not a 32-bit integer";
                return false;
            }
            e.store().writeInt(key, static_cast<std::int32_t>(v));
        }
        return true;
    }
    if (cmd == "hide" || cmd == "show") {
        if (!need(2, "hide PATH | show PATH")) return false;
        std::string path = unquote(join(w, 1));
        Node* n = findAny(e, path);
        if (!n) {
            // Hidden objects are found by path from their root only.
            for (Node* x : e.allNodes())
                if (x->name() == path) n = x;
        }
        if (!n) {
            error = "no object \"" + path + "\"";
            return false;
        }
        // Visibility is not tested beforehand, since "show" has to reach hidden objects. No frame
        // is stepped, so frame-driven reactions come with the next command that steps.
        n->setShown(cmd == "show");
        return true;
    }
    if (cmd == "mark") {
        // Remembers how many lines have been written so far, which is also the number of the next
        // one; log-since-mark searches from there.
        markedLines_ = Log::written();
        return true;
    }
    if (cmd == "drag") {
        // drag PATH DX DY [over S]: a finger drag by (DX, DY) pixels on a scroll view or a held control
        double seconds = 0.25;
        // With the option the line has six words, and cutting it leaves the four that are required
        // below. Since those are counted exactly, a path with spaces must be quoted here, unlike
        // for click.
        if (w.size() >= 6 && w[w.size() - 2] == "over") {
            std::string t = w.back();
            if (!t.empty() && t.back() == 's') t.pop_back();
            if (!parseNumber(t, seconds) || seconds < 0 || seconds > 600) {
                error = "\"over " + w.back() + "\": not a duration up to 600 s";
                return false;
            }
            w.resize(w.size() - 2);
        }
        double dx, dy;
        if (w.size() != 4 || !parseNumber(w[2], dx) || !parseNumber(w[3], dy)) {
            error = "usage: drag PATH DX DY [over S]";
            return false;
        }
        std::string path = unquote(w[1]);
        Node* n = findAny(e, path);
        if (!n || !n->activeInTree()) {
            error = n ? "expected " + path + " shown to be dragged, saw hidden" : "no object \"" + path + "\"";
            return false;
        }
        Ref<Node> target(n);
        auto* view = n->get<UiScrollView>();
        // At least one frame, so "over 0" makes the whole move in a single step. With frames of
        // 1/60 s the default 0.25 s gives 15 frames, and a DX of 300 becomes 20 pixels per frame.
        const int frames = std::max(1, static_cast<int>(std::ceil(seconds / frame - 1e-9)));
        const Vec2 step{static_cast<float>(dx / frames), static_cast<float>(dy / frames)};
        // The press comes before the start of the drag, and the end mirrors it: first the drag
        // ends, then the pointer goes up.
        pointerDownOn(*n);
        if (view) view->beginDrag();
        // The game may destroy the object during a frame. The reference notices this and ends the
        // loop, which also protects `view`, a plain pointer into the same object.
        for (int i = 0; i < frames && target; ++i) {
            if (view && target) view->dragBy(step);
            // For an object without a scroll view, this touch is the sole way the movement reaches
            // the game.
            e.input().setTouches({Touch{0, e.input().pointerPosition() + step, step, TouchPhase::Moved}});
            stepFrame(frame);
        }
        if (target) {
            if (view) view->endDrag();
            pointerUpOn(*target.get());
        }
        // Done even when the object is gone, so that no finger stays down for the commands that
        // follow.
        e.input().setTouches({});
        stepFrame(frame);
        return true;
    }
    if (cmd == "session" || cmd == "step" || cmd == "key" || cmd == "pointer" || cmd == "touches" || cmd == "ui")
        return cmd == "session" ? runSession(w, error) : runRaw(w, error);
    if (cmd == "note") {
        // The note goes into the game's log with a prefix, which helps to find the place in the
        // script when reading it.
        Log::info("playtest: " + unquote(join(w, 1)));
        return true;
    }
    error = "unknown command \"" + cmd + "\"";
    return false;
}


// Recorded sessions: "session begin" (first line; the store is cleared and no
// scene is open yet), the store's keys and the clock, then "session start",
// which opens the first scene.
bool PlaytestRunner::runSession(const std::vector<std::string>& w, std::string& error) {
    Engine& e = engine_;
    if (w.size() == 2 && w[1] == "begin") {
        // The store is about to be emptied, so this must happen before a scene or a frame could
        // have used it.
        if (sessionStarted_ || !e.sceneName().empty() || e.time().frame != 0) {
            error = "\"session begin\" must come first, before any scene opens (run the file with busgame --script)";
            return false;
        }
        // The names are copied first, because deleting entries while walking over the store's
        // values could invalidate the walk.
        std::vector<std::string> keys;
        for (const auto& kv : e.store().values()) keys.push_back(kv.first);
        for (const auto& k : keys) e.store().deleteKey(k);
        return true;
    }
    if (w.size() == 2 && w[1] == "start") {
        if (sessionStarted_ || !e.sceneName().empty()) {
            error = "the session has started already";
            return false;
        }
        // Set before the scene is opened, so even after a failed start neither "begin" nor "start"
        // is accepted again.
        sessionStarted_ = true;
        if (!e.openScene(0)) {
            error = "the first scene could not be opened: " + e.lastSceneError();
            return false;
        }
        return true;
    }
    error = "usage: session begin | session start";
    return false;
}

// The raw input of a recorded session: nothing here steps a frame but "step".
bool PlaytestRunner::runRaw(const std::vector<std::string>& w, std::string& error) {
    Engine& e = engine_;
    const std::string& cmd = w[0];
    // Parses word i or sets the error; a missing word is reported as an empty one, so callers need
    // no size check of their own.
    auto number = [&](std::size_t i, double& out) {
        if (i < w.size() && parseNumber(w[i], out)) return true;
        error = "\"" + (i < w.size() ? w[i] : std::string()) + "\" is not a number";
        return false;
    };
    if (cmd == "step") {
        // step SECONDS [xN]
        double d;
        long long n = 1;
        // The repeat count has an x in front: "step 0.02 x3" runs three frames of 0.02 s. The size
        // test refuses a lone "x" and keeps substr within the word. A frame of 0 s is allowed.
        if (w.size() < 2 || w.size() > 3 || !parseNumber(w[1], d) || d < 0 || d > 1 ||
            (w.size() == 3 && (w[2].size() < 2 || w[2][0] != 'x' || !parseInt(w[2].substr(1), n) || n < 1 ||
                               n > kMaxWaitFrames))) {
            error = "usage: step SECONDS [xN] (a frame of 0 to 1 s, N up to " + std::to_string(kMaxWaitFrames) + ")";
            return false;
        }
        // Stops in the middle of a repeat once the game asks to quit; runText then ends the
        // script.
        for (long long i = 0; i < n && !e.app().quitRequested(); ++i) stepFrame(d);
        return true;
    }
    if (cmd == "key") {
        // A wrong word count is turned into Key::Count, so the one test below covers it too, and
        // w[1] is read only when there are three words.
        Key k = w.size() == 3 ? keyFromName(w[2]) : Key::Count;
        if (k == Key::Count || (w[1] != "down" && w[1] != "up" && w[1] != "tap")) {
            error = "usage: key down|up|tap KEY";
            return false;
        }
        if (w[1] == "down") e.input().pressKey(k);
        if (w[1] == "up") e.input().releaseKey(k);
        if (w[1] == "tap") e.input().tapKey(k);
        return true;
    }
    if (cmd == "pointer") {
        double x = 0, y = 0;
        if (w.size() == 2 && w[1] == "up") {
            e.input().pointerUp();
            return true;
        }
        if (w.size() != 4 || (w[1] != "down" && w[1] != "tap")) {
            error = "usage: pointer down|tap X Y | pointer up";
            return false;
        }
        if (!number(2, x) || !number(3, y)) return false;
        Vec2 at{static_cast<float>(x), static_cast<float>(y)};
        if (w[1] == "down")
            e.input().pointerDown(at);
        else
            e.input().tap(at);
        return true;
    }
    if (cmd == "touches") {
        // touches [ID X Y PHASE DX DY]... ; none lifts every finger
        if ((w.size() - 1) % 6 != 0) {
            error = "usage: touches [ID X Y began|moved|stationary|ended DX DY]...";
            return false;
        }
        // Each finger takes six words: id, x, y, phase, dx, dy. The list is built completely
        // before it is handed over, so a bad word anywhere in the line leaves the current touches
        // as they were.
        std::vector<Touch> fingers;
        for (std::size_t i = 1; i < w.size(); i += 6) {
            long long id;
            double x, y, dx, dy;
            if (!parseInt(w[i], id) || id < 0 || id > 1000) {
                error = "\"" + w[i] + "\" is not a finger id (0 to 1000)";
                return false;
            }
            if (!number(i + 1, x) || !number(i + 2, y) || !number(i + 4, dx) || !number(i + 5, dy)) return false;
            const std::string& ph = w[i + 3];
            TouchPhase phase = ph == "began"        ? TouchPhase::Began
                               : ph == "moved"      ? TouchPhase::Moved
                               : ph == "stationary" ? TouchPhase::Stationary
                               : ph == "ended"      ? TouchPhase::Ended
                                                    : static_cast<TouchPhase>(-1);
            // The value -1 stands for a phase word that matched none of the four names.
            if (static_cast<int>(phase) < 0) {
                error = "\"" + ph + "\" is not a touch phase (began, moved, stationary, ended)";
                return false;
            }
            fingers.push_back(Touch{static_cast<int>(id), {static_cast<float>(x), static_cast<float>(y)},
                                    {static_cast<float>(dx), static_cast<float>(dy)}, phase});
        }
        e.input().setTouches(std::move(fingers));
        return true;
    }
    // ui down|up|click|drag-begin|drag-end PATH | ui drag PATH DX DY | ui slider PATH V | ui toggle PATH on|off
    const std::string what = w.size() >= 3 ? w[1] : "";
    // The count must be exact. With fewer than three words `what` is empty and 3 are expected, so
    // the line ends in the usage error. An unknown action with three words gets past this and is
    // refused at the end of the chain.
    const std::size_t args = what == "drag" ? 5 : (what == "slider" || what == "toggle") ? 4 : 3;
    if (w.size() != args) {
        error = "usage: ui down|up|click|drag-begin|drag-end PATH | ui drag PATH DX DY | ui slider PATH V | "
                "ui toggle PATH on|off";
        return false;
    }
    std::string path = unquote(w[2]);
    // Looks up by path only, without the search by name that findAny adds, so a recorded action
    // can't land on another object that shares the name.
    Node* n = e.findByPath(path);
    if (!n) {
        error = "no object at \"" + path + "\"";
        return false;
    }
    if (what == "down") {
        pointerDownOn(*n);
    } else if (what == "up") {
        pointerUpOn(*n);
    } else if (what == "click") {
        UiButton* b = n->get<UiButton>();
        if (!b) {
            error = "\"" + path + "\" has no button";
            return false;
        }
        // The result is ignored, unlike in the click command: a button that doesn't take the click
        // is not an error here. No press or release is sent either; those have their own actions,
        // "ui down" and "ui up".
        b->click();
    } else if (what == "drag-begin" || what == "drag" || what == "drag-end") {
        UiScrollView* v = n->get<UiScrollView>();
        if (!v) {
            error = "\"" + path + "\" has no scroll view";
            return false;
        }
        double dx, dy;
        if (what == "drag-begin") v->beginDrag();
        if (what == "drag-end") v->endDrag();
        if (what == "drag") {
            // Both numbers must be valid before the view is moved, so a bad line has no partial
            // effect.
            if (!number(3, dx) || !number(4, dy)) return false;
            v->dragBy({static_cast<float>(dx), static_cast<float>(dy)});
        }
    } else if (what == "slider") {
        UiSlider* sl = n->get<UiSlider>();
        double v;
        if (!sl) {
            error = "\"" + path + "\" has no slider";
            return false;
        }
        if (!number(3, v)) return false;
        sl->setValue(static_cast<float>(v));
    } else if (what == "toggle") {
        UiToggle* t = n->get<UiToggle>();
        // One test for two mistakes; the message then depends on whether the toggle was found.
        if (!t || (w[3] != "on" && w[3] != "off")) {
            error = t ? "usage: ui toggle PATH on|off" : "\"" + path + "\" has no toggle";
            return false;
        }
        t->set(w[3] == "on");
    } else {
        error = "unknown ui action \"" + what + "\"";
        return false;
    }
    return true;
}

}  // namespace eng
