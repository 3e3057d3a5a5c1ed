#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "services/Stats.h"

namespace tobrin {

// The profile's statistics: twenty texts under its object, named "stats_GamesPlayed" ...
// "stats_VideoAdsSeen", each showing one counter of a statistics record.
class StatsText : public platform::Component {
public:
    PLATFORM_COMPONENT(StatsText, platform::Component)

    void SetTexts(const Stats& stats);
    // The distance as the statistics show it: the shortest decimal form that reads back as
    // the same float ("1234.5", "0").
    static std::string FloatText(float value);
    static void registerType();
};

}  // namespace tobrin
