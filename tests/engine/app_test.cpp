// Links the game opens: which are refused and why, and the browser process
// left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/app.h"
#include "engine/log.h"

using namespace eng;

TEST(AppLinks, RefusalsSayWhy) {
    struct Case {
        const char* url;
        const char* logged;  // empty: opened
    };
    const Case cases[] = {
        {"https://example.com/page", ""},
        {"HTTP://example.com", ""},
        {"ftp://example.com", "Link refused (only http and https links are opened): ftp://example.com"},
        {"https://example.com/a b", "Link refused (a link may not hold blanks or control characters): https://example.com/a b"},
        {"https://", "Link refused (only http and https links are opened): https://"},
    };
    for (const Case& c : cases) {
        Log::clear();
        App app;
        const bool opened = app.openLink(c.url);
        EXPECT_EQ(opened, *c.logged == '\0') << c.url;
        if (*c.logged) {
            EXPECT_TRUE(Log::has(LogLevel::Warning, c.logged)) << c.url;
        }
    }
}

TEST(AppLinks, TheBrowserProcessIsReaped) {
    setenv("BROWSER", "true", 1);
    ASSERT_TRUE(App::launchBrowser("https://example.com/"));
    unsetenv("BROWSER");
    // Once the launcher has exited, no child of ours is left as a zombie. The
    // check peeks (WNOWAIT) so that it never reaps the child itself.
    bool reaped = false;
    for (int i = 0; i < 500 && !reaped; ++i) {
        siginfo_t info{};
        reaped = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reaped) << "the browser launcher was left a zombie";
}
