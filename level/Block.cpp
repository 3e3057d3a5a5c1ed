#include "level/Block.h"

#include "platform/Template.h"

namespace tobrin {

void Block::registerType() {
    platform::ComponentRegistry::add<Block>("Block");
}

}  // namespace tobrin
