#pragma once
#include "platform/core/Object.h"
#include "platform/ui/UiGraphic.h"

namespace platform {

class SpriteAsset;

// A picture: a sprite from a bundle stretched over its rectangle, or a flat box or disc in
// its colour when it has none.
class UiImage : public UiGraphic {
public:
    PLATFORM_COMPONENT(UiImage, UiGraphic)
    enum class Shape { Box, Circle };

    Shape shape = Shape::Box;
    std::string spriteName;  // authored name; the game sets the asset it loads under it

    void setSprite(const SpriteAsset* sprite);
    const SpriteAsset* sprite() const;

    void draw(const UiDrawContext& context) const override;
    void load(const nlohmann::json& data) override;

private:
    Ref<const SpriteAsset> sprite_;
    // The picture of `spriteName` found in the loaded bundles, when code set none.
    mutable Ref<const SpriteAsset> named_;
};

}  // namespace platform
