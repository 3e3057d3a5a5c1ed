/*
 * Holds the device's settings and sign-in details as plain members and gives them a JSON form. The
 * base class walks fields() in both directions: toJson writes each listed member, and fromJson
 * overwrites just those whose key is present and well typed. On a fresh object the initializers
 * below therefore serve as the defaults for keys missing from the JSON.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "services/RecordJson.h"

namespace tobrin {

// This device's settings and the stored credentials of the last e-mail sign-in.
class LocalData : public records::StoredRecord<LocalData> {
public:
    std::string userEmail;
    std::string userPassword;
    // Reading takes only JSON true or false; a stored 1 or "true" leaves the switch as it was.
    bool musicOn = true;
    bool sfxOn = true;
    bool voicesOn = true;
    std::string language;
    int32_t qualitySettings = 0;
    bool playTutorial = false;
    bool postProcessing = false;
    int32_t controlsType = 0;
    int32_t controlsSide = 0;
    // The keyboard's jump and dash keys by key name ("Space", "N"); empty: the device's own.
    std::string jumpKey;
    std::string dashKey;

    void Set(const LocalData& newData) { *this = newData; }

    static constexpr auto fields() {
        using records::field;
        // A member left out here is neither saved nor loaded, and changing a key text orphans the
        // value saved under the old one.
        return std::tuple{field("userEmail", &LocalData::userEmail),
                          field("userPassword", &LocalData::userPassword),
                          field("musicOn", &LocalData::musicOn),
                          field("sfxOn", &LocalData::sfxOn),
                          field("voicesOn", &LocalData::voicesOn),
                          field("language", &LocalData::language),
                          field("qualitySettings", &LocalData::qualitySettings),
                          field("playTutorial", &LocalData::playTutorial),
                          field("postProcessing", &LocalData::postProcessing),
                          field("controlsType", &LocalData::controlsType),
                          field("controlsSide", &LocalData::controlsSide),
                          field("jumpKey", &LocalData::jumpKey),
                          field("dashKey", &LocalData::dashKey)};
    }
};

}  // namespace tobrin
