/*
 * Lays a shadow picture on the ground below a character. On waking it makes the shadow under the
 * character's own object; after each frame step Place casts a ray down, moves the shadow to the
 * hit and scales it by the height. Where nothing is presented or the template is missing, the
 * component disables itself.
 */
#include "player/Char_Shadow.h"

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Animator.h"
#include "services/DataManager.h"

namespace tobrin {

using namespace platform;

float Char_Shadow::ShadowScale(float maxDistance, float height) {
    // Also keeps zero out of the division. With maxDistance 1, a height of 2 gives 1.2 * 0.5 =
    // 0.6, while up to height 1 the clamp holds it at 1.2.
    if (!(height > 0))
        return kFullScale;  // on the ground (or below the probe's hit): full size
    return kFullScale * clamp(maxDistance / height, 0, 1);
}

void Char_Shadow::awake() {
    if (!Animator::presenting()) {
        setEnabled(false);
        return;
    }
    AssetBundle_Manager* abm = AssetBundle_Manager::instance.get();
    TemplateAsset* t = abm ? abm->Load_GameObject_FromBundle("Shadow", "scene") : nullptr;
    if (!t) {
        Log::warning("Char_Shadow: no \"Shadow\" template in the scene bundle");
        setEnabled(false);
        return;
    }
    GameObject* made = Templates::instantiate(t->data, gameObject());
    if (!made)
        return;
    made->transform().setLocalEulerAngles({0, 0, 0});
    shadow = made;
    const DataManager* data = DataManager::instance.get();
    if (data && data->localData.qualitySettings == 0)
        made->setActive(false);
}

void Char_Shadow::Place() {
    GameObject* s = shadow.get();
    if (!s || !s->activeSelf())
        return;
    const Vec3 p = transform().position();
    const RaycastHit2D hit =
        Physics2D::raycast({p.x, p.y + kRayStart}, {0, -1}, kRayLength, shadowLayers);
    // No ground below (a gap): nothing to lie on.
    if (!hit.collider) {
        // Shrunk to nothing rather than deactivated: Place skips an inactive shadow and would
        // never bring it back.
        s->transform().setLocalScale({0, 0, 1});
        return;
    }
    const float size = ShadowScale(maxDistance, p.y - hit.point.y);
    s->transform().setPosition({p.x, hit.point.y + offset, p.z + kDepth});
    s->transform().setEulerAngles({0, 0, 0});
    // The picture is the shadow seen from the side: it grows and shrinks as a whole.
    const Vec3 lossy = transform().lossyScale();
    // The shadow inherits the character's scale, so that is divided out: size 1.2 under a scale of
    // 2 becomes 0.6. A zero scale cannot be divided by and leaves the size as it is.
    s->transform().setLocalScale(
        {lossy.x != 0 ? size / lossy.x : size, lossy.y != 0 ? size / lossy.y : size, 1});
}

void Char_Shadow::lateUpdate() {
    Place();
}

void Char_Shadow::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    shadowLayers = LayerMask::fromJson(f.raw("shadowLayers"), shadowLayers);
    f.get("offset", offset);
    f.get("maxDistance", maxDistance);
}

void Char_Shadow::registerType() {
    ComponentRegistry::add<Char_Shadow>("Char_Shadow");
}

}  // namespace tobrin
