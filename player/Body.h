#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "economy/StoreItems.h"
#include "platform/base/Random.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/render/Animator.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"

namespace tobrin {

// One skin of a body. Skins are sprite sets on the body's parts (docs/art.md); a skin may
// also have a renderer of its own (`skinRend`, with its direct children's renderers) and
// things only it wears (`extraRends`: a cape, a backpack).
struct BodySkin {
    std::string skinName;  // the skin's store code
    platform::Ref<platform::Renderer> skinRend;
    std::vector<platform::Ref<platform::Renderer>> extraRends;
    std::vector<int32_t> poses;  // pose numbers of the store's pose animation
    float mainBlendShape = 0;    // the face's blend shape 0 when no hat is worn
};

// A character model that wears skins and hats: shows the chosen skin's pictures on its parts
// and puts the chosen hat on its head, placed as "Hat Info" says for that hat and skin.
// Template fields: "head" and "hair" (paths from the body's object), "parts" (the paths of
// the skinnable parts), "baseSkin", and "skinList" entries with "skinName", "skinRend" and
// "extraRends" (paths), "poses" and "mainBlendShape".
class Body : public platform::Component {
public:
    PLATFORM_COMPONENT(Body, platform::Component)

    std::vector<BodySkin> skinList;
    platform::Ref<platform::GameObject> head;  // where hats go; none: no hat, no blend shape
    HatInfo hatInfo;
    platform::Ref<platform::GameObject> hatObj;
    platform::Ref<platform::Animator> anim;
    std::string activeSkin, activeHat;
    std::string baseSkin = "Tobrin";  // draws a part a skin does not redraw
    // The skinnable parts and the sprite each shows in the base skin, as authored.
    struct Part {
        platform::Ref<platform::SpriteRenderer> rend;
        std::string name;  // the last element of its path
        std::string authored;
    };
    std::vector<Part> parts;
    // The part pressed flat by blend shape 0 (the hair under a hat); may be none.
    platform::Ref<platform::SpriteRenderer> hair;

    // Wears `skin` and `hat` (routine: a hat's template may still be on its way).
    platform::Routine SetIndex(std::string skin, std::string hat);
    void CallSetIndex(const std::string& skin, const std::string& hat) {
        startRoutine(SetIndex(skin, hat));
    }
    // Starts one of the worn skin's poses of the store's pose animation.
    void PlayPose(bool returnToIdle);
    platform::Renderer* GetRendByCode(const std::string& code) const;
    // The worn skin's own renderer, else its head (the first part without a head).
    platform::Renderer* GetActiveSkin() const;
    platform::GameObject* GetHat() const { return hatObj.get(); }
    // Every renderer the worn skin shows: the parts, its own and its extras (the blink).
    std::vector<platform::Renderer*> GetActiveRenderers() const;
    static void ArrayRendState(const std::vector<platform::Ref<platform::Renderer>>& renderers,
                               bool state);
    // Blend shape 0 of the face (0 to 100): the hair pressed flat under a hat.
    void SetBlendShape(float weight);
    float blendShape() const { return blendShape_; }

    // The "Hat Info" placements from the store, else from the scene's authored text.
    static HatInfo LoadHatInfo();
    static HatInfo ReadHatInfo(const nlohmann::json& info);

    void awake() override;
    void load(const nlohmann::json& data) override;
    static void registerType();

    static constexpr int kHatWaitFrames = 600;  // a bundle still opening; then no hat
    static constexpr size_t kMaxHats = 4096;

private:
    void dressParts(const std::string& skin);
    // Finds the parts, the head and the skins' renderers by their paths.
    void bind();
    bool bound_ = false;
    nlohmann::json pending_;
    uint64_t calls_ = 0;  // SetIndex calls begun: a waiting one gives way to a later one
    platform::Random poseRandom_;
    platform::Vec2 hairSize_{}, hairOffset_{};
    float blendShape_ = 0;
};

}  // namespace tobrin
