// Frame loop: events are read before the engine's step, so everything they
// mean is queued into the engine's input between frames and becomes current
// at the start of the next one (a key press shows in the next picture). Key
// state is kept from the events themselves, never from SDL's keyboard state,
// so events pushed by tests drive the game like real keys. Several physical
// keys may hold one engine key (W and Up; R and S), so the engine key is
// released only when the last of them is.
//
// Drawing happens in the engine's drawing hook (step 10 of the frame): the 3D
// view, then the canvases, then the debug overlay, then the swap. Playtest
// scripts step the engine themselves, so the same hook draws their frames.

#include "client/window_client.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "client/ad_screen.h"
#include "client/canvas_view.h"
#include "client/debug_overlay.h"
#include "client/gl.h"
#include "client/graphics_settings.h"
#include "client/render/scene_renderer.h"
#include "client/services/platform_services.h"  // services hook
#include "client/ui_painter.h"
#include "engine/analytics.h"  // services hook
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "packages/adpresenter.h"
#include "packages/vehicle.h"
#include "playtest/playtest.h"

namespace client {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock cannot jump when the system time is changed, so a measured span never comes out
// negative.
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Engine keys a physical key stands for.
std::vector<eng::Key> keysFor(SDL_Keycode k) {
    using eng::Key;
    // An empty result means the game has no use for the key. The caller still records the press,
    // so its key-up finds an entry and releases nothing.
    switch (k) {
        case SDLK_UP:
            return {Key::Up};
        case SDLK_DOWN:
            return {Key::Down};
        case SDLK_LEFT:
            return {Key::Left};
        case SDLK_RIGHT:
            return {Key::Right};
        case SDLK_SPACE:
            return {Key::Space};
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return {Key::Enter};
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return {Key::Escape};
        case SDLK_BACKSPACE:
            return {Key::Backspace};
        case SDLK_TAB:
            return {Key::Tab};
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return {Key::LeftShift};
        case SDLK_r:
            return {Key::R, Key::S};  // R drives backwards, as S does
        default:
            break;
    }
    // Letters and digits are mapped by offset, which needs A to Z and Num0 to Num9 to be
    // consecutive in eng::Key. SDLK_d is 3 past SDLK_a and so gives Key::A + 3. The letter r never
    // gets here, since the switch has already returned for it.
    if (k >= SDLK_a && k <= SDLK_z) return {static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a))};
    if (k >= SDLK_0 && k <= SDLK_9) return {static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0))};
    return {};
}

}  // namespace

// Window, GL context, drawing parts and input state in one place. The engine pointer is null
// before attach() and after detach(), so code that can run then has to test it.
struct WindowClient::Impl {
    WindowOptions opts;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    // Set once video is up, so the destructor shuts down only what open() started.
    bool sdlUp = false;
    eng::Engine* engine = nullptr;
    std::unique_ptr<UiPainter> painterPtr = std::make_unique<UiPainter>();
    std::unique_ptr<SceneRenderer> rendererPtr = std::make_unique<SceneRenderer>();
    // These references are bound while the members are initialised in declaration order, so they
    // must stay below the two pointers. They dangle once the destructor resets the pointers.
    UiPainter& painter = *painterPtr;
    SceneRenderer& renderer = *rendererPtr;
    CanvasView canvas;
    AdScreen ads;
    PlatformServices services;  // services hook: banners, rumble, screen requests, ad mute
    DebugOverlay overlay;
    GraphicsSettings settings;
    std::string settingsPath, settingsNote;
    // Cleared when loading fails, so that a settings file that could not be read is not
    // overwritten by the next change in the overlay.
    bool settingsWritable = true;
    FrameTimes times;
    bool measureGpu = false;
    // Read by the hook on every frame, so it can be switched after attach(). When false, that hook
    // neither draws nor swaps.
    bool presentInHook = true;
    bool scriptMode = false;
    bool closed = false;
    bool vsync = false;
    // For each engine key, how many physical controls hold it. With S and R both down, Key::S
    // stands at 2; letting go of S leaves 1 and the key stays pressed until R is up too.
    std::array<int, static_cast<int>(eng::Key::Count)> holders{};
    // The list is stored at the press, so the release undoes exactly what was held. It also shows
    // which keys are already down.
    std::map<SDL_Keycode, std::vector<eng::Key>> downKeys;  // physical keys held, and what they hold
    // Fingers and the mouse as touches for the engine.
    struct Finger {
        // Both are in drawable pixels from the top-left. `pos` is the newest place and `last` the
        // one given to the engine in the previous report, so their difference is the movement of
        // one frame.
        eng::Vec2 pos, last;
        bool began = true, ended = false;
    };
    // Keyed by our own ids: 0 is the mouse, touch fingers count up from 1. An ended entry stays
    // until queueTouches() has passed it on.
    std::map<int, Finger> fingers;
    // True while the engine's last touch list was not empty, so that one empty list is sent after
    // the last finger leaves and none after that.
    bool touchesLive = false;
    std::map<SDL_FingerID, int> fingerIds;
    int nextFinger = 1;
    SDL_GameController* pad = nullptr;
    // Kept from the press, so a release lets go of the same key whatever key the caller then
    // passes.
    std::array<eng::Key, 5> padKey{};  // what each held pad control holds
    std::array<bool, 5> padHeld{};     // throttle, brake, reverse, left, right
    // Whether the stick was outside its dead zone at the last reading; needed to send one final
    // zero when it comes back.
    bool padSteering = false;
    double lastDrawMs = 0;
    double uiPixels = 0;
    // Zero means there has been no pump yet, so the first one has no time span to glide over.
    double lastPump = 0;
    bool adWasShowing = false;

    int width() const {
        int w = 0, h = 0;
        if (window) SDL_GL_GetDrawableSize(window, &w, &h);
        // At least 1 even with no window or an empty drawable, because callers divide by the size.
        return std::max(w, 1);
    }
    int height() const {
        int w = 0, h = 0;
        if (window) SDL_GL_GetDrawableSize(window, &w, &h);
        return std::max(h, 1);
    }
    double now() const { return static_cast<double>(SDL_GetTicks64()) / 1000.0; }
    // With a drawable 720 pixels high, a y of 100 from the top becomes 620.
    eng::Vec2 toPointer(float x, float y) const {
        // The engine's pointer runs from the bottom-left corner, in window pixels.
        return {x, static_cast<float>(height()) - y};
    }
    // Only the step from 0 to 1 holders presses the engine key; further holders just raise the
    // count.
    void hold(eng::Key k) {
        if (holders[static_cast<int>(k)]++ == 0 && engine) engine->input().pressKey(k);
    }
    void unhold(eng::Key k) {
        int& h = holders[static_cast<int>(k)];
        // The count stops at zero. If it went negative, the next press would not start from 0 and
        // would never reach the engine.
        if (h > 0 && --h == 0 && engine) engine->input().releaseKey(k);
    }
    // Lets go of keyboard and pointers when their release events may not arrive, as after losing
    // focus. Pad controls are tracked in padHeld and are not touched here.
    void releaseAll() {
        for (auto& [code, keys] : downKeys)
            for (eng::Key k : keys) unhold(k);
        downKeys.clear();
        canvas.cancelAll();
        // Marked rather than erased, so the next queueTouches() can still report them as ended
        // before dropping them.
        for (auto& [id, f] : fingers) f.ended = true;
        if (engine) engine->input().pointerUp();
    }

    // The engine must be attached for the three pointer methods; handle() makes sure of it by
    // returning earlier when there is none.
    void pointerDown(int id, float x, float y) {
        canvas.pointerDown(id, x, y);
        fingers[id] = Finger{{x, y}, {x, y}};
        // The engine has a single pointer besides its touches. The mouse presses it, and so does a
        // finger that is alone in the map; a second finger becomes a touch only.
        if (id == 0 || fingers.size() == 1) engine->input().pointerDown(toPointer(x, y));
    }
    void pointerMove(int id, float x, float y) {
        canvas.pointerMove(id, x, y, now());
        // The mouse also moves with no button down. The canvas sees that movement, but with no
        // entry here it makes no touch.
        if (auto it = fingers.find(id); it != fingers.end()) it->second.pos = {x, y};
    }
    void pointerUp(int id, float x, float y) {
        canvas.pointerUp(id, x, y, now());
        if (auto it = fingers.find(id); it != fingers.end()) {
            it->second.pos = {x, y};
            it->second.ended = true;
        }
        // The engine's pointer is released with the last live contact: when one of two fingers
        // lifts, the other keeps it down.
        bool others = false;
        for (auto& [fid, f] : fingers) others |= !f.ended;
        if (!others) engine->input().pointerUp();
    }
    // The touches of the coming frame.
    void queueTouches() {
        if (fingers.empty()) {
            if (touchesLive) engine->input().setTouches({});
            touchesLive = false;
            return;
        }
        std::vector<eng::Touch> ts;
        const float h = static_cast<float>(height());
        for (auto& [id, f] : fingers) {
            eng::Touch t;
            t.id = id;
            t.position = {f.pos.x, h - f.pos.y};
            // Screen y grows downwards and the engine's upwards, hence the minus: a finger going
            // from y 100 to y 90 gives a delta of +10.
            t.delta = {f.pos.x - f.last.x, -(f.pos.y - f.last.y)};
            // For a finger already reported once, lifting outranks moving: one that moved and
            // lifted since the last frame is Ended, with its movement still in the delta.
            t.phase = f.began                              ? eng::TouchPhase::Began
                      : f.ended                            ? eng::TouchPhase::Ended
                      : (t.delta.x != 0 || t.delta.y != 0) ? eng::TouchPhase::Moved
                                                           : eng::TouchPhase::Stationary;
            ts.push_back(t);
            f.began = false;
            f.last = f.pos;
        }
        engine->input().setTouches(std::move(ts));
        touchesLive = true;
        // Ended fingers go only after the list holding them has been handed over, otherwise the
        // engine would never be told they lifted. erase() returns the next iterator, so the loop
        // does not step on from a removed entry.
        for (auto it = fingers.begin(); it != fingers.end();) it = it->second.ended ? fingers.erase(it) : std::next(it);
    }

    // Turns a state that is read every frame into single presses and releases. Without the early
    // return, a held trigger would raise the holder count on each frame and one release could not
    // bring it back to zero.
    void padButton(int slot, bool on, eng::Key k) {
        if (padHeld[static_cast<std::size_t>(slot)] == on) return;
        padHeld[static_cast<std::size_t>(slot)] = on;
        if (on) padKey[static_cast<std::size_t>(slot)] = k;
        on ? hold(k) : unhold(padKey[static_cast<std::size_t>(slot)]);
    }
    // The pad: triggers as pedals, the left stick steers in proportion.
    void readPad() {
        if (!pad || !engine) return;
        SDL_GameControllerUpdate();
        // Scales SDL's 16-bit values, so a full trigger is 1 and a full stick to the right is 1.
        // Pedals count as pressed above 0.3.
        auto axis = [&](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(pad, a) / 32767.0f; };
        float rt = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), lt = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        float lx = axis(SDL_CONTROLLER_AXIS_LEFTX);
        padButton(0, rt > 0.3f, eng::Key::W);
        padButton(1, lt > 0.3f, eng::Key::Space);
        padButton(2, SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_X) != 0, eng::Key::S);
        const bool stick = std::abs(lx) > 0.2f;
        padButton(3, SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0, eng::Key::Left);
        padButton(4, SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0, eng::Key::Right);
        if (stick || padSteering) {
            // Steering starts from zero at the edge of the 0.2 dead zone instead of jumping to
            // 0.2: a stick at 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and one at -0.6 gives -0.5. When
            // the stick has just returned, the amount is 0 and is sent once; after that the axis
            // is left alone.
            const float amount = stick ? (std::abs(lx) - 0.2f) / 0.8f : 0.0f;
            engine->input().setAxis(eng::Axis::Steer, lx < 0 ? -amount : amount);
        }
        padSteering = stick;
    }
    void padPress(Uint8 button) {
        if (!engine) return;
        if (button == SDL_CONTROLLER_BUTTON_B || button == SDL_CONTROLLER_BUTTON_BACK)
            engine->input().tapKey(eng::Key::Escape);
        if (button == SDL_CONTROLLER_BUTTON_A || button == SDL_CONTROLLER_BUTTON_START) {
            // The engine start: the scene's start button when it is shown, else the vehicle itself.
            if (eng::Node* b = engine->findByName("StartEngine"); b && b->activeInTree()) {
                // An active start node ends the search even when it carries no button, as the
                // vehicle is tried only if the node is absent or inactive.
                if (auto* btn = b->get<eng::UiButton>()) btn->click();
            } else if (auto* v = engine->findComponent<eng::VehicleController>(); v && !v->engineRunning()) {
                v->StartEngine();
            }
        }
    }

    // Events pass through in order of priority: quitting, window changes, the overlay, the
    // window's own hotkeys, a showing ad, and last the game. Whatever an earlier stage takes does
    // not reach the later ones.
    void handle(const SDL_Event& ev) {
        if (ev.type == SDL_QUIT) {
            closed = true;
            if (engine) engine->app().quit();
            return;
        }
        if (ev.type == SDL_WINDOWEVENT) {
            // Key-ups go to another window once focus is lost, so keys held at that moment would
            // otherwise stay pressed.
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
            return;
        }
        if (overlay.handleEvent(ev)) return;
        if (ev.type == SDL_KEYDOWN) {
            const SDL_Keycode k = ev.key.keysym.sym;
            if (k == SDLK_F1 && !ev.key.repeat) {
                overlay.visible = !overlay.visible;
                return;
            }
            // Handled before the game's keys, so Alt+Enter does not also press Enter there.
            // Repeats are ignored, or holding F11 would flip the window back and forth.
            if ((k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (ev.key.keysym.mod & KMOD_ALT))) &&
                !ev.key.repeat) {
                toggleFullscreen();
                return;
            }
        }
        // In a script run the input comes from the playtest, so real events stop here. Quitting,
        // the overlay and the hotkeys above still work.
        if (scriptMode || !engine) return;
        if (ads.showing()) {
            // The ad takes every press; the game beneath sees nothing.
            if (ev.type == SDL_MOUSEBUTTONDOWN && ev.button.which != SDL_TOUCH_MOUSEID)
                ads.click(pixelX(ev.button.x), pixelY(ev.button.y), now());
            else if (ev.type == SDL_FINGERDOWN)
                ads.click(ev.tfinger.x * static_cast<float>(width()), ev.tfinger.y * static_cast<float>(height()),
                          now());
            // Key-ups are dropped here too. That leaves no key stuck, because pumpEvents() calls
            // releaseAll() when it first sees the ad.
            return;
        }
        switch (ev.type) {
            case SDL_KEYDOWN: {
                // A key already down must not be counted again: two holds against a single key-up
                // would leave the engine key pressed.
                if (ev.key.repeat || downKeys.count(ev.key.keysym.sym)) break;
                auto keys = keysFor(ev.key.keysym.sym);
                for (eng::Key k : keys) hold(k);
                downKeys[ev.key.keysym.sym] = keys;
                break;
            }
            case SDL_KEYUP: {
                auto it = downKeys.find(ev.key.keysym.sym);
                // No entry means the press never reached the game or releaseAll() has already
                // undone it.
                if (it == downKeys.end()) break;
                for (eng::Key k : it->second) unhold(k);
                downKeys.erase(it);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                // SDL can also send mouse events made from touches. They are skipped here, since
                // the finger events below already carry the same tap.
                if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
                    pointerDown(0, pixelX(ev.button.x), pixelY(ev.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which != SDL_TOUCH_MOUSEID) pointerMove(0, pixelX(ev.motion.x), pixelY(ev.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
                    pointerUp(0, pixelX(ev.button.x), pixelY(ev.button.y));
                break;
            case SDL_FINGERDOWN: {
                // SDL's finger ids are mapped to fresh small numbers that are not reused, so a new
                // finger cannot be mistaken for one still waiting to be reported as ended.
                int id = nextFinger++;
                fingerIds[ev.tfinger.fingerId] = id;
                // SDL gives finger positions as fractions of the window: 0.5 across a drawable
                // 1280 pixels wide is 640.
                pointerDown(id, ev.tfinger.x * static_cast<float>(width()),
                            ev.tfinger.y * static_cast<float>(height()));
                break;
            }
            case SDL_FINGERMOTION:
                if (auto it = fingerIds.find(ev.tfinger.fingerId); it != fingerIds.end())
                    pointerMove(it->second, ev.tfinger.x * static_cast<float>(width()),
                                ev.tfinger.y * static_cast<float>(height()));
                break;
            case SDL_FINGERUP:
                if (auto it = fingerIds.find(ev.tfinger.fingerId); it != fingerIds.end()) {
                    pointerUp(it->second, ev.tfinger.x * static_cast<float>(width()),
                              ev.tfinger.y * static_cast<float>(height()));
                    // Only the id mapping goes now; the entry in `fingers` lives on until its end
                    // has been reported.
                    fingerIds.erase(it);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // One pad at a time: another one plugged in is ignored while the first is open.
                // Here `which` is a device index, but in the removal event it is an instance id,
                // which is why the check below goes through the joystick.
                if (!pad) pad = SDL_GameControllerOpen(ev.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == ev.cdevice.which) {
                    SDL_GameControllerClose(pad);
                    pad = nullptr;
                    // readPad() returns at once without a pad, so nothing else would let go of the
                    // keys it was holding.
                    for (std::size_t i = 0; i < padHeld.size(); ++i) padButton(static_cast<int>(i), false, padKey[i]);
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                padPress(ev.cbutton.button);
                break;
            default:
                break;
        }
    }
    // Mouse coordinates are in window points; drawing is in drawable pixels (high-DPI screens).
    float pixelX(int x) const {
        // In a window 1280 points wide with a drawable of 2560 pixels, x 100 becomes 200. The
        // divisor is kept at 1 or more.
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        return static_cast<float>(x) * static_cast<float>(width()) / static_cast<float>(std::max(ww, 1));
    }
    float pixelY(int y) const {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        return static_cast<float>(y) * static_cast<float>(height()) / static_cast<float>(std::max(wh, 1));
    }
    void toggleFullscreen() {
        if (!window) return;
        const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        // The desktop kind of full screen keeps the display's current mode and fits the window to
        // it.
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    void setVsync(bool on) {
        // True only if vsync was asked for and SDL accepted it. The swap interval belongs to the
        // current GL context, so one must exist before this is called.
        vsync = on && SDL_GL_SetSwapInterval(1) == 0;
        if (!on) SDL_GL_SetSwapInterval(0);
    }

    void drawFrame() {
        if (!engine) return;
        services.frame(*engine, window, pad, ads.showing());  // services hook (before the screen size is read)
        const int w = width(), h = height();
        // Set again for each frame because the window can be resized at any time.
        engine->app().setScreenSize(w, h);
        auto t0 = Clock::now();
        RenderSettings rs;
        rs.shadows = settings.shadows;
        rs.resolutionScale = settings.resolutionScale * services.renderScale();  // services hook
        renderer.draw(*engine, w, h, rs);
        // GL calls mostly just queue work. Waiting here counts the GPU's share in the scene time
        // and keeps it out of the UI time, at the price of a stall, so it is done only when
        // measuring.
        if (measureGpu) glFinish();
        times.scene = msSince(t0);
        auto t1 = Clock::now();
        painter.begin(w, h);
        canvas.draw(*engine, painter, w, h);
        services.drawBanners(*engine, canvas, painter, w, h);  // services hook
        // Drawn after the canvases and the banners so that the ad lies on top of both.
        ads.draw(painter, w, h, now());
        painter.end();
        uiPixels = painter.pixelsDrawn();
        // The overlay comes after painter.end() so that the painter's draw calls are complete when
        // they are added up. It returns true when the player changed a setting.
        bool changed =
            overlay.draw(*engine, times, settings, settingsNote, renderer.stats().drawCalls + painter.drawCalls());
        if (changed) {
            // Vsync has to be applied by hand; shadows and resolution are read from the settings
            // again in the next frame.
            setVsync(settings.vsync);
            if (settingsWritable) {
                std::string problem;
                settingsNote = settings.save(settingsPath, problem) ? "saved in " + settingsPath : problem;
            }
        }
        if (measureGpu) glFinish();
        times.ui = msSince(t1);
    }
};

WindowClient::WindowClient() : d_(std::make_unique<Impl>()) {}

// Detaching comes first so that the engine can no longer call into this object. The overlay,
// painter and renderer then go while the GL context still exists, followed by the context, its
// window and SDL's subsystems.
WindowClient::~WindowClient() {
    detach();
    d_->overlay.shutdown();
    if (d_->pad) SDL_GameControllerClose(d_->pad);
    // GL objects go before their context.
    d_->painterPtr.reset();
    d_->rendererPtr.reset();
    if (d_->gl) SDL_GL_DeleteContext(d_->gl);
    if (d_->window) SDL_DestroyWindow(d_->window);
    if (d_->sdlUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

// On failure `why` holds the reason and whatever was already created stays in place for the
// destructor to remove.
bool WindowClient::open(const WindowOptions& options, std::string& why) {
    Impl& d = *d_;
    d.opts = options;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no video: ") + SDL_GetError();
        return false;
    }
    d.sdlUp = true;
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // a pad is a bonus, never a reason to fail
    // The GL attributes affect windows created afterwards, so they must be set before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    d.window = SDL_CreateWindow("Bus Parking", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!d.window) {
        why = std::string("no window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(d.window, 320, 180);
    d.gl = SDL_GL_CreateContext(d.window);
    if (!d.gl) {
        why = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    // The painter and the renderer need a current context for their init calls.
    SDL_GL_MakeCurrent(d.window, d.gl);
    if (!d.painter.init(why)) return false;
    if (!d.renderer.init(why)) return false;
    d.overlay.init(d.window, d.gl);
    d.settingsPath = options.settingsFile.empty() ? GraphicsSettings::defaultPath() : options.settingsFile;
    std::string problem;
    // Bad settings do not stop the window from opening: the problem is logged and kept as the
    // overlay's note.
    if (!d.settings.load(d.settingsPath, problem)) {
        d.settingsWritable = false;
        d.settingsNote = problem;
        eng::Log::warning(problem);
    }
    // A benchmark (benchmarkFrames of 0 or more) runs without vsync, as waiting for the display
    // would hide the real frame rate.
    d.setVsync(d.settings.vsync && options.benchmarkFrames < 0);
    return true;
}

// The hook keeps `this`, so the client has to detach before it goes away; its destructor does so.
void WindowClient::attach(eng::Engine& engine) {
    d_->engine = &engine;
    engine.app().setScreenSize(width(), height());
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0)
        engine.app().setCurrentResolution({mode.w, mode.h, mode.refresh_rate > 0 ? mode.refresh_rate : 60});
    engine.onDraw = [this](eng::Engine&) {
        if (!d_->presentInHook) return;
        // In a script run the runner steps the engine and nobody else calls pumpEvents(), so the
        // window is kept responsive from here.
        if (d_->scriptMode) pumpEvents();
        drawFrame();
        present();
    };
}

// Also clears a hook that replaced the one from attach(). A second call does nothing, which lets
// runWindow() detach early and the destructor try again.
void WindowClient::detach() {
    if (d_->engine) {
        d_->engine->onDraw = nullptr;
        d_->engine = nullptr;
    }
}

// Call once before each engine step. Events come first, then held input is let go if an ad has
// just appeared, and only then are the pad and the touches passed on, so the step sees the final
// state. Returns false once the window was closed.
bool WindowClient::pumpEvents() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) d_->handle(ev);
    d_->ads.update(d_->now());
    if (d_->engine && !d_->scriptMode) {
        // What was held lets go when an ad comes up.
        if (d_->ads.showing() && !d_->adWasShowing) d_->releaseAll();
        d_->adWasShowing = d_->ads.showing();
        d_->readPad();
        d_->queueTouches();
        // Gliding is a feel of the screen: it runs on real time.
        const double now = d_->now();
        // At most 0.1 s counts per pump, so after a pause of 2 s the canvas does not leap ahead.
        if (d_->lastPump > 0) d_->canvas.glide(std::clamp(now - d_->lastPump, 0.0, 0.1));
        d_->lastPump = now;
    }
    return !d_->closed;
}

void WindowClient::drawFrame() {
    auto t0 = Clock::now();
    d_->drawFrame();
    d_->lastDrawMs = msSince(t0);
}

void WindowClient::present() { SDL_GL_SwapWindow(d_->window); }

// Reads the back buffer, so it must run after drawing and before present(): a swap leaves that
// buffer's contents undefined.
bool WindowClient::capture(std::vector<std::uint8_t>& rgba, int& w, int& h) {
    w = width();
    h = height();
    rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom-up.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows from both ends towards the middle. With 5 rows, 0 trades with 4 and 1 with 3,
    // while row 2 stays where it is.
    for (int y = 0; y < h / 2; ++y) {
        auto* a = rgba.data() + static_cast<std::size_t>(y) * row;
        auto* b = rgba.data() + static_cast<std::size_t>(h - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    // Blending leaves varying alpha in the buffer, which would make parts of the saved picture
    // see-through.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return glGetError() == GL_NO_ERROR;
}

bool WindowClient::saveScreenshot(const std::string& file, std::string& error) {
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    if (!capture(px, w, h)) {
        error = "the picture could not be read back";
        return false;
    }
    if (!stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

int WindowClient::width() const { return d_->width(); }
int WindowClient::height() const { return d_->height(); }
const FrameTimes& WindowClient::times() const { return d_->times; }
double WindowClient::uiPixelsDrawn() const { return d_->uiPixels; }
void WindowClient::noteFrame(double totalMs) {
    d_->times.total = totalMs;
    // What is neither scene nor UI counts as game, including events and the swap: 16 ms in total
    // with 6 for the scene and 4 for the UI leaves 6. It uses the times of the last drawn frame,
    // so call it after the step.
    d_->times.game = std::max(0.0, totalMs - d_->times.scene - d_->times.ui);
}
void WindowClient::setMeasureGpu(bool on) { d_->measureGpu = on; }
void WindowClient::setPresentInHook(bool on) { d_->presentInHook = on; }
void WindowClient::setScriptMode(bool on) { d_->scriptMode = on; }
void WindowClient::setVsync(bool on) { d_->setVsync(on); }
void WindowClient::toggleFullscreen() { d_->toggleFullscreen(); }
CanvasView& WindowClient::canvas() { return d_->canvas; }
AdScreen& WindowClient::ads() { return d_->ads; }
PlatformServices& WindowClient::services() { return d_->services; }  // services hook

std::string noDisplayReason() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    // An empty string means opening a window is worth trying. A variable that is set but empty
    // counts as missing, and a chosen SDL driver is enough because some drivers need no display.
    if ((driver && *driver) || (x && *x) || (wl && *wl)) return "";
    return "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
}

// Opens the window, then either plays a script or runs the frame loop. Returns kNoWindow when
// there is nothing to draw on, 1 when the scene, the script or a screenshot failed, and 0
// otherwise.
int runWindow(eng::Engine& engine, const WindowOptions& o) {
    if (std::string why = noDisplayReason(); !why.empty()) {
        std::fprintf(stderr, "busgame: %s\n", why.c_str());
        return kNoWindow;
    }
    WindowClient client;
    std::string why;
    if (!client.open(o, why)) {
        std::fprintf(stderr, "busgame: cannot open a window: %s\n", why.c_str());
        return kNoWindow;
    }
    const bool bench = o.benchmarkFrames >= 0;
    client.setMeasureGpu(bench);
    // Attached before the scene is opened, so the scene already finds the real screen size.
    client.attach(engine);
    const bool opened = o.scene.empty() ? engine.openScene(0) : engine.openScene(o.scene);
    if (!opened) {
        std::fprintf(stderr, "busgame: the scene could not be opened: %s\n", engine.lastSceneError().c_str());
        return 1;
    }
    // Progress is saved by the caller once the window is gone (saveNow).
    auto finish = [&] { client.detach(); };

    if (!o.script.empty()) {
        client.setScriptMode(true);
        eng::PlaytestRunner runner(engine);
        runner.frame = o.frameDuration > 0 ? o.frameDuration : 1.0 / 60.0;
        runner.onScreenshot = [&](const std::string& file, std::string& error) {
            // The hook has already swapped this frame away, so it is drawn again to have a defined
            // back buffer to read.
            client.drawFrame();
            return client.saveScreenshot(file, error);
        };
        eng::PlaytestResult r = runner.runFile(o.script);
        finish();
        if (!r.ok) {
            std::fprintf(stderr, "FAILED %s\n", r.message.c_str());
            return 1;
        }
        std::printf("%s: %d commands, %d expectations passed\n", o.script.c_str(), r.commands, r.expectations);
        return 0;
    }

    // A player watches ads on screen and links open in the browser; runs of a
    // fixed number of frames (tests, benchmarks) keep to the headless ways.
    const bool interactive = o.frames < 0 && !bench;
    if (interactive) {
        // The presenter lives inside `client`, so it has to be unregistered before the client is
        // destroyed.
        eng::setAdPresenter(&client.ads());
        engine.app().setLinkOpener([](const std::string& url) { return eng::App::launchBrowser(url); });
    }
    // Locals are destroyed in reverse order on every way out: first the event sink is dropped,
    // then the analytics file it writes to, then the ad presenter, and the client last. Moving
    // these declarations could leave the engine with a pointer to something gone.
    struct Uninstall {
        bool on;
        ~Uninstall() {
            if (on) eng::setAdPresenter(nullptr);
        }
    } uninstall{interactive};
    // services hook: a player's analytics events go to a local file (nothing leaves the machine).
    eng::AnalyticsFile analytics;
    if (interactive) {
        std::string problem;
        if (analytics.open(eng::AnalyticsFile::defaultPath(), problem))
            engine.app().setEventSink([&analytics](const std::string& event) {
                // Wall-clock time, since an event's stamp has to mean something outside this run;
                // the steady clock is only good for spans.
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                analytics.append(event, std::chrono::duration_cast<std::chrono::microseconds>(now).count());
            });
        else
            eng::Log::warning("Analytics events are not kept: " + problem);
    }
    struct DropSink {
        eng::Engine& e;
        ~DropSink() { e.app().setEventSink(nullptr); }
    } dropSink{engine};

    // Screenshots are taken in the drawing hook, before the swap.
    std::vector<std::pair<long long, std::string>> shots = o.screenshots;
    std::vector<bool> taken(shots.size(), false);
    bool shotFailed = false;
    client.setPresentInHook(false);
    // Replaces the hook from attach() and refers to locals of this function, so finish() must
    // clear it before returning.
    engine.onDraw = [&](eng::Engine& e) {
        client.drawFrame();
        for (std::size_t i = 0; i < shots.size(); ++i)
            if (static_cast<long long>(e.time().frame) == shots[i].first && !taken[i]) {
                // Marked before saving, so a failed write is reported once and not again below as
                // a frame never reached.
                taken[i] = true;
                std::string err;
                if (!client.saveScreenshot(shots[i].second, err)) {
                    std::fprintf(stderr, "busgame: screenshot: %s\n", err.c_str());
                    shotFailed = true;
                }
            }
        client.present();
    };

    // A negative limit means running until the game quits; a benchmark's count takes the place of
    // o.frames.
    const long long limit = bench ? o.benchmarkFrames : o.frames;
    double sumGame = 0, sumScene = 0, sumUi = 0, sumFill = 0;
    auto last = Clock::now();
    auto benchStart = last;
    long long ran = 0;
    while (!engine.app().quitRequested()) {
        if (limit >= 0 && ran >= limit) {
            engine.app().quit();  // the game's own quit path
            break;
        }
        auto frameStart = Clock::now();
        if (!client.pumpEvents()) break;
        double dt = std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        // Scripts of fixed frames and benchmarks advance by a constant step, so they do not depend
        // on the machine's speed. The first frame does too, as no earlier frame exists to measure
        // from.
        if (o.frameDuration > 0 || bench || ran == 0) dt = o.frameDuration > 0 ? o.frameDuration : 1.0 / 60.0;
        // After a stall of 3 s the game advances by 0.1 s, not by the whole gap.
        dt = std::clamp(dt, 0.0, 0.1);
        engine.step(dt);
        if (o.afterStep) o.afterStep(engine);  // the sound: right after the step, once per frame
        ++ran;
        client.noteFrame(msSince(frameStart));
        const FrameTimes& t = client.times();
        if (bench) {
            sumGame += t.game;
            sumScene += t.scene;
            sumUi += t.ui;
            // Pixels drawn per screen area, overdraw included: 2,304,000 pixels on 1280 by 720
            // (921,600) are 2.5 screens.
            sumFill += client.uiPixelsDrawn() / (static_cast<double>(client.width()) * client.height());
            // Skips the pacing below so that a benchmark runs as fast as it can.
            continue;
        }
        // The target frame rate when vsync does not pace the loop.
        int fps = engine.app().targetFrameRate();
        if (fps <= 0) fps = 60;
        // At 60 fps the budget is about 16.7 ms; a frame that took 10 sleeps about 6.4. Waking 0.3
        // ms early allows for sleeps that overrun. With vsync the wait in the swap is already part
        // of `spent`, so little or no sleep is left.
        double budget = 1000.0 / fps, spent = msSince(frameStart);
        if (spent < budget - 0.5)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(budget - spent - 0.3));
    }
    // Taken before detaching, so the frame rate covers just the loop: 600 frames in 5000 ms give
    // 120 fps.
    const double wall = msSince(benchStart);
    finish();
    // With no frame run there is nothing to average, and the divisions below would be by zero.
    if (bench && ran > 0) {
        const double n = static_cast<double>(ran);
        std::printf(
            "benchmark: %lld frames at %dx%d, scene \"%s\": %.1f fps; ms per frame: game %.2f, 3D %.2f, UI %.2f "
            "(UI covers %.1f screens)\n",
            ran, client.width(), client.height(), engine.sceneName().c_str(), n * 1000.0 / wall, sumGame / n,
            sumScene / n, sumUi / n, sumFill / n);
    } else if (o.frames >= 0) {
        std::printf("%lld frames in the window, scene \"%s\"\n", ran, engine.sceneName().c_str());
    }
    // A screenshot whose frame never came makes the run fail, so a calling test notices the
    // missing picture.
    for (std::size_t i = 0; i < shots.size(); ++i)
        if (!taken[i]) {
            std::fprintf(stderr, "busgame: no screenshot %s: the game ended before frame %lld\n",
                         shots[i].second.c_str(), shots[i].first);
            shotFailed = true;
        }
    return shotFailed ? 1 : 0;
}

}  // namespace client
