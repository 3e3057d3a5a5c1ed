#pragma once
// Counts, and on request records, what the game asks of Box2D: steps, box queries and rays.
// Box2D is a shared library; this benchmark program defines b2World::Step, QueryAABB and
// RayCast itself (Box2dTap.cpp), notes the call and hands it on to the library's own. The game
// is built and run exactly as always; nothing of it knows.
#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>

#include <cstdint>
#include <vector>

class b2World;

namespace bench {

struct TapQuery {
    b2AABB box;
    int reports = 0;       // fixtures the tree handed to the game's callback
    bool stopped = false;  // the callback ended the query (a first-hit query)
};

struct TapRay {
    b2Vec2 from, to;
};

// One engine frame as Box2D saw it.
struct TapFrame {
    int steps = 0;
    std::vector<TapQuery> queries;
    std::vector<TapRay> rays;
};

struct TapCounts {
    uint64_t steps = 0, queries = 0, rays = 0;
    double stepSeconds = 0;  // inside b2World::Step, by Box2D's own step timer
};

class Box2dTap {
public:
    // The world stepped last, its step and its iterations.
    static b2World* world();
    static float stepSeconds();
    static int velocityIterations();
    static int positionIterations();

    // While on, calls (the benchmark's own worlds') pass straight through, unseen.
    static void passThrough(bool on);

    static const TapCounts& counts();
    static void resetCounts();

    // While recording, every call is added to the last frame begun.
    static void startRecording();
    static void beginFrame();
    static std::vector<TapFrame> stopRecording();
};

}  // namespace bench
