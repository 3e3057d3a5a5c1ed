/*
 * Creates a word from a bundle template and animates it until it removes itself. Show places the
 * instance; start then records its scale, and update derives size, height and opacity from the
 * age. The age counts unscaled time, so a word also finishes while the game is paused or slowed.
 */
#include "core/WordSprite.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextRenderer.h"

namespace tobrin {
using namespace platform;

GameObject* WordSprite::Show(const std::string& name, Vec3 at, GameObject* parent) {
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    TemplateAsset* word = abm ? abm->Load_GameObject_FromBundle(name, "game") : nullptr;
    if (!word) {
        static std::set<std::string> told;
        // insert reports true only for a new name, which limits the warning to one per word.
        if (told.insert(name).second)
            Log::warning("word sprite \"" + name + "\" is missing from the \"game\" bundle");
        return nullptr;
    }
    GameObject* g = Templates::instantiate(word, at, {0, 0, 0}, parent);
    // Position and rotation are set in world space after instantiation, so a parent's own
    // placement does not shift or tilt the word.
    if (g && !(g->transform().position() == at))
        g->transform().setPosition(at);
    if (g)
        g->transform().setEulerAngles({0, 0, 0});
    return g;
}

void WordSprite::load(const nlohmann::json& d) {
    Component::load(d);
    platform::Fields f(d);
    f.get("lifetime", lifetime);
    f.get("rise", rise);
    f.get("pop", pop);
}

void WordSprite::start() {
    // update multiplies this stored scale, not the current one; otherwise the growth would
    // compound each frame.
    baseScale_ = transform().localScale();
}

void WordSprite::update() {
    const float dt = static_cast<float>(Time::unscaledDeltaTime());
    age_ += dt;
    if (age_ >= lifetime) {
        GameObject::destroy(gameObject());
        return;
    }
    const float t = std::clamp(age_ / std::max(lifetime, 1e-3f), 0.0f, 1.0f);
    // With pop 1.4 the factor is 1.4 at t = 0, 1.2 at t = 0.075 and 1 from t = 0.15, which is 0.12
    // s into a lifetime of 0.8.
    const float grow = t < 0.15f ? pop + (1 - pop) * (t / 0.15f) : 1.0f;
    transform().setLocalScale(baseScale_ * grow);
    Vec3 p = transform().position();
    p.y += rise * dt;
    transform().setPosition(p);
    // Opaque for the first 60 percent, then linear: t = 0.8 gives 0.5.
    const float alpha = std::clamp(t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f, 0.0f, 1.0f);
    for (Renderer* r : gameObject()->getComponentsInChildren<Renderer>()) {
        r->color.a = alpha;
        // A text's outline has its own alpha and would stay visible if only the main colour faded.
        if (r->is<TextRenderer>())
            static_cast<TextRenderer*>(r)->outline.a = alpha;
    }
}

void WordSprite::registerType() {
    ComponentRegistry::add<WordSprite>("WordSprite");
}

}  // namespace tobrin
