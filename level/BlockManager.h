#pragma once
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace tobrin {

// The block generator. For now it lays plain ground blocks of one template ahead of the
// runner under `blockContainer` and removes those far behind; seeds, zones and block
// contents arrive with the level generator.
class BlockManager : public platform::Component {
public:
    PLATFORM_COMPONENT(BlockManager, platform::Component)

    static inline platform::Ref<BlockManager> instance;
    static void registerType();

    platform::Ref<platform::GameObject> blockContainer;
    std::vector<std::string> blockLevels{"city"};  // zone of each level, by name
    float zoneLength = 1000;
    float endZoneDistance = 0;
    float blockWidth = 20;
    int initialBlocks = 4;
    float removeBehind = 40;  // blocks whose right edge is this far behind the runner go
    platform::Ref<platform::TemplateAsset> blockTemplate;
    std::string blockTemplateName = "StandInBlock";  // in the "scene" bundle
    int restarts = 0;

    void awake() override;
    void load(const nlohmann::json& data) override;
    void update() override;

    // Lays the start block and the first blocks.
    platform::Routine StartBlocks();
    void RestartBlockGenerator();
    void ChangeZone() {}
    void ClearAllBlocks();

private:
    void layBlock();
    float nextX_ = 0;
    float startX_ = -20;
};

}  // namespace tobrin
