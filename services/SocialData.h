#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "services/RecordJson.h"

namespace tobrin {

// The social record: accepted and pending friends (user ids) and the last time seen online.
class SocialData : public records::StoredRecord<SocialData> {
public:
    // Stands in an otherwise empty list on the backend; readers skip it.
    static constexpr const char* kNullEntry = "Null";

    std::vector<std::string> friendsAdded;
    std::vector<std::string> friendsPending;
    int32_t lastOnlineTimeStamp = 0;

    void Set(const SocialData& temp) { *this = temp; }
    // The form saved to the backend: each empty list holds the single entry "Null".
    records::Json toBackendJson() const;

    static constexpr auto fields() {
        using records::field;
        return std::tuple{field("friendsAdded", &SocialData::friendsAdded),
                          field("friendsPending", &SocialData::friendsPending),
                          field("lastOnlineTimeStamp", &SocialData::lastOnlineTimeStamp)};
    }
};

}  // namespace tobrin
