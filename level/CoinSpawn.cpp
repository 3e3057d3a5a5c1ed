#include "level/CoinSpawn.h"

#include "level/BlockManager.h"
#include "platform/GameObject.h"
#include "platform/Template.h"

namespace tobrin {
using namespace platform;

void CoinSpawn::registerType() {
    ComponentRegistry::add<CoinSpawn>("CoinSpawn");
}

void CoinSpawn::load(const nlohmann::json& d) {
    Component::load(d);
    coins = d.value("coins", coins);
    spacing = d.value("spacing", spacing);
}

bool CoinSpawn::Spawn(float x) {
    const Vec3 p = transform().position();
    if (p.x <= x)
        return false;
    ++spawns;
    BlockManager* blocks = BlockManager::instance.get();
    if (!blocks)
        return true;
    const auto figure = blocks->standInFigures.find("Coin");
    if (figure == blocks->standInFigures.end())
        return true;
    for (int i = 0; i < coins; ++i)
        Templates::instantiate(figure->second, {p.x + static_cast<float>(i) * spacing, p.y, p.z},
                               {0, 0, 0}, gameObject());
    return true;
}

}  // namespace tobrin
