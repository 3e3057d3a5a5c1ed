/*
 * Keeps the counters as plain numbers that start at zero, so a fresh object is a neutral start for
 * adding runs up. The field list drives both the JSON form, through the base class, and Add, which
 * sums member by member. The game record nests one of these objects and saves it as a JSON object
 * of its own.
 */
#pragma once
#include <cstdint>

#include "services/RecordJson.h"

namespace tobrin {

// Twenty counters of one run, or of a lifetime when runs are added up.
class Stats : public records::StoredRecord<Stats> {
public:
    // Whole-number counters read 3 and 3.0 alike; 3.5 or a value outside 32 bits leaves the
    // counter as it was.
    int32_t gamesPlayed = 0;
    int32_t timesJumped = 0;
    int32_t timesDashed = 0;
    // Add keeps fractions here: a run of 4.5 added to 10 gives 14.5.
    float totalDistance = 0;
    float totalPlayTime = 0;
    int32_t coinsPicked = 0;
    int32_t gemsPicked = 0;
    int32_t powerUpPicks = 0;
    int32_t buffsPicked = 0;
    int32_t dashKills = 0;
    int32_t bounceKills = 0;
    int32_t contactKills = 0;
    int32_t tRexKills = 0;
    int32_t samuraiDogKills = 0;
    int32_t rocketDogKills = 0;
    int32_t dancingCoffinKills = 0;
    int32_t hordeDeaths = 0;
    int32_t fallDeaths = 0;
    int32_t minesExploded = 0;
    int32_t videoAdsSeen = 0;

    // Replaces all the counters, where Add accumulates; using it for a finished run would discard
    // the earlier totals.
    void Set(const Stats& temp);
    // Adds every counter of `temp` to this record's (floats as floats).
    void Add(const Stats& temp);

    static constexpr auto fields() {
        using records::field;
        // A new counter must be listed here too: otherwise Set would still copy it, but Add would
        // skip it and the JSON would lack it.
        return std::tuple{field("gamesPlayed", &Stats::gamesPlayed),
                          field("timesJumped", &Stats::timesJumped),
                          field("timesDashed", &Stats::timesDashed),
                          field("totalDistance", &Stats::totalDistance),
                          field("totalPlayTime", &Stats::totalPlayTime),
                          field("coinsPicked", &Stats::coinsPicked),
                          field("gemsPicked", &Stats::gemsPicked),
                          field("powerUpPicks", &Stats::powerUpPicks),
                          field("buffsPicked", &Stats::buffsPicked),
                          field("dashKills", &Stats::dashKills),
                          field("bounceKills", &Stats::bounceKills),
                          field("contactKills", &Stats::contactKills),
                          field("tRexKills", &Stats::tRexKills),
                          field("samuraiDogKills", &Stats::samuraiDogKills),
                          field("rocketDogKills", &Stats::rocketDogKills),
                          field("dancingCoffinKills", &Stats::dancingCoffinKills),
                          field("hordeDeaths", &Stats::hordeDeaths),
                          field("fallDeaths", &Stats::fallDeaths),
                          field("minesExploded", &Stats::minesExploded),
                          field("videoAdsSeen", &Stats::videoAdsSeen)};
    }
};

}  // namespace tobrin
