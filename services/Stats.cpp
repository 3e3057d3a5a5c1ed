/*
 * Copies and sums counter records; the sum walks the field list, so only listed counters are
 * added.
 */
#include "services/Stats.h"

namespace tobrin {

void Stats::Set(const Stats& temp) {
    *this = temp;
}

void Stats::Add(const Stats& temp) {
    records::forEachField<Stats>([&](const char*, auto member) { this->*member += temp.*member; });
}

}  // namespace tobrin
