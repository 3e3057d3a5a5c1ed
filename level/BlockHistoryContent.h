#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/UiImage.h"
#include "platform/UiText.h"

namespace tobrin {

// One line of the block history panel: a block's name, with a mark that turns red once the
// block is gone.
class BlockHistoryContent : public platform::Component {
public:
    PLATFORM_COMPONENT(BlockHistoryContent, platform::Component)

    platform::Ref<platform::UiImage> image;
    platform::Ref<platform::UiText> text;
    platform::Ref<platform::GameObject> block;

    void awake() override;
    void update() override;
    void SetLine(const std::string& line, platform::Color color);
    static void registerType();
};

}  // namespace tobrin
