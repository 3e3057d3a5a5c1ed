/*
 * Chooses which obstacle variant of a block stands in the runner's way. The JSON kept by load is
 * resolved in awake into the child obstacles and the two tutorial variants, and Randomize then
 * shows or hides them through Activate and Deactivate. In normal play and in the tutorial's Run
 * phase the choice is drawn from the "Obstacles" stream; the other phases draw nothing and go by
 * the phase. A variant at or left of the given x keeps its state.
 */
#include "level/RandomizeObstacle.h"

#include <cmath>

#include "level/Block.h"
#include "level/BlockManager.h"
#include "level/SeedManager.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

namespace {

using Phase = TutorialManager::TutorialPhase;

bool tutorialPhase(Phase& phase) {
    // On false `phase` is left untouched, so callers test the result before they look at it.
    if (!TutorialManager::Playing())
        return false;
    phase = TutorialManager::instance->tutorialPhase;
    return true;
}

void collectObstacles(GameObject* g, std::vector<Obstacle*>& out) {
    // Depth first, without testing `g` itself; inactive obstacles are collected too, and the
    // caller filters them.
    for (size_t i = 0; i < g->childCount(); ++i) {
        GameObject* c = g->child(i);
        if (Obstacle* o = c->getComponent<Obstacle>())
            out.push_back(o);
        collectObstacles(c, out);
    }
}

}  // namespace

void RandomizeObstacle::registerType() {
    ComponentRegistry::add<RandomizeObstacle>("RandomizeObstacle");
}

void RandomizeObstacle::load(const nlohmann::json& d) {
    Component::load(d);
    Fields f(d);
    f.get("activateOne", activateOne);
    // The variants are found in awake, once the whole tree exists.
    f.markRead("tutorialObstacle");
    f.markRead("longJump");
    pending_ = d;
}

void RandomizeObstacle::awake() {
    obstacle.clear();
    for (size_t i = 0; i < gameObject()->childCount(); ++i)
        if (Obstacle* o = gameObject()->child(i)->getComponent<Obstacle>())
            obstacle.emplace_back(o);
    // Awake uses up the JSON: a second call would find no keys and set both tutorial variants to
    // null.
    const nlohmann::json d = std::move(pending_);
    pending_ = nullptr;
    auto variant = [&](const char* key) -> Obstacle* {
        if (!d.is_object() || !d.contains(key))
            return nullptr;
        GameObject* g = Templates::findReference(d, key, gameObject(), "RandomizeObstacle");
        return g ? g->getComponent<Obstacle>() : nullptr;
    };
    tutorialObstacle = variant("tutorialObstacle");
    longJump = variant("longJump");
}

void RandomizeObstacle::Randomize(float x) {
    Phase phase{};
    if (tutorialPhase(phase) && phase != Phase::Run) {
        // Hiding comes first, because the phase's own variant may also be in this list and would
        // otherwise be switched off again.
        for (auto& o : obstacle)
            Deactivate(o.get(), x);
        if (phase == Phase::LongJump)
            Activate(longJump.get(), x);
        else if (phase == Phase::ShortJump)
            Activate(tutorialObstacle.get(), x);
        return;
    }
    SeedManager* seeds = SeedManager::instance.get();
    // An empty group still takes one value from the stream; the answer is then 0 and the loop
    // below does nothing.
    const auto a = seeds ? seeds->GetRandom(0, static_cast<int32_t>(obstacle.size()), "Obstacles")
                         : std::nullopt;
    if (!a)
        return;
    for (size_t i = 0; i < obstacle.size(); ++i) {
        // With activateOne off the value is still drawn, but every variant is hidden.
        if (static_cast<int32_t>(i) == *a && activateOne)
            Activate(obstacle[i].get(), x);
        else
            Deactivate(obstacle[i].get(), x);
    }
}

void RandomizeObstacle::Activate(Obstacle* temp, float x) {
    if (!temp)
        return;
    const float tx = temp->transform().position().x;
    if (x < tx) {
        // Set on any variant shown here, also on one drawn from the stream outside the tutorial.
        temp->tutorialObstacle = true;
        for (const Ref<Renderer>& r : temp->renderers)
            if (r)
                r->gameObject()->setActive(true);
        temp->gameObject()->setActive(true);
    }
    Phase phase{};
    // The long-jump variant is exempt from the spacing check during its own phase.
    if (!tutorialPhase(phase) || phase == Phase::Run ||
        (phase == Phase::LongJump && temp == longJump.get()))
        return;
    // A tutorial obstacle never stands close to another block's obstacle.
    const Block* own = temp->gameObject()->getComponentInParent<Block>();
    std::vector<Obstacle*> all;
    if (BlockManager* blocks = BlockManager::instance.get())
        if (GameObject* container = blocks->blockContainer.get())
            collectObstacles(container, all);
    for (Obstacle* o : all) {
        if (o == temp || !o->gameObject()->activeInHierarchy() ||
            o->gameObject()->getComponentInParent<Block>() == own)
            continue;
        const float d = std::abs(o->transform().position().x - tx);
        // With this obstacle at x 20, one at 24 (distance 4) hides it, while 20.5 and 26 do not:
        // both bounds are exclusive.
        if (d > 1 && d < kTutorialMarginX) {
            Deactivate(temp, 0);
            return;
        }
    }
}

void RandomizeObstacle::Deactivate(Obstacle* temp, float x) {
    if (!temp || !(x < temp->transform().position().x))
        return;
    temp->tutorialObstacle = false;
    for (const Ref<Renderer>& r : temp->renderers)
        if (r)
            r->gameObject()->setActive(false);
    temp->gameObject()->setActive(false);
}

}  // namespace tobrin
