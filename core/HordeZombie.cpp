/*
 * Switches a zombie's look on and probes the ground beneath it. load fills the figure, its
 * animator and the looks from a record; after that the probe runs either for one figure through
 * Detect or for the whole horde through DetectAll. Both take the start point from ProbeOrigin and
 * hand the result to Settle, which holds the landed state between probes.
 */
#include "core/HordeZombie.h"

#include <nlohmann/json.hpp>

#include "platform/base/Random.h"
#include "platform/core/Fields.h"
#include "platform/physics/Physics2D.h"
#include "player/PlayerController.h"

namespace tobrin {
using namespace platform;

// An index outside the list, such as -1, hides every look. An empty reference is skipped but keeps
// its index.
void HordeZombie::Randomize(int32_t temp) {
    for (size_t i = 0; i < body.size(); ++i)
        if (Renderer* r = body[i].get())
            r->gameObject()->setActive(static_cast<int32_t>(i) == temp);  // with its head and arms
}

bool HordeZombie::ProbeOrigin(Vec2& origin) const {
    GameObject* g = figure.get();
    if (!g)
        return false;
    const Vec3 p = g->transform().position();
    // Starting 0.25 above the figure, the 10 unit ray reaches 9.75 below its position.
    origin = {p.x + offset, p.y + kProbeLift};
    return true;
}

namespace {
LayerMask groundMask() {
    PlayerController* runner = PlayerController::instance.get();
    // Without a player the probe accepts ground on all layers.
    return runner ? runner->groundCheckLayer : LayerMask::all();
}
}  // namespace

void HordeZombie::Detect() {
    Vec2 origin;
    if (ProbeOrigin(origin))
        Settle(static_cast<bool>(Physics2D::raycast(origin, {0, -1}, kProbeLength, groundMask())));
}

void HordeZombie::DetectAll(std::vector<HordeZombie>& zombies) {
    // Kept between frames (everything runs on the main thread): no allocation per frame.
    static std::vector<HordeZombie*> probing;
    static std::vector<Vec2> origins;
    static std::vector<bool> hits;
    probing.clear();
    origins.clear();
    for (HordeZombie& z : zombies) {
        Vec2 origin;
        // Both lists grow together, so origins[i], and later hits[i], belong to probing[i].
        if (z.grounded && z.ProbeOrigin(origin)) {
            probing.push_back(&z);
            origins.push_back(origin);
        }
    }
    if (probing.empty())
        return;
    Physics2D::raycastHits(origins, {0, -1}, kProbeLength, groundMask(), hits);
    for (size_t i = 0; i < probing.size(); ++i)
        probing[i]->Settle(hits[i]);
}

// Acts only on a change: isGrounded starts false, so a figure must have landed once before it can
// leap, and it leaps once per loss of ground.
void HordeZombie::Settle(bool hit) {
    if (hit && !isGrounded) {
        isGrounded = true;
    } else if (!hit && isGrounded) {
        isGrounded = false;
        if (Animator* a = anim.get())
            a->setTrigger(Random::global().range(0, 2) == 0 ? "Jump1" : "Jump2");
    }
}

void HordeZombie::load(const nlohmann::json& d, GameObject* horde) {
    Fields f(d);
    f.get("nameTag", nameTag);
    f.get("randomize", randomize);
    f.get("grounded", grounded);
    f.get("offset", offset);
    if (f.has("figure")) {
        std::string path;
        f.get("figure", path);
        figure = horde->findChild(path);
        if (figure)
            anim = figure->getComponentInChildren<Animator>(true);
    }
    std::vector<std::string> looks;
    f.get("body", looks);
    for (const std::string& path : looks) {
        GameObject* look = horde->findChild(path);
        // A path without a Renderer adds nothing, so the looks after it move down one index for
        // Randomize.
        if (Renderer* r = look ? look->getComponent<Renderer>() : nullptr)
            body.emplace_back(r);
    }
}

}  // namespace tobrin
