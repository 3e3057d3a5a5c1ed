#include "services/UserData.h"

namespace tobrin {

void UserData::Set(const UserData& temp) {
    // The lists are copied, not shared: a shared list would let a purchase on the live record
    // leak into the template of a new player.
    Stats& own = stats;
    records::forEachField<UserData>([&](const char*, auto member) {
        if constexpr (std::is_same_v<decltype(member), Stats UserData::*>)
            own.Set(temp.stats);
        else
            this->*member = temp.*member;
    });
}

}  // namespace tobrin
