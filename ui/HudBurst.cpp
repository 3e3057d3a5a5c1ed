/*
 * Simulates and paints short-lived square particles for one interface element. A call to play adds
 * a batch to a shared list, update moves, ages and removes them, and draw derives size and opacity
 * from age alone, so it changes nothing. load seeds the generator, which makes the sequence of
 * random draws repeatable for the same data.
 */
#include "ui/HudBurst.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/Template.h"
#include "platform/ui/Canvas.h"

namespace tobrin {
using namespace platform;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSpread = 0.45f;  // half the throwing cone, in turns of pi from straight up

}  // namespace

void HudBurst::play() {
    ++plays_;
    looping_ = interval > 0;
    untilNext_ = interval;
    for (int i = 0; i < count; ++i) {
        // Angles run from 0.05 to 0.95 of pi, 9 to 171 degrees, so with a positive speed sparks
        // start upward before gravity bends them.
        const float angle = kPi / 2 + random_.range(-kSpread, kSpread) * kPi;
        const float v = speed * random_.range(0.45f, 1.0f);
        Spark s;
        s.velocity = {v * std::cos(angle), v * std::sin(angle)};
        s.color = colors.empty() ? color
                                 : colors[static_cast<size_t>(
                                       random_.range(0, static_cast<int32_t>(colors.size())))];
        sparks_.push_back(s);
    }
}

void HudBurst::update() {
    const float dt = Time::unscaledDeltaTime();
    for (Spark& s : sparks_) {
        s.age += dt;
        s.velocity.y += gravity * dt;
        s.offset = s.offset + s.velocity * dt;
    }
    // Expired sparks go before a new burst is added, so a draw after this sees only ages below
    // lifetime.
    std::erase_if(sparks_, [this](const Spark& s) { return s.age >= lifetime; });
    if (looping_) {
        untilNext_ -= dt;
        if (untilNext_ <= 0)
            play();
    }
}

void HudBurst::onDisable() {
    sparks_.clear();
    looping_ = false;
}

void HudBurst::draw(const UiDrawContext& ctx) const {
    const Rect box = rect();
    const Vec2 centre{box.x + box.w / 2, box.y + box.h / 2};
    for (const Spark& s : sparks_) {
        const float left = 1 - s.age / lifetime;
        Color c = s.color;
        // Full strength for the first half of life, then a linear fade: at three quarters, left is
        // 0.25 and the factor 0.5.
        c.a *= ctx.alpha * std::clamp(left * 2, 0.0f, 1.0f);
        const float half = size * (0.5f + 0.5f * left) / 2;
        const Vec2 p = centre + s.offset;
        ctx.painter.fillRect(ctx.canvas.toScreen({p.x - half, p.y - half, half * 2, half * 2}), c);
    }
}

void HudBurst::load(const nlohmann::json& data) {
    UiGraphic::load(data);
    Fields f(data);
    f.get("count", count);
    f.get("speed", speed);
    f.get("gravity", gravity);
    f.get("lifetime", lifetime);
    // draw divides by lifetime, so loaded data must not bring it to zero.
    lifetime = std::max(0.05f, lifetime);
    f.get("size", size);
    f.get("interval", interval);
    int seed = 7;
    f.get("seed", seed);
    random_.initState(seed);
    if (const nlohmann::json& list = f.raw("colors"); list.is_array()) {
        colors.clear();
        for (const auto& c : list)
            colors.push_back(Templates::readColor(c, color));
    }
}

}  // namespace tobrin
