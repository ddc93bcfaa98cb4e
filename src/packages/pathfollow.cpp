// Path following.
//
// The mover keeps only the index of the waypoint it heads for; positions are
// read from the waypoint objects every frame. Each frame it spends
// speed x game frame time on straight legs between waypoints: on reaching a
// waypoint it runs that waypoint's events (and, on the last one, the
// end-of-path events) before spending what is left of the step on the next
// leg. Events may change the walk; a generation counter, bumped by every
// start, stop and re-path, tells the loop to give up the rest of the step
// (the other calls of the same waypoint still run).
// Arrivals per frame are capped at one lap, so a path whose waypoints all
// coincide cannot spin a frame forever.

#include "packages/pathfollow.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"

namespace eng {

std::vector<Node*> PathContainer::nodes() const {
    std::vector<Node*> out;
    if (waypoints.empty()) {
        out = node().children();
        return out;
    }
    out.reserve(waypoints.size());
    for (auto& w : waypoints)
        if (Node* n = w.get()) out.push_back(n);
    return out;
}

void PathMover::StartMove() {
    PathContainer* pc = path.get();
    if (!pc || pc->count() == 0) {
        Log::error("Path mover on \"" + node().name() + "\" has no path to walk");
        return;
    }
    ++generation_;
    startPending_ = false;
    walking_ = true;
    paused_ = false;
    timedPause_ = false;
    finished_ = false;
    next_ = 0;
    if (!moveToPath) {
        auto nodes = pc->nodes();
        node().setPosition(nodes[0]->position());
        if (nodes.size() > 1) node().lookAt(nodes[1]->position());
    }
    // Arriving at the first waypoint (and its events) happens in the next per-frame pass.
}

void PathMover::Pause(float seconds) {
    if (!walking_) return;
    paused_ = true;
    timedPause_ = seconds > 0;
    if (timedPause_) resumeAt_ = engine().time().gameTime + seconds;
}

void PathMover::Resume() {
    paused_ = false;
    timedPause_ = false;
}

void PathMover::Stop() {
    ++generation_;
    walking_ = false;
    paused_ = false;
    timedPause_ = false;
    finished_ = false;
    next_ = 0;
}

void PathMover::SetPath(Ref<PathContainer> container) {
    path = container;
    if (walking_ || startPending_) {
        startPending_ = false;
        StartMove();
    } else {
        next_ = 0;
    }
}

void PathMover::onShow() {
    if (!moveOnShow) return;
    PathContainer* pc = path.get();
    if (pc && pc->count() > 0)
        StartMove();
    else
        startPending_ = true;  // a path given later (SetPath) starts the walk
}

void PathMover::onHide() { startPending_ = false; }

bool PathMover::arrive(int i, std::size_t count) {
    std::uint64_t gen = generation_;
    bool last = i + 1 >= static_cast<int>(count);
    // Decide where to go next first, so events see the walk as it will go on.
    if (last) {
        if (loop) {
            next_ = 0;
        } else {
            walking_ = false;
            finished_ = true;
        }
    } else {
        next_ = i + 1;
    }
    // Every call of the reached waypoint runs, even when an earlier one
    // changed the walk; the walk itself goes on only if none did. Copies: a
    // call may rewrite the lists (a re-path, a copy of this object).
    std::vector<PathEvent> events = waypointEvents;
    for (auto& e : events)
        if (e.waypoint == i) invoke(e.call);
    if (last) {
        std::vector<Binding> ends = onPathEnd;
        for (auto& b : ends) invoke(b);
    }
    return walking_ && gen == generation_ && activeAndEnabled();
}

void PathMover::onFrame() {
    if (!walking_) return;
    if (paused_) {
        if (!timedPause_ || engine().time().gameTime + 1e-9 < resumeAt_) return;
        Resume();
    }
    PathContainer* pc = path.get();
    if (!pc) {
        Log::error("Path mover on \"" + node().name() + "\" lost its path");
        Stop();
        return;
    }
    auto nodes = pc->nodes();
    if (nodes.empty()) return;
    if (next_ >= static_cast<int>(nodes.size())) next_ = 0;  // the path got shorter

    float step = speed * engine().time().deltaTime;
    std::size_t arrivals = 0;
    std::uint64_t gen = generation_;
    while (walking_ && !paused_ && gen == generation_) {
        Vec3 pos = node().position();
        Vec3 target = nodes[static_cast<std::size_t>(next_)]->position();
        float d = Vec3::distance(pos, target);
        if (d > step) {
            if (step > 0) {
                node().lookAt(target);
                node().setPosition(pos + (target - pos) * (step / d));
            }
            return;
        }
        if (d > 0) node().lookAt(target);
        node().setPosition(target);
        step -= d;
        if (++arrivals > nodes.size()) return;  // a full lap of zero length: wait for the next frame
        if (!arrive(next_, nodes.size())) return;
        // Events may have moved waypoints; re-read them.
        nodes = pc->nodes();
        if (nodes.empty()) return;
        if (next_ >= static_cast<int>(nodes.size())) next_ = 0;
    }
}

bool FieldCodec<PathEvent>::read(const FieldValue& v, PathEvent& out, LoadContext& ctx) {
    if (!v.isObject()) {
        ctx.fail("a path event is {\"waypoint\": n, \"target\": \"id:Type\", \"call\": \"Operation\", \"args\": [...]}");
        return false;
    }
    PathEvent e;
    const FieldValue* w = v.member("waypoint");
    if (!w) {
        ctx.fail("a path event needs a \"waypoint\"");
        return false;
    }
    if (!FieldCodec<int>::read(*w, e.waypoint, ctx)) return false;
    if (!FieldCodec<Binding>::read(v, e.call, ctx)) return false;
    out = std::move(e);
    return true;
}

REGISTER_COMPONENT(PathContainer) { t.field("waypoints", &PathContainer::waypoints); }

REGISTER_COMPONENT(PathMover) {
    t.field("path", &PathMover::path);
    t.field("speed", &PathMover::speed);
    t.field("moveOnShow", &PathMover::moveOnShow);
    t.field("moveToPath", &PathMover::moveToPath);
    t.field("loop", &PathMover::loop);
    t.field("waypointEvents", &PathMover::waypointEvents);
    t.field("onPathEnd", &PathMover::onPathEnd);
    t.op("StartMove", &PathMover::StartMove);
    t.op("Pause", &PathMover::Pause);
    t.op("Resume", &PathMover::Resume);
    t.op("Stop", &PathMover::Stop);
    t.opFn("SetPath", 1, [](PathMover& m, const std::vector<Arg>& args) {
        Node* n = nullptr;
        if (auto* r = std::get_if<Ref<Node>>(&args[0])) n = r->get();
        PathContainer* pc = n ? n->get<PathContainer>() : nullptr;
        if (!pc) {
            Log::error("SetPath on \"" + m.node().name() + "\": no path container given");
            return;
        }
        m.SetPath(Ref<PathContainer>(pc));
    });
}

}  // namespace eng
