/*
 * Plain value record whose field list ties each stored key to its member.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "services/RecordJson.h"

namespace tobrin {

// The daily reward record: five server-time values whose meaning belongs to the daily rewards.
class DailyRewardData : public records::StoredRecord<DailyRewardData> {
public:
    // Zeros are also what ResetRecords and ForgetAccount put back.
    int32_t day = 0;
    int32_t nextStamp = 0;
    int32_t videoMinTimeStamp = 0;
    int32_t gemsTaken = 0;
    int32_t gemsTakenTimeStampReset = 0;

    // LoadOwnDocument fills a separate record first, so a failed read leaves this one untouched.
    void Set(const DailyRewardData& data) { *this = data; }

    static constexpr auto fields() {
        using records::field;
        // Keys must stay as stored: a renamed one no longer matches saved records.
        return std::tuple{
            field("day", &DailyRewardData::day), field("nextStamp", &DailyRewardData::nextStamp),
            field("videoMinTimeStamp", &DailyRewardData::videoMinTimeStamp),
            field("gemsTaken", &DailyRewardData::gemsTaken),
            field("gemsTakenTimeStampReset", &DailyRewardData::gemsTakenTimeStampReset)};
    }
};

}  // namespace tobrin
