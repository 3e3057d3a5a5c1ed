/*
 * Moves a runner to the right at a set speed over ground of random widths, with a camera and a
 * horde kept at set offsets from it. start() launches bringUp(), which waits for the "scene"
 * bundle, makes the objects, lays the first ground and then sets ready. Until that flag is set
 * update() does nothing, so a missing bundle or template leaves the scene still.
 */
#include "boot/DemoRun.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Template.h"

namespace tobrin {
using namespace platform;

namespace {
constexpr float kLayAhead = 30.0f;  // ground exists this far ahead of the runner
constexpr float kRemoveBehind = 20.0f;
}  // namespace

void DemoRun::start() {
    startRoutine(bringUp());
}

Routine DemoRun::bringUp() {
    auto request = bundles->openAsync("scene");
    // request lives in the coroutine's frame, so the reference stays good while the routine is
    // suspended.
    co_await wait::until([&request] { return request->isDone(); });
    Bundle* bundle = request->bundle.get();
    if (!bundle) {
        Log::error("demo run: the scene bundle is missing");
        co_return;
    }
    groundTemplate_ = bundle->load<TemplateAsset>("DemoGround");
    runner_ = Templates::instantiate(bundle->load<TemplateAsset>("DemoRunner"), {0, 1, 0}, {});
    camera_ = Templates::instantiate(bundle->load<TemplateAsset>("DemoCamera"), {4, 3, -10}, {});
    horde_ = Templates::instantiate(bundle->load<TemplateAsset>("DemoHorde"), {-8, 1, 0}, {});
    if (!runner_ || !camera_ || !horde_ || !groundTemplate_) {
        Log::error("demo run: a template is missing from the scene bundle");
        co_return;
    }
    layGround();
    ready = true;
}

void DemoRun::layGround() {
    const float runnerX = runner_->transform().position().x;
    while (nextGroundX_ < runnerX + kLayAhead) {
        // Ground pieces of 4 to 10 units with the odd gap, from the shared generator.
        const float width = static_cast<float>(Random::global().range(2, 6)) * 2.0f;
        const float gap = Random::global().range(0, 4) == 0 ? 2.0f : 0.0f;
        // The piece is placed by its centre: from -12 with gap 2 and width 6 it goes to -7, and
        // the next starts from -4.
        GameObject* piece = Templates::instantiate(groundTemplate_->data,
                                                   {nextGroundX_ + gap + width / 2, -0.5f, 1}, {});
        piece->transform().setLocalScale({width, 1, 1});
        ground_.push_back(piece);
        nextGroundX_ += gap + width;
        ++piecesLaid;
    }
    // Pieces were added in rising x, so the loop can stop at the first one still near; with the
    // runner at 10, centres at -10 or less go.
    while (!ground_.empty()) {
        GameObject* first = ground_.front().get();
        if (first && first->transform().position().x > runnerX - kRemoveBehind)
            break;
        if (first)
            GameObject::destroy(first);
        ground_.pop_front();
        ++piecesRemoved;
    }
}

void DemoRun::update() {
    if (!ready || !runner_)
        return;
    const float step = speed * Time::deltaTime();
    distance += step;
    runner_->transform().translate({step, 0, 0});
    const Vec3 r = runner_->transform().position();
    camera_->transform().setPosition({r.x + 4, 3, -10});
    horde_->transform().setPosition({r.x - 8, 1, 0});
    layGround();
}

}  // namespace tobrin
