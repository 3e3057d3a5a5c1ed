#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UiSelectable.h"

namespace platform {

class UiRect;

// A horizontal slider from `minValue` at the left to `maxValue` at the right: a touch sets the
// value under it and dragging follows; its fill and handle children (by name) show the value.
class UiSlider : public UiSelectable {
public:
    PLATFORM_COMPONENT(UiSlider, UiSelectable)

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    std::string fill = "Fill";
    std::string handle = "Handle";

    float value() const { return value_; }
    float normalizedValue() const;
    void setValue(float v, bool notify = true);
    void onValueChanged(std::function<void(float)> handler) {
        handlers_.push_back(std::move(handler));
    }

    bool takesDrag() const override { return true; }
    void start() override { refresh(); }
    void pointerDown(Vec2 point) override;
    void pointerDrag(Vec2 point, Vec2 delta) override;
    void load(const nlohmann::json& data) override;

private:
    void setFromPoint(Vec2 point);
    void refresh();
    float value_ = 0;
    std::vector<std::function<void(float)>> handlers_;
};

}  // namespace platform
