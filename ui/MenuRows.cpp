/*
 * Matches the number of row objects in a list to a wanted count, keeping the existing ones in
 * child order. The result can be shorter than the count when the template is missing or cannot be
 * instantiated, and it is empty without a content object.
 */
#include "ui/MenuRows.h"

#include "boot/AssetBundle_Manager.h"
#include "platform/base/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"

namespace tobrin {
using namespace platform;

std::vector<GameObject*> SyncRowObjects(GameObject* content, size_t count,
                                        const std::string& rowTemplate,
                                        const std::function<bool(GameObject*)>& isRow) {
    std::vector<GameObject*> rows;
    if (!content)
        return rows;
    for (size_t i = 0; i < content->childCount(); ++i)
        if (GameObject* c = content->child(i); c && isRow(c))
            rows.push_back(c);
    AssetBundle_Manager* bundles = AssetBundle_Manager::instance.get();
    TemplateAsset* asset = rows.size() < count && bundles
                               ? bundles->Load_GameObject_FromBundle(rowTemplate, "menu")
                               : nullptr;
    if (rows.size() < count && !asset)
        Log::warning("HUD_Manager: no \"" + rowTemplate + "\" template in bundle \"menu\"");
    // New rows are not put to isRow, so it must accept the template's objects, or the next call
    // would add them again.
    while (asset && rows.size() < count) {
        GameObject* row = Templates::instantiate(asset, Vec3{}, Vec3{}, content);
        if (!row)
            break;
        rows.push_back(row);
    }
    while (rows.size() > count) {
        GameObject* extra = rows.back();
        rows.pop_back();
        extra->setActive(false);
        // Detaching at once keeps a second call in the same frame from counting this row again.
        extra->setParent(nullptr, false);
        GameObject::destroy(extra);
    }
    return rows;
}

}  // namespace tobrin
