/*
 * Draws a picture over its rectangle, taking the sprite set by code first, then the one found
 * under the authored name, then a plain shape.
 */
#include "platform/ui/UiImage.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Fields.h"
#include "platform/io/Assets.h"
#include "platform/render/DisplayList.h"
#include "platform/ui/Canvas.h"

namespace platform {

void UiImage::setSprite(const SpriteAsset* sprite) {
    sprite_ = sprite;
}

const SpriteAsset* UiImage::sprite() const {
    return sprite_.get();
}

void UiImage::draw(const UiDrawContext& ctx) const {
    const Color c = drawColor(ctx.alpha);
    if (c.a <= 0)
        return;
    const Rect r = ctx.canvas.toScreen(rect());
    const SpriteAsset* s = sprite_.get();
    if (!s && !spriteName.empty()) {
        // Looked up at the first draw that needs it and then kept; a lookup that finds nothing is
        // tried again at the next draw.
        if (!named_)
            named_ = DisplayList::resolveSprite(spriteName);
        s = named_.get();
    }
    if (s) {
        ctx.painter.drawSprite(s, r, c);
    } else if (shape == Shape::Circle) {
        // The shorter side is the diameter: 100 by 60 gives a centred disc of radius 30.
        ctx.painter.fillCircle({r.x + r.w / 2, r.y + r.h / 2}, std::min(r.w, r.h) / 2, c);
    } else {
        ctx.painter.fillRect(r, c);
    }
}

void UiImage::load(const nlohmann::json& data) {
    UiGraphic::load(data);
    Fields f(data);
    f.getEnum("shape", shape, {{"circle", Shape::Circle}, {"box", Shape::Box}});
    f.get("sprite", spriteName);
}

}  // namespace platform
