#include "level/RandomizeObstacle.h"

#include "level/SeedManager.h"
#include "platform/GameObject.h"
#include "platform/Template.h"
#include "tools/TutorialManager.h"

namespace tobrin {
using namespace platform;

void RandomizeObstacle::registerType() {
    ComponentRegistry::add<RandomizeObstacle>("RandomizeObstacle");
}

void RandomizeObstacle::load(const nlohmann::json& d) {
    Component::load(d);
    activateOne = d.value("activateOne", activateOne);
}

void RandomizeObstacle::awake() {
    obstacle.clear();
    for (size_t i = 0; i < gameObject()->childCount(); ++i)
        if (Obstacle* o = gameObject()->child(i)->getComponent<Obstacle>())
            obstacle.emplace_back(o);
}

void RandomizeObstacle::Randomize(float x) {
    if (TutorialManager::Playing()) {
        for (auto& o : obstacle)
            Deactivate(o.get(), x);
        return;
    }
    SeedManager* seeds = SeedManager::instance.get();
    const auto a = seeds ? seeds->GetRandom(0, static_cast<int32_t>(obstacle.size()), "Obstacles")
                         : std::nullopt;
    if (!a)
        return;
    for (size_t i = 0; i < obstacle.size(); ++i) {
        if (static_cast<int32_t>(i) == *a && activateOne)
            Activate(obstacle[i].get(), x);
        else
            Deactivate(obstacle[i].get(), x);
    }
}

void RandomizeObstacle::Activate(Obstacle* temp, float x) {
    if (temp && x < temp->transform().position().x)
        temp->gameObject()->setActive(true);
}

void RandomizeObstacle::Deactivate(Obstacle* temp, float x) {
    if (temp && x < temp->transform().position().x)
        temp->gameObject()->setActive(false);
}

}  // namespace tobrin
