#include "engine/app.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>
#include <cstdlib>
#include <ctime>

#include "engine/log.h"

extern char** environ;

namespace eng {

namespace {
// Why `url` is not a link the game opens; empty when it is one.
std::string linkProblem(const std::string& url) {
    auto startsWith = [&](const char* p) {
        std::size_t n = std::char_traits<char>::length(p);
        if (url.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return "only http and https links are opened";
    // No control characters or blanks: a link is one token.
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) return "a link may not hold blanks or control characters";
    return {};
}
}  // namespace

bool App::isWebLink(const std::string& url) { return linkProblem(url).empty(); }

bool App::openLink(const std::string& url) {
    if (std::string why = linkProblem(url); !why.empty()) {
        Log::warning("Link refused (" + why + "): " + url);
        return false;
    }
    opened_.push_back(url);
    Log::info("Opening link: " + url);
    if (opener_) return opener_(url);
    return true;
}

bool App::launchBrowser(const std::string& url) {
    if (!isWebLink(url)) return false;
    const char* browser = std::getenv("BROWSER");
    std::string prog = browser && *browser ? browser : "xdg-open";
    // The link is one argument of the program; no shell sees it.
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid;
    int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::warning("Could not start the browser \"" + prog + "\"");
        return false;
    }
    // Reaped off the frame: xdg-open usually returns at once, a browser given
    // in $BROWSER may run for as long as the player keeps it open.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void App::setResolution(int w, int h, bool fullScreen) {
    if (w <= 0 || h <= 0) {
        Log::warning("Resolution " + std::to_string(w) + "x" + std::to_string(h) + " refused");
        return;
    }
    resolution_.width = w;
    resolution_.height = h;
    screenW_ = w;
    screenH_ = h;
    fullScreen_ = fullScreen;
}

DeviceClock::LocalTime DeviceClock::now() const {
    if (fixed_) return fixedTime_;
    auto tp = std::chrono::system_clock::now();
    std::int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(tp.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(us / 1000000);
    std::tm local{};
    localtime_r(&secs, &local);
    return {us, static_cast<int>(local.tm_gmtoff / 60)};
}

}  // namespace eng
