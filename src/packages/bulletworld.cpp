// Solid world on Bullet. Each step first takes up the scene: every solid
// (non-trigger) collider on an active object is either part of its rigid
// body's compound shape or a static body of its own. Records are kept by
// the collider or rigid body they stand for and validated through handles,
// so an object destroyed and another made at the same address is a new
// record. Records live in a list in the order they were first seen (scene
// order) and are added to and removed from the Bullet world in that order:
// Bullet's results depend on the order of its bodies, and pointer order
// would differ from run to run.
//
// Changes the game makes between steps are taken up here: a moved object
// (its pose stamp is newer than what this world wrote) teleports its body;
// a velocity that differs from what was written back is set; a stop (the
// kinematic switch) zeroes the body's motion; a kinematic body follows its
// object through its motion state, so Bullet knows its speed and it pushes
// what it meets. After the simulation the dynamic bodies' poses and
// velocities are written back. One fixed step is one Bullet step of exactly
// dt (no substeps, no interpolation), so runs repeat exactly.

#include "packages/bulletworld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/node.h"

namespace eng {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kRad2Deg = 57.2957795f;

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 ours(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat ours(const btQuaternion& q) {
    Quat r;
    r.x = q.x();
    r.y = q.y();
    r.z = q.z();
    r.w = q.w();
    return r;
}

// One collider as a piece of a shape, relative to the record's object.
struct Part {
    Collider::Shape kind = Collider::Shape::Box;
    Vec3 size{};  // box: full size, scaled; capsule: radius, cylinder height, axis
    Vec3 offset{};
    Quat rot{};
    bool operator==(const Part& o) const {
        return kind == o.kind && size == o.size && offset == o.offset && rot == o.rot;
    }
};

// What a static record was built from, to skip unchanged ones cheaply.
struct Source {
    Collider::Shape kind = Collider::Shape::Box;
    Vec3 box{}, center{};
    float radius = 0, height = 0;
    int dir = 0;
    bool operator==(const Source& o) const {
        return kind == o.kind && box == o.box && center == o.center && radius == o.radius && height == o.height &&
               dir == o.dir;
    }
};

Source sourceOf(const Collider& c) {
    Source s;
    s.kind = c.shape();
    s.center = c.center;
    if (s.kind == Collider::Shape::Capsule) {
        auto& cap = static_cast<const CapsuleCollider&>(c);
        s.radius = cap.radius;
        s.height = cap.height;
        s.dir = cap.direction;
    } else {
        s.box = c.boxSize();
    }
    return s;
}

// The collider `c` relative to `frame` (its own object or its body's),
// through the local poses between them: those do not change while the body
// moves, so an unchanged shape compares equal step after step. Parts of a
// body that lie below `clearance` (frame up) are trimmed.
Part partOf(const Collider& c, const Node& frame, float clearance) {
    Part p;
    const Node& n = c.node();
    p.kind = c.shape();
    Vec3 s = n.lossyScale();
    Vec3 as{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    Vec3 at = c.center;
    Quat turn{};
    for (const Node* k = &n; k && k != &frame; k = k->parent()) {
        Vec3 ls = k->localScale();
        at = k->localPosition() + k->localRotation() * Vec3{at.x * ls.x, at.y * ls.y, at.z * ls.z};
        turn = k->localRotation() * turn;
    }
    Vec3 fs = frame.lossyScale();
    p.offset = {at.x * fs.x, at.y * fs.y, at.z * fs.z};
    p.rot = turn;
    if (p.kind == Collider::Shape::Capsule) {
        auto& cap = static_cast<const CapsuleCollider&>(c);
        int axis = std::clamp(cap.direction, 0, 2);
        float along = axis == 0 ? as.x : axis == 1 ? as.y : as.z;
        float across = axis == 0 ? std::max(as.y, as.z) : axis == 1 ? std::max(as.x, as.z) : std::max(as.x, as.y);
        float r = std::max(cap.radius * across, 1e-3f);
        float h = std::max(cap.height * along - 2 * r, 0.0f);
        p.size = {r, h, static_cast<float>(axis)};
    } else if (p.kind == Collider::Shape::Box) {
        Vec3 b = c.boxSize();
        p.size = {std::max(std::fabs(b.x) * as.x, 1e-3f), std::max(std::fabs(b.y) * as.y, 1e-3f),
                  std::max(std::fabs(b.z) * as.z, 1e-3f)};
        // Trimming assumes an upright part, as a vehicle's box is.
        float bottom = p.offset.y - p.size.y * 0.5f, top = p.offset.y + p.size.y * 0.5f;
        if (bottom < clearance && top > clearance + 0.05f) {
            p.size.y = top - clearance;
            p.offset.y = clearance + p.size.y * 0.5f;
        }
    }
    return p;
}

std::unique_ptr<btCollisionShape> shapeOf(const Part& p) {
    switch (p.kind) {
        case Collider::Shape::Plane:
            return std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
        case Collider::Shape::Capsule: {
            int axis = static_cast<int>(p.size.z);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(p.size.x, p.size.y);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(p.size.x, p.size.y);
            return std::make_unique<btCapsuleShape>(p.size.x, p.size.y);
        }
        case Collider::Shape::Box:
            break;
    }
    return std::make_unique<btBoxShape>(bt(p.size * 0.5f));
}

// Kinematic bodies hand Bullet their object's pose through this; dynamic
// ones are read back directly.
struct Motion : btMotionState {
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& t) const override { t = pose; }
    void setWorldTransform(const btTransform&) override {}
};

btTransform poseOf(const Node& n) { return btTransform(bt(n.rotation()), bt(n.position())); }

}  // namespace

struct BulletWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    struct Record {
        const void* key = nullptr;
        Ref<RigidBody> owner;    // set for a rigid body's record
        Ref<Collider> collider;  // set for a static record
        Source source;           // statics: what the shape was built from
        std::vector<Part> parts, next;
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<Motion> motion;
        std::unique_ptr<btRigidBody> body;
        std::vector<std::unique_ptr<btActionInterface>> actions;
        Vec3 com{};  // centre of mass in the object's frame (bodies)
        std::uint64_t generation = 0;
        std::uint64_t seen = 0;
        std::uint64_t stamp = 0;  // world pose stamp this world last took or wrote
        bool inWorld = false;
        bool kinematic = false;
        float mass = 0;
        std::uint32_t stops = 0;
        Vec3 lastVelocity{};
        float lastYaw = 0;
        float clearance = -std::numeric_limits<float>::infinity();
    };
    std::vector<std::unique_ptr<Record>> records;
    std::unordered_map<const void*, Record*> byKey;
    // Clearances asked for before the body's first step.
    std::unordered_map<const RigidBody*, std::pair<Ref<RigidBody>, float>> clearances;
    std::uint64_t pass = 0, generations = 0;
    std::size_t statics = 0;

    Impl() {
        world.setGravity({0, -kGravity, 0});
        world.getSolverInfo().m_splitImpulse = 1;
    }
    ~Impl() { clear(); }

    void removeFromWorld(Record& r) {
        if (!r.inWorld) return;
        for (auto& a : r.actions) world.removeAction(a.get());
        world.removeRigidBody(r.body.get());
        r.inWorld = false;
    }
    void addToWorld(Record& r) {
        if (r.inWorld) return;
        world.addRigidBody(r.body.get());
        for (auto& a : r.actions) world.addAction(a.get());
        r.inWorld = true;
    }
    void drop(Record& r) {
        removeFromWorld(r);
        if (RigidBody* o = r.owner.get()) o->setSimulated(false);
        r.actions.clear();
    }
    void clear() {
        for (auto it = records.rbegin(); it != records.rend(); ++it) drop(**it);
        records.clear();
        byKey.clear();
        clearances.clear();
        statics = 0;
    }

    Record* find(const void* key, bool isBody) {
        auto it = byKey.find(key);
        if (it == byKey.end()) return nullptr;
        Record* r = it->second;
        // A handle that reads empty: the old thing went and a new one took its address.
        if (isBody ? !r->owner : !r->collider) {
            r->seen = 0;  // dropped in this step's sweep
            byKey.erase(it);
            return nullptr;
        }
        return r;
    }
    Record& make(const void* key) {
        records.push_back(std::make_unique<Record>());
        Record& r = *records.back();
        r.key = key;
        r.generation = ++generations;
        byKey[key] = &r;
        return r;
    }

    // Builds or rebuilds a record's shape from its parts.
    void build(Record& r, const Node& frame) {
        removeFromWorld(r);
        r.shapes.clear();
        r.compound.reset();
        btCollisionShape* shape = nullptr;
        if (r.owner) {
            // The body turns about the middle of its parts, not its object's
            // origin (a cone's or a bus's origin is on the ground).
            Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
            for (const Part& p : r.parts) {
                if (p.kind == Collider::Shape::Plane) continue;
                Vec3 h = p.kind == Collider::Shape::Box
                             ? p.size * 0.5f
                             : Vec3{p.size.x, p.size.x, p.size.x} + Vec3{0, p.size.y * 0.5f, 0};
                float reach = h.length();  // a turned part stays inside this
                lo = Vec3::min(lo, p.offset - Vec3{reach, reach, reach});
                hi = Vec3::max(hi, p.offset + Vec3{reach, reach, reach});
            }
            Vec3 com = lo.x <= hi.x ? (lo + hi) * 0.5f : Vec3{};
            if (r.body && !(com == r.com)) {
                // Whatever hung on the old frame (a vehicle's rig) is made anew.
                for (auto& a : r.actions) world.removeAction(a.get());
                r.actions.clear();
                r.generation = ++generations;
            }
            r.com = com;
            r.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(r.parts.size()));
            for (const Part& p : r.parts) {
                if (p.kind == Collider::Shape::Plane) continue;  // a plane cannot move
                r.shapes.push_back(shapeOf(p));
                r.compound->addChildShape(btTransform(bt(p.rot), bt(p.offset - com)), r.shapes.back().get());
            }
            shape = r.compound.get();
        } else {
            r.shapes.push_back(shapeOf(r.parts[0]));
            shape = r.shapes.back().get();
        }
        if (!r.body) {
            r.motion = std::make_unique<Motion>();
            r.motion->pose = transformOf(r, frame);
            btRigidBody::btRigidBodyConstructionInfo info(0, r.owner ? r.motion.get() : nullptr, shape);
            info.m_friction = 0.8f;
            info.m_restitution = 0;
            info.m_startWorldTransform = r.motion->pose;
            r.body = std::make_unique<btRigidBody>(info);
            r.body->setUserPointer(&r);
            r.stamp = frame.worldPoseStamp();
            if (r.owner) r.stops = r.owner->stops();
        } else {
            r.body->setCollisionShape(shape);
        }
        if (r.owner) setFlags(r, true);
        addToWorld(r);
    }

    btTransform transformOf(const Record& r, const Node& frame) const {
        btTransform t = poseOf(frame);
        if (r.owner) return t * btTransform(btQuaternion::getIdentity(), bt(r.com));
        if (!r.owner && !r.parts.empty()) {
            const Part& p = r.parts[0];
            t = t * btTransform(bt(p.rot), bt(p.offset));
        }
        return t;
    }

    // Mass and flags after the kinematic switch and the mass field.
    void setFlags(Record& r, bool force) {
        RigidBody& o = *r.owner;
        bool kin = o.isKinematic();
        float mass = o.mass > 0 ? o.mass : 1.0f;
        if (!force && kin == r.kinematic && mass == r.mass) return;
        bool wasIn = r.inWorld;
        removeFromWorld(r);
        btRigidBody& b = *r.body;
        bool released = r.kinematic && !kin;
        r.kinematic = kin;
        r.mass = mass;
        if (kin) {
            b.setMassProps(0, btVector3(0, 0, 0));
            b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b.setActivationState(DISABLE_DEACTIVATION);
            b.setLinearVelocity({0, 0, 0});
            b.setAngularVelocity({0, 0, 0});
            o.setSimulated(false);
        } else {
            btVector3 inertia(0, 0, 0);
            b.getCollisionShape()->calculateLocalInertia(mass, inertia);
            b.setMassProps(mass, inertia);
            b.setCollisionFlags(b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            if (b.getActivationState() != DISABLE_DEACTIVATION) b.forceActivationState(ACTIVE_TAG);
            b.setDeactivationTime(0);
            if (released) {  // it stays stopped: Bullet gave it the speed its owner moved it at
                b.setLinearVelocity({0, 0, 0});
                b.setAngularVelocity({0, 0, 0});
            }
            // Fast, small things would pass through thin walls in one step.
            btVector3 lo, hi;
            b.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 ext = hi - lo;
            float smallest = std::max(0.05f, std::min({ext.x(), ext.y(), ext.z()}));
            b.setCcdMotionThreshold(smallest * 0.5f);
            b.setCcdSweptSphereRadius(smallest * 0.4f);
        }
        b.updateInertiaTensor();
        if (wasIn) addToWorld(r);
    }

    void gather(Engine& e) {
        ++pass;
        statics = 0;
        for (Collider* c : e.activeColliders()) {
            if (c->isTrigger || !c->activeAndEnabled() || c->node().destroyPending()) continue;
            RigidBody* rb = c->body();
            if (rb && rb->activeAndEnabled() && !rb->node().destroyPending()) {
                Record* r = find(rb, true);
                if (!r) {
                    r = &make(rb);
                    r->owner = rb;
                    auto it = clearances.find(rb);
                    if (it != clearances.end() && it->second.first.get() == rb) r->clearance = it->second.second;
                }
                if (r->seen != pass) {
                    r->seen = pass;
                    r->next.clear();
                }
                r->next.push_back(partOf(*c, rb->node(), r->clearance));
                continue;
            }
            ++statics;
            Record* r = find(c, false);
            if (!r) {
                r = &make(c);
                r->collider = c;
            }
            r->seen = pass;
            Source s = sourceOf(*c);
            if (!r->body || !(s == r->source)) {
                r->source = s;
                r->parts = {partOf(*c, c->node(), r->clearance)};
                r->stamp = c->node().worldPoseStamp();
                build(*r, c->node());
            } else if (c->node().worldPoseStamp() > r->stamp) {
                // Moved (a gate, a prop): a new shape only if its scale changed.
                Part p = partOf(*c, c->node(), r->clearance);
                r->stamp = c->node().worldPoseStamp();
                if (!(p.size == r->parts[0].size)) {
                    r->parts = {p};
                    build(*r, c->node());
                } else {
                    r->parts = {p};
                    r->body->setWorldTransform(transformOf(*r, c->node()));
                    world.updateSingleAabb(r->body.get());
                }
            }
        }
        // Records not seen go, in list order.
        std::size_t out = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            Record& r = *records[i];
            if (r.seen != pass) {
                drop(r);
                auto it = byKey.find(r.key);
                if (it != byKey.end() && it->second == &r) byKey.erase(it);
                continue;
            }
            if (out != i) records[out] = std::move(records[i]);
            ++out;
        }
        records.resize(out);
    }

    void syncBodies() {
        for (auto& rp : records) {
            Record& r = *rp;
            RigidBody* o = r.owner.get();
            if (!o) continue;
            Node& n = o->node();
            if (!r.body || !(r.next == r.parts)) {
                r.parts = r.next;
                build(r, n);
            }
            setFlags(r, false);
            btRigidBody& b = *r.body;
            if (r.kinematic) {
                r.motion->pose = transformOf(r, n);
                r.stamp = n.worldPoseStamp();
                continue;
            }
            if (n.worldPoseStamp() > r.stamp) {  // moved from outside: teleport
                btTransform t = transformOf(r, n);
                b.setWorldTransform(t);
                b.setInterpolationWorldTransform(t);
                r.motion->pose = t;
                r.stamp = n.worldPoseStamp();
                b.activate(true);
            }
            if (o->stops() != r.stops) {
                r.stops = o->stops();
                b.setLinearVelocity({0, 0, 0});
                b.setAngularVelocity({0, 0, 0});
                b.clearForces();
            } else {
                if (!(o->velocity == r.lastVelocity)) {
                    b.setLinearVelocity(bt(o->velocity));
                    b.activate(true);
                }
                if (o->yawRate != r.lastYaw) {
                    btVector3 w = b.getAngularVelocity();
                    b.setAngularVelocity({w.x(), o->yawRate / kRad2Deg, w.z()});
                    b.activate(true);
                }
            }
            b.setDamping(std::clamp(o->drag, 0.0f, 1.0f), std::clamp(o->angularDrag, 0.0f, 1.0f));
        }
    }

    void writeBack() {
        for (auto& rp : records) {
            Record& r = *rp;
            RigidBody* o = r.owner.get();
            if (!o) continue;
            if (r.kinematic) {
                o->setSimulated(false);
                continue;
            }
            btRigidBody& b = *r.body;
            const btTransform& t = b.getWorldTransform();
            Node& n = o->node();
            Quat q = ours(t.getRotation());
            n.setPose(ours(t.getOrigin()) - q * r.com, q);
            r.stamp = n.worldPoseStamp();
            r.lastVelocity = ours(b.getLinearVelocity());
            r.lastYaw = b.getAngularVelocity().y() * kRad2Deg;
            o->velocity = r.lastVelocity;
            o->yawRate = r.lastYaw;
            o->setSimulated(true);
        }
    }
};

BulletWorld::BulletWorld() : impl_(std::make_unique<Impl>()) {}
BulletWorld::~BulletWorld() = default;

void BulletWorld::step(Engine& e, float dt) {
    impl_->gather(e);
    impl_->syncBodies();
    if (dt > 0) impl_->world.stepSimulation(dt, 0, dt);
    impl_->writeBack();
}

void BulletWorld::clear() { impl_->clear(); }

BulletWorld* BulletWorld::of(Engine& e) { return dynamic_cast<BulletWorld*>(e.physics().solids()); }

btDiscreteDynamicsWorld& BulletWorld::world() { return impl_->world; }

btRigidBody* BulletWorld::bodyOf(const RigidBody& rb, std::uint64_t* generation) const {
    auto it = impl_->byKey.find(&rb);
    if (it == impl_->byKey.end() || it->second->owner.get() != &rb || !it->second->inWorld) return nullptr;
    if (generation) *generation = it->second->generation;
    return it->second->body.get();
}

bool BulletWorld::attach(const RigidBody& rb, std::unique_ptr<btActionInterface> action) {
    auto it = impl_->byKey.find(&rb);
    if (it == impl_->byKey.end() || it->second->owner.get() != &rb || !action) return false;
    Impl::Record& r = *it->second;
    if (r.inWorld) impl_->world.addAction(action.get());
    r.actions.push_back(std::move(action));
    return true;
}

void BulletWorld::setClearance(const RigidBody& rb, float height) {
    auto& pending = impl_->clearances[&rb];
    pending = {Ref<RigidBody>(const_cast<RigidBody*>(&rb)), height};
    auto it = impl_->byKey.find(&rb);
    if (it == impl_->byKey.end() || it->second->owner.get() != &rb) return;
    Impl::Record& r = *it->second;
    if (r.clearance == height) return;
    r.clearance = height;
    r.parts.clear();  // rebuilt with the trimmed shape in the next step
}

Vec3 BulletWorld::centreOfMass(const RigidBody& rb) const {
    auto it = impl_->byKey.find(&rb);
    if (it == impl_->byKey.end() || it->second->owner.get() != &rb) return {};
    return it->second->com;
}

std::size_t BulletWorld::staticCount() const { return impl_->statics; }
std::size_t BulletWorld::bodyCount() const { return impl_->records.size() - impl_->statics; }

namespace {
std::unique_ptr<SolidWorld> makeBulletWorld() { return std::make_unique<BulletWorld>(); }
const bool kInstalled = [] {
    Physics::setSolidWorldFactory(&makeBulletWorld);
    return true;
}();
}  // namespace

void registerBulletWorld() {
    (void)kInstalled;
    Physics::setSolidWorldFactory(&makeBulletWorld);
}

}  // namespace eng
