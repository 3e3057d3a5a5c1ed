#pragma once
// A plain Box2D world of the same shape as the game's: a copy of every body and fixture of the
// game's world (types, poses, velocities, shapes, sensors, masses) with the game's layer
// matrix as its only contact filter, stepped as the game stepped it and asked the same box
// queries and rays. What the game's physics would cost with nothing of the game around it.
#include <box2d/b2_world.h>

#include <memory>
#include <unordered_set>
#include <vector>

#include "bench/Box2dTap.h"

namespace bench {

class PlainWorld {
public:
    // `colliders`: the live colliders of the game (the fixtures' user data), for their layers.
    PlainWorld(const b2World& game, const std::unordered_set<const void*>& colliders);
    ~PlainWorld();
    PlainWorld(const PlainWorld&) = delete;
    PlainWorld& operator=(const PlainWorld&) = delete;

    // Back to the poses and velocities it was copied with.
    void restore();
    void step(float seconds, int velocityIterations, int positionIterations);
    // Returns the fixtures found, so that nothing is optimised away.
    size_t ask(const TapFrame& frame);

    int bodies = 0, dynamicBodies = 0, staticBodies = 0, kinematicBodies = 0;
    int fixtures = 0, sensors = 0;
    int unknownLayers = 0;  // fixtures whose collider was not among the live ones
    uint64_t contactsBegun = 0;

private:
    struct Pose {
        b2Body* body;
        b2Vec2 position;
        float angle;
        b2Vec2 velocity;
        float spin;
        bool awake;
    };
    class Filter;
    class Listener;
    std::unique_ptr<Filter> filter_;
    std::unique_ptr<Listener> listener_;
    b2World world_;
    std::vector<Pose> poses_;
};

}  // namespace bench
