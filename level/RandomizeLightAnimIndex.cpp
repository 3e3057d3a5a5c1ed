#include "level/RandomizeLightAnimIndex.h"

#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Template.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;

void RandomizeLightAnimIndex::registerType() {
    ComponentRegistry::add<RandomizeLightAnimIndex>("RandomizeLightAnimIndex");
}

void RandomizeLightAnimIndex::Randomize() {
    DataManager* data = DataManager::instance.get();
    const bool high = data && data->localData.qualitySettings > 0;
    index = high ? Random::global().range(0, kPatterns) : kPatterns;
    if (Animator* a = gameObject()->getComponent<Animator>())
        a->setInteger("Index", index);
}

}  // namespace tobrin
