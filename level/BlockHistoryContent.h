#pragma once
#include <string>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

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
