/*
 * Starts from the plain stored JSON and puts the placeholder into that copy, leaving the record's
 * own lists empty.
 */
#include "services/SocialData.h"

namespace tobrin {

records::Json SocialData::toBackendJson() const {
    records::Json j = toJson();
    for (const char* key : {"friendsAdded", "friendsPending"})
        if (j[key].empty())
            j[key] = records::Json::array({kNullEntry});
    return j;
}

}  // namespace tobrin
