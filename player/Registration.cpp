/*
 * Makes the player component types known to the registry by name and tells the rig code where to
 * find pose texts. The text lookup is only installed here; its body runs later, at each request
 * for a name.
 */
#include "player/Registration.h"

#include "boot/AssetBundle_Manager.h"
#include "platform/core/Template.h"
#include "platform/io/Assets.h"
#include "platform/io/Bundle.h"
#include "platform/render/Rig.h"
#include "player/Billboard.h"
#include "player/Body.h"
#include "player/BodyEffects.h"
#include "player/Char_Shadow.h"
#include "player/InputFrame_Manager.h"
#include "player/ParticleCall.h"
#include "player/ParticlesArms.h"
#include "player/PlayerController.h"
#include "player/PositionTranslate.h"
#include "player/TobrinFollower.h"

namespace tobrin {

void RegisterPlayerTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    PlayerController::registerType();
    platform::ComponentRegistry::add<InputFrame_Manager>("InputFrame_Manager");
    TobrinFollower::registerType();
    Body::registerType();
    BodyEffects::registerType();
    ParticleCall::registerType();
    Char_Shadow::registerType();
    ParticlesArms::registerType();
    Billboard::registerType();
    PositionTranslate::registerType();
    // The characters' pose files are text assets of whichever loaded bundle holds them.
    platform::Rig::setTextSource([](std::string_view name) -> const std::string* {
        // Fetched at each lookup, not captured, so the search covers the bundles loaded at that
        // moment.
        AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
        if (!abm || !abm->store)
            return nullptr;
        // The first bundle in the store's order that has the name wins. The result points into the
        // asset itself, so it is valid only while that asset lives.
        for (platform::Bundle* b : abm->store->loaded())
            if (const platform::TextAsset* t = b->load<platform::TextAsset>(name))
                return &t->text;
        return nullptr;
    });
}

}  // namespace tobrin
