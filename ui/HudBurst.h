#pragma once
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Random.h"
#include "platform/ui/UiGraphic.h"

namespace tobrin {

// A burst of confetti drawn by the interface (the record panel's celebration): `play` throws
// `count` sparks up from the element's centre; they fall, spin out and fade in real time, so
// they also move while the game stands still. With `interval` above 0 it bursts again and again.
class HudBurst : public platform::UiGraphic {
public:
    PLATFORM_COMPONENT(HudBurst, platform::UiGraphic)

    HudBurst() { raycastTarget = false; }

    int count = 24;
    float speed = 420;     // canvas units per second, at most
    float gravity = -700;  // canvas units per second squared
    float lifetime = 1.4f;
    float size = 12;
    float interval = 0;  // seconds between bursts while shown; 0 bursts once per play
    std::vector<platform::Color> colors;

    void play();
    bool playing() const { return !sparks_.empty(); }
    int plays() const { return plays_; }

    void update() override;
    void onDisable() override;
    void draw(const platform::UiDrawContext& context) const override;
    void load(const nlohmann::json& data) override;

private:
    struct Spark {
        platform::Vec2 offset;
        platform::Vec2 velocity;
        float age = 0;
        platform::Color color;
    };
    std::vector<Spark> sparks_;
    platform::Random random_{7};
    float untilNext_ = 0;
    bool looping_ = false;
    int plays_ = 0;
};

}  // namespace tobrin
