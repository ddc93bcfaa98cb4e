#pragma once
// The path-following package: a path container holds an ordered list of
// waypoints (scene objects), and a path mover walks its own object along a
// container's waypoints at a steady speed, facing where it goes. Scenes hang
// calls on the walk: per-waypoint events and end-of-path events, bindings
// called by name through the registry, which is how a passenger's walk hands
// back to game code (boarding done, coins paid, a vehicle parked).

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace eng {

// An ordered list of waypoints. Waypoint positions are read live, so a path
// parented to a moving object (a bus) moves with it.
class PathContainer : public Component {
public:
    // The waypoints in order; empty: this object's children, in order.
    std::vector<Ref<Node>> waypoints;

    // The waypoint objects in use now (entries whose object is gone are left out).
    std::vector<Node*> nodes() const;
    std::size_t count() const { return nodes().size(); }
};

// A call made when the mover reaches waypoint `waypoint` (0 = the first).
struct PathEvent {
    int waypoint = 0;
    Binding call;
};

// Walks its object along `path`. Starting puts the object on the first
// waypoint (or, with `moveToPath`, walks it there from where it stands) and
// heads on towards the next, several waypoints per frame if the speed asks
// for it. A disabled mover does not move; enabling or showing it starts it
// again from the beginning when `moveOnShow` is set. Events run during the
// mover's per-frame work, in path order; an event may stop, pause, restart,
// hide or re-path the mover: the other calls of that waypoint still run, and
// the walk of that frame ends there.
class PathMover : public Component {
public:
    Ref<PathContainer> path;
    float speed = 5;          // units per second of game time
    bool moveOnShow = true;   // start whenever enabled or shown
    bool moveToPath = false;  // walk to the first waypoint instead of being put on it
    bool loop = false;        // after the last waypoint head for the first again
    std::vector<PathEvent> waypointEvents;
    std::vector<Binding> onPathEnd;  // each time the last waypoint is reached

    // Starts from the beginning of the path (also after a stop or the end).
    void StartMove();
    // Halts in place for `seconds` of game time; 0 halts until Resume().
    // Does nothing when the mover is not walking.
    void Pause(float seconds);
    // Goes on after a pause; does nothing otherwise.
    void Resume();
    // Halts and resets: the next start begins at the first waypoint again.
    void Stop();
    // Walks `container` from now on; a walking mover (or one shown while it
    // had no path) starts it from its beginning.
    void SetPath(Ref<PathContainer> container);

    // Started and neither stopped nor at the end (a paused mover is still walking).
    bool walking() const { return walking_; }
    bool paused() const { return walking_ && paused_; }
    // Walking, not paused and enabled: it moves this frame.
    bool moving() const { return walking_ && !paused_ && activeAndEnabled(); }
    // Reached the last waypoint of a path that does not loop.
    bool finished() const { return finished_; }
    // Index of the waypoint it heads for.
    int targetWaypoint() const { return next_; }

    void onShow() override;
    void onHide() override;
    void onFrame() override;

private:
    // Runs the calls of waypoint i; false when the walk is not to go on.
    bool arrive(int i, std::size_t count);
    bool walking_ = false;
    bool paused_ = false;
    bool finished_ = false;
    bool timedPause_ = false;
    bool startPending_ = false;  // shown without a path: SetPath starts the walk
    double resumeAt_ = 0;  // game time at which a timed pause ends
    int next_ = 0;
    std::uint64_t generation_ = 0;  // changes on every start, stop and re-path
};

template <>
struct FieldCodec<PathEvent> {
    // {"waypoint": 3, "target": "id:Type", "call": "Op", "args": [...]}
    static bool read(const FieldValue& v, PathEvent& out, LoadContext& ctx);
    static void remap(PathEvent& e, const RefRemap& m) { FieldCodec<Binding>::remap(e.call, m); }
};

}  // namespace eng
