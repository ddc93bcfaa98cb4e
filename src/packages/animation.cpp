/*
 * Keeps playback state for audio sources and advances animators through timed states.
 * Animator::play starts a state's clock, onFrame moves it by game time, and the end of a state
 * raises its bindings, which may call play again. The codec at the end reads states from scene
 * data.
 */
#include "packages/animation.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace eng {

void AudioSource::play() {
    playing_ = true;
    paused_ = false;
    ++plays_;
}

void AudioSource::stop() { playing_ = false; }

const AnimState* Animator::find(const std::string& n) const {
    for (auto& s : states)
        if (s.name == n) return &s;
    return nullptr;
}

bool Animator::flag(const std::string& f) const {
    auto it = flags_.find(f);
    return it != flags_.end() && it->second;
}

void Animator::play(const std::string& state) {
    // An unknown name still becomes current; onFrame then finds no state for it, so no time passes
    // and no events are raised until another play.
    if (!find(state)) Log::warning("Animator on \"" + node().name() + "\" has no state \"" + state + "\"");
    current_ = state;
    t_ = 0;
    ended_ = false;
    history_.push_back(state);
}

void Animator::onShow() {
    if (!defaultState.empty()) play(defaultState);
}

void Animator::onFrame() {
    if (current_.empty() || ended_) return;
    const AnimState* s = find(current_);
    if (!s) return;
    t_ += engine().time().deltaTime;
    // The small margin lets a sum of rounded frame times that lands just under the length count as
    // the end.
    if (t_ + 1e-6f < s->length) return;
    // The state reached its end: raise its events (they may play another state).
    std::string was = current_;
    // Settled before the events run, because a play() among them resets both the clock and ended_,
    // and that must stand.
    if (s->loop)
        t_ = 0;
    else
        ended_ = true;
    // A copy, so the loop stays valid if an event changes the list of states.
    std::vector<Binding> events = s->onEnd;
    for (auto& b : events) {
        invoke(b);
        // Once an event has moved to another state, the old state's remaining events are dropped.
        if (current_ != was) break;
    }
}

bool FieldCodec<AnimState>::read(const FieldValue& v, AnimState& out, LoadContext& ctx) {
    if (v.isString()) {  // just a name
        out = AnimState{};
        out.name = v.asString();
        return true;
    }
    if (!v.isObject()) {
        ctx.fail("an animator state is {\"name\": ..., \"length\": seconds, \"loop\": bool, \"onEnd\": [bindings]}");
        return false;
    }
    AnimState s;
    const FieldValue* name = v.member("name");
    if (!name || !name->isString()) {
        ctx.fail("an animator state needs a \"name\"");
        return false;
    }
    s.name = name->asString();
    if (auto* l = v.member("length"))
        if (!FieldCodec<float>::read(*l, s.length, ctx)) return false;
    if (auto* l = v.member("loop"))
        if (!FieldCodec<bool>::read(*l, s.loop, ctx)) return false;
    if (auto* e = v.member("onEnd"))
        if (!FieldCodec<std::vector<Binding>>::read(*e, s.onEnd, ctx)) return false;
    // Assigned only after every member was read, so a failed read leaves the caller's state
    // untouched.
    out = std::move(s);
    return true;
}

REGISTER_COMPONENT(Animator) {
    t.field("states", &Animator::states);
    t.field("defaultState", &Animator::defaultState);
    t.opFn("Play", 1, [](Animator& a, const std::vector<Arg>& args) {
        if (auto* s = std::get_if<std::string>(&args[0])) a.play(*s);
    });
}

}  // namespace eng
