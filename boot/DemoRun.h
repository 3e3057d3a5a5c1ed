#pragma once
#include <deque>
#include <string>

#include "platform/Bundle.h"
#include "platform/Component.h"
#include "platform/GameObject.h"

namespace tobrin {

// Stand-in for the run until the run lifecycle exists: opens the "scene" bundle, places the
// runner, a camera and a horde, and lays ground pieces ahead of the runner as he moves right.
class DemoRun : public platform::Component {
public:
    PLATFORM_COMPONENT(DemoRun, platform::Component)

    platform::BundleStore* bundles = nullptr;
    float speed = 8.0f;

    bool ready = false;
    float distance = 0;
    int piecesLaid = 0;
    int piecesRemoved = 0;

    void start() override;
    void update() override;

private:
    platform::Routine bringUp();
    void layGround();

    platform::TemplateAsset* groundTemplate_ = nullptr;
    platform::Ref<platform::GameObject> runner_;
    platform::Ref<platform::GameObject> camera_;
    platform::Ref<platform::GameObject> horde_;
    std::deque<platform::Ref<platform::GameObject>> ground_;
    float nextGroundX_ = -12;
};

}  // namespace tobrin
