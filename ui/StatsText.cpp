#include "ui/StatsText.h"

#include <charconv>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiText.h"
#include "ui/HUD_Manager.h"

namespace tobrin {
using namespace platform;

void StatsText::registerType() {
    ComponentRegistry::add<StatsText>("StatsText");
}

std::string StatsText::FloatText(float value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

void StatsText::SetTexts(const Stats& s) {
    const std::pair<const char*, std::string> texts[] = {
        {"stats_GamesPlayed", std::to_string(s.gamesPlayed)},
        {"stats_TimesJumped", std::to_string(s.timesJumped)},
        {"stats_TimesDashed", std::to_string(s.timesDashed)},
        {"stats_TotalDistance", FloatText(s.totalDistance)},
        {"stats_TotalPlayedTime", HUD_Manager::ConvertToTime(s.totalPlayTime)},
        {"stats_CoinsPicked", std::to_string(s.coinsPicked)},
        {"stats_GemsPicked", std::to_string(s.gemsPicked)},
        {"stats_PowerUpsPicked", std::to_string(s.powerUpPicks)},
        {"stats_BuffsPicked", std::to_string(s.buffsPicked)},
        {"stats_DashKills", std::to_string(s.dashKills)},
        {"stats_BounceKills", std::to_string(s.bounceKills)},
        {"stats_ContactKills", std::to_string(s.contactKills)},
        {"stats_TRexKills", std::to_string(s.tRexKills)},
        {"stats_SamuraiDogKills", std::to_string(s.samuraiDogKills)},
        {"stats_RocketDogKills", std::to_string(s.rocketDogKills)},
        {"stats_DancingCoffinKills", std::to_string(s.dancingCoffinKills)},
        {"stats_HordeDeaths", std::to_string(s.hordeDeaths)},
        {"stats_FallDeaths", std::to_string(s.fallDeaths)},
        {"stats_MinesExploded", std::to_string(s.minesExploded)},
        {"stats_VideoAdsSeen", std::to_string(s.videoAdsSeen)},
    };
    for (const auto& [name, text] : texts)
        if (UiText* t = Ui::find<UiText>(gameObject(), name))
            t->text = text;
}

}  // namespace tobrin
