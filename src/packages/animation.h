#pragma once
// Animators: named states with a length, named flags, and events raised when
// a state reaches its end (calls of registered operations by name), which is
// how scenes hand back to game code at the end of a walk or a door opening.
// Enabling an animator (or showing its object) restarts its default state.

#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/registry.h"

namespace eng {

struct AnimState {
    std::string name;
    float length = 1;  // seconds of game time
    bool loop = false;
    std::vector<Binding> onEnd;  // raised each time the state reaches its end
};

class Animator : public Component {
public:
    std::vector<AnimState> states;
    std::string defaultState;

    // Plays `state` from its start; an unknown name keeps the state and logs a warning.
    void play(const std::string& state);
    void setFlag(const std::string& flag, bool value) { flags_[flag] = value; }
    bool flag(const std::string& flag) const;
    const std::string& currentState() const { return current_; }
    float stateTime() const { return t_; }
    // Every state played, in order (tests read it).
    const std::vector<std::string>& history() const { return history_; }

    void onShow() override;
    void onFrame() override;

private:
    const AnimState* find(const std::string& n) const;
    std::map<std::string, bool> flags_;
    std::string current_;
    float t_ = 0;
    bool ended_ = false;
    std::vector<std::string> history_;
};

template <>
struct FieldCodec<AnimState> {
    static bool read(const FieldValue& v, AnimState& out, LoadContext& ctx);
    static void remap(AnimState& s, const RefRemap& m) { FieldCodec<std::vector<Binding>>::remap(s.onEnd, m); }
};

}  // namespace eng
