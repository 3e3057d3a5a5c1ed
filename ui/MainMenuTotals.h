#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/UiText.h"

namespace tobrin {

// The main menu's top bar: the game record's gold, gems and best distance, in four digits.
// A text is rewritten only when its value changed since it was last written; while the store
// counts a payment or a gain down on the bar, the store's count owns the gold and gem texts.
class MainMenuTotals : public platform::Component {
public:
    PLATFORM_COMPONENT(MainMenuTotals, platform::Component)

    static void registerType();

    void awake() override;  // answers "Refresh" (the run manager's SetMainMenuFadeScores)
    void onEnable() override;
    void update() override;
    // Writes the three totals from the record now (after code changed them directly).
    void Refresh();

private:
    void lookUp();
    void show(bool force);
    platform::Ref<platform::UiText> coins_, gems_, best_;
    bool lookedUp_ = false;
    int32_t shownCoins_ = 0, shownGems_ = 0, shownBest_ = 0;
    bool written_ = false;
};

}  // namespace tobrin
