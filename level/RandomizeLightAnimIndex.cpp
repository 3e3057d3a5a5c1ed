#include "level/RandomizeLightAnimIndex.h"

#include "platform/base/Random.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/render/Animator.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;

void RandomizeLightAnimIndex::registerType() {
    ComponentRegistry::add<RandomizeLightAnimIndex>("RandomizeLightAnimIndex");
}

void RandomizeLightAnimIndex::Randomize() {
    DataManager* data = DataManager::instance.get();
    const bool high = data && data->localData.qualitySettings > 0;
    // Drawn at every quality: the settings file is not part of a recording, so it may change
    // what is shown but never what the shared generator hands out next.
    const int32_t drawn = Random::global().range(0, kPatterns);
    index = high ? drawn : kPatterns;
    if (Animator* a = gameObject()->getComponent<Animator>())
        a->setInteger("Index", index);
}

}  // namespace tobrin
