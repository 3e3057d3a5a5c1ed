#include "level/BlockManager.h"

#include <nlohmann/json.hpp>

#include "boot/AssetBundle_Manager.h"
#include "platform/Log.h"
#include "platform/Template.h"
#include "player/PlayerController.h"

namespace tobrin {
using namespace platform;

void BlockManager::awake() {
    instance = this;
    if (!blockContainer)
        blockContainer = GameObject::create("Block Container", gameObject());
    if (!blockTemplate)
        if (AssetBundle_Manager* abm = AssetBundle_Manager::instance.get())
            blockTemplate = abm->Load_GameObject_FromBundle(blockTemplateName, "scene");
}

void BlockManager::registerType() {
    ComponentRegistry::add<BlockManager>("BlockManager");
}

void BlockManager::load(const nlohmann::json& d) {
    Component::load(d);
    zoneLength = d.value("zoneLength", zoneLength);
    blockWidth = d.value("blockWidth", blockWidth);
    initialBlocks = d.value("initialBlocks", initialBlocks);
    startX_ = d.value("startX", startX_);
    blockTemplateName = d.value("blockTemplate", blockTemplateName);
    nextX_ = startX_;
}

Routine BlockManager::StartBlocks() {
    ClearAllBlocks();
    for (int i = 0; i < initialBlocks; ++i)
        layBlock();
    co_return;
}

void BlockManager::RestartBlockGenerator() {
    ++restarts;
    ClearAllBlocks();
    for (int i = 0; i < initialBlocks; ++i)
        layBlock();
}

void BlockManager::ClearAllBlocks() {
    if (GameObject* c = blockContainer.get())
        for (size_t i = 0; i < c->childCount(); ++i)
            GameObject::destroy(c->child(i));
    nextX_ = startX_;
}

void BlockManager::layBlock() {
    if (!blockTemplate || !blockContainer) {
        Log::warning("block generator: no block template");
        return;
    }
    GameObject* b = Templates::instantiate(blockTemplate->data, {nextX_ + blockWidth / 2, 0, 0}, {},
                                           blockContainer.get());
    if (b)
        b->setName("Block_" + std::to_string(static_cast<int>(nextX_ / blockWidth)));
    nextX_ += blockWidth;
}

void BlockManager::update() {
    PlayerController* runner = PlayerController::instance.get();
    GameObject* c = blockContainer.get();
    if (!runner || !c || !blockTemplate)
        return;
    const float x = runner->transform().position().x;
    while (nextX_ < x + blockWidth * initialBlocks)
        layBlock();
    for (size_t i = 0; i < c->childCount(); ++i) {
        GameObject* b = c->child(i);
        if (!b->destroying() && b->transform().position().x + blockWidth / 2 < x - removeBehind)
            GameObject::destroy(b);
    }
}

}  // namespace tobrin
