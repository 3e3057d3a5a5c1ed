#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UiSelectable.h"

namespace platform {

// A scroll bar: a handle of `size` (fraction of the track) at `value` (0 at the bottom or
// left, 1 at the top or right), dragged along the track.
class UiScrollbar : public UiSelectable {
public:
    PLATFORM_COMPONENT(UiScrollbar, UiSelectable)
    enum class Direction { BottomToTop, LeftToRight };

    Direction direction = Direction::BottomToTop;
    std::string handle = "Handle";

    float value() const { return value_; }
    float size() const { return size_; }
    void setValue(float v, bool notify = true);
    void setSize(float s);
    void onValueChanged(std::function<void(float)> handler) {
        handlers_.push_back(std::move(handler));
    }

    bool takesDrag() const override { return true; }
    void start() override { refresh(); }
    void pointerDown(Vec2 point) override;
    void pointerDrag(Vec2 point, Vec2 delta) override;
    void load(const nlohmann::json& data) override;

private:
    void refresh();
    float value_ = 1;
    float size_ = 0.2f;
    std::vector<std::function<void(float)>> handlers_;
};

}  // namespace platform
