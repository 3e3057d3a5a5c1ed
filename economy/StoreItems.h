#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace tobrin {

// The season an item belongs to; stored and compared as integers.
enum class StoreFestival : int32_t {
    None = 0,
    Halloween = 1,
    Christmas = 2,
    Summer = 3,
    SaintPatricks = 4
};

// A price. A value of 0 or less means the item is not sold in that currency; both exactly 0
// means free.
struct Cost {
    int32_t goldCoins = 0;
    int32_t gems = 0;

    void Set(const Cost& temp) {
        goldCoins = temp.goldCoins;
        gems = temp.gems;
    }
    bool Free() const { return goldCoins == 0 && gems == 0; }
};

// One catalogue entry, identified everywhere by its name (owned lists, equipped fields,
// translation keys, asset names, analytics events).
struct StoreItem {
    std::string name;
    bool available = true;  // false: withdrawn from sale, hidden unless owned
    bool published = true;  // counts toward the published totals
    StoreFestival festival = StoreFestival::None;
    Cost cost;
    // The item's look until its art exists: the colours a stand-in figure is drawn with.
    std::vector<platform::Color> colors;
};

struct StoreItem_Skin : StoreItem {};
struct StoreItem_Friend : StoreItem {};
struct StoreItem_Hat : StoreItem {
    int32_t level = 1;  // the hat level at which the hat becomes buyable
};

// Avatars are sold in pages.
struct AvatarPage {
    std::string pageName;
    std::vector<StoreItem> iconCostList;
};

// One line of what the player has just received.
struct StoreReward {
    enum class StoreRewardType : int32_t {
        Skin = 0,
        Hat = 1,
        Avatar = 2,
        Gold = 3,
        Gems = 4,
        Friend = 5
    };
    std::string code;  // item name, or the picture of a gold or gem line ("oro_3", "gema_3")
    StoreRewardType rewardType = StoreRewardType::Skin;
    int32_t moneyValue = 0;  // Gold and Gems only
};

// A reward bundle (a daily reward grants one).
struct CustomProduct {
    int32_t goldReward = 0;
    int32_t gemsReward = 0;
    std::vector<std::string> skinReward;
    std::vector<std::string> hatReward;
    std::vector<std::string> avatarReward;
    std::vector<std::string> friendReward;
};

// Where a hat sits on one particular skin.
struct SpecificSkinVariation {
    std::string skinName;
    platform::Vec3 localPosition{0, 0, 0};
    platform::Vec3 localRotation{0, 0, 0};  // Euler angles, degrees
    platform::Vec3 localScale{100, 100, 100};
    float blendShape = 0;
};

// Where a hat sits under the body's head point, and the skins that place it differently.
struct HatCoordinates {
    std::string hatName;
    platform::Vec3 localPosition{0, 0, 0};
    platform::Vec3 localRotation{0, 0, 0};
    platform::Vec3 localScale{100, 100, 100};
    float blendShape = 100;  // weight of blend shape 0 of the worn skin while this hat is worn
    std::vector<SpecificSkinVariation> specificVariations;

    // The placement on `skin`: its own variation, else the hat's general placement.
    SpecificSkinVariation GetCoordinates(const std::string& skin) const;
};

// The "Hat Info" data: every hat's placement and the skins that wear no hat.
struct HatInfo {
    std::vector<HatCoordinates> hatCoordinates;
    std::vector<std::string> blockedHatsSkins;

    bool SkinHasHatsBlocked(const std::string& target) const;
    // The placement data of `hat`, or nullptr.
    const HatCoordinates* Find(const std::string& hat) const;
};

}  // namespace tobrin
