#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace tobrin {

// Daily rewards. For now only the gem allowance: at most five gems picked up per period of
// `dailyGemDropTimeStampMargin` seconds of server time; the daily gifts and videos come later.
// Without a known server time no period renews.
class DailyRewardManager : public platform::Component {
public:
    PLATFORM_COMPONENT(DailyRewardManager, platform::Component)

    static inline platform::Ref<DailyRewardManager> instance;

    int32_t dailyGemDropTimeStampMargin = 86400;  // seconds of one gem-allowance period

    static constexpr int32_t kGemsPerPeriod = 5;

    void awake() override;
    // A gem was picked up in a run.
    void CallTakeGem();
    platform::Routine TakenGem();
    // Before blocks place gems: a period that has run out starts again with no gems taken.
    // `now` is the server time in whole seconds. Returns whether the record changed.
    bool RenewGemAllowance(int32_t now);

    static void registerType();
};

}  // namespace tobrin
