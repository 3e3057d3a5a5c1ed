/*
 * Carries the post-processing choice in the local data to the engine's quality settings and to a
 * scene object. The choice is read when UpdatePP() runs, so a change takes effect at the next
 * call.
 */
#include "ui/PostProcessing_Manager.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"
#include "platform/render/QualitySettings.h"
#include "platform/ui/Ui.h"
#include "services/DataManager.h"

namespace tobrin {
using namespace platform;

void PostProcessing_Manager::registerType() {
    ComponentRegistry::add<PostProcessing_Manager>("PostProcessing_Manager");
}

void PostProcessing_Manager::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("pp", ppName);
}

void PostProcessing_Manager::awake() {
    claimInstance(instance, this, InstancePolicy::Overwrite);
    if (!pp)
        pp = Ui::findObject(gameObject(), ppName);
}

void PostProcessing_Manager::UpdatePP() {
    const DataManager* data = DataManager::instance.get();
    // Without a DataManager the effects are switched off.
    const bool on = data && data->localData.postProcessing;
    QualitySettings::setPostProcessing(on);
    // The quality setting above is applied even when no component is there to hold the object.
    if (PostProcessing_Manager* m = instance.get())
        if (GameObject* g = m->pp.get(); g && g->activeSelf() != on)
            g->setActive(on);
}

}  // namespace tobrin
