#include "core/HordeZombie.h"

#include <nlohmann/json.hpp>

#include "platform/base/Random.h"
#include "platform/physics/Physics2D.h"
#include "player/PlayerController.h"

namespace tobrin {
using namespace platform;

void HordeZombie::Randomize(int32_t temp) {
    for (size_t i = 0; i < body.size(); ++i)
        if (Renderer* r = body[i].get())
            r->gameObject()->setActive(static_cast<int32_t>(i) == temp);  // with its head and arms
}

void HordeZombie::Detect() {
    GameObject* g = figure.get();
    if (!g)
        return;
    const Vec3 p = g->transform().position();
    PlayerController* runner = PlayerController::instance.get();
    const LayerMask ground = runner ? runner->groundCheckLayer : LayerMask::all();
    const bool hit = static_cast<bool>(
        Physics2D::raycast({p.x + offset, p.y + kProbeLift}, {0, -1}, kProbeLength, ground));
    if (hit && !isGrounded) {
        isGrounded = true;
    } else if (!hit && isGrounded) {
        isGrounded = false;
        if (Animator* a = anim.get())
            a->setTrigger(Random::global().range(0, 2) == 0 ? "Jump1" : "Jump2");
    }
}

void HordeZombie::load(const nlohmann::json& d, GameObject* horde) {
    nameTag = d.value("nameTag", nameTag);
    randomize = d.value("randomize", randomize);
    grounded = d.value("grounded", grounded);
    offset = d.value("offset", offset);
    if (d.contains("figure")) {
        figure = horde->findChild(d["figure"].get<std::string>());
        if (figure)
            anim = figure->getComponentInChildren<Animator>(true);
    }
    if (d.contains("body"))
        for (const auto& path : d["body"]) {
            GameObject* look = horde->findChild(path.get<std::string>());
            if (Renderer* r = look ? look->getComponent<Renderer>() : nullptr)
                body.emplace_back(r);
        }
}

}  // namespace tobrin
