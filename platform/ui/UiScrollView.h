#pragma once
#include <string>

#include "platform/core/Object.h"
#include "platform/ui/UiSelectable.h"

namespace platform {

class UiRect;
class UiScrollbar;

// A view onto content that may be longer than the view: dragging or the wheel moves the
// content (a child, by name, anchored at the top-left), always kept within its edges. Clips
// its children to its rectangle and keeps linked scroll bars in step.
class UiScrollView : public UiSelectable {
public:
    PLATFORM_COMPONENT(UiScrollView, UiSelectable)

    UiScrollView() { pressedColor = normalColor; }

    std::string content = "Content";
    std::string verticalScrollbar;  // object names, searched under the scroll view's canvas
    std::string horizontalScrollbar;
    bool vertical = true;
    bool horizontal = false;
    float scrollSensitivity = 40.0f;  // canvas units per wheel step

    UiRect* contentRect() const;
    // How far the content can move (canvas units): 0 when it fits in the view.
    Vec2 scrollRange() const;
    // 1 at the top (or left edge) of the content, 0 at the bottom (or right edge).
    float verticalNormalizedPosition() const;
    float horizontalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float v);
    void setHorizontalNormalizedPosition(float v);
    // Moves the content by a drag movement and clamps it.
    void moveContent(Vec2 delta);
    // Brings the content back within its edges and updates the scroll bars.
    void clampContent();

    bool takesDrag() const override { return true; }
    void start() override;
    void lateUpdate() override { clampContent(); }
    void pointerDrag(Vec2 point, Vec2 delta) override;
    void scroll(Vec2 steps) override;
    void load(const nlohmann::json& data) override;

private:
    UiScrollbar* findBar(const std::string& name) const;
    bool syncing_ = false;
};

}  // namespace platform
