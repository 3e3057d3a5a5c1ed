/*
 * Runs the three-way record merge on small JSON texts and checks the result. One table covers
 * single fields, lists, arrays merged by position and nested objects; a second test checks the
 * order of the keys. Each row gives a common base, our version, their version and the expected
 * merge, so a change counts only where a side differs from the base.
 */
#include <gtest/gtest.h>

#include "services/RecordMerge.h"

using tobrin::records::Json;
using tobrin::records::Merge;

namespace {

// All four texts are parsed before use. A base of "null" stands for two versions with no common
// ancestor.
struct Case {
    const char* name;
    const char* base;
    const char* ours;
    const char* theirs;
    const char* merged;
};

}  // namespace

TEST(RecordMerge, BothSidesChangesAreKept) {
    // Lists start from their order and our additions go at the end: with base [Null], ours
    // [Null,A] and theirs [Null,B] the result is [Null,B,A]. An entry removed by one side stays
    // removed, and one added by both appears once.
    const Case cases[] = {
        {"nobody changed", R"({"a":1})", R"({"a":1})", R"({"a":1})", R"({"a":1})"},
        {"only ours", R"({"a":1,"b":2})", R"({"a":5,"b":2})", R"({"a":1,"b":2})",
         R"({"a":5,"b":2})"},
        {"only theirs", R"({"a":1,"b":2})", R"({"a":1,"b":2})", R"({"a":1,"b":7})",
         R"({"a":1,"b":7})"},
        {"different fields", R"({"a":1,"b":2})", R"({"a":5,"b":2})", R"({"a":1,"b":7})",
         R"({"a":5,"b":7})"},
        {"one field both ways: ours wins", R"({"a":1})", R"({"a":5})", R"({"a":7})", R"({"a":5})"},
        {"additions on both sides", R"({"l":["Null"]})", R"({"l":["Null","A"]})",
         R"({"l":["Null","B"]})", R"({"l":["Null","B","A"]})"},
        {"our removal and their addition", R"({"l":["A","B"]})", R"({"l":["A"]})",
         R"({"l":["A","B","C"]})", R"({"l":["A","C"]})"},
        {"their removal and our addition", R"({"l":["A","B"]})", R"({"l":["A","B","D"]})",
         R"({"l":["B"]})", R"({"l":["B","D"]})"},
        {"the same addition twice", R"({"l":[]})", R"({"l":["A"]})", R"({"l":["A"]})",
         R"({"l":["A"]})"},
        {"the same addition with others", R"({"l":[]})", R"({"l":["A","B"]})", R"({"l":["C","A"]})",
         R"({"l":["C","A","B"]})"},
        {"progress by index", R"({"p":[1,1,1]})", R"({"p":[2,1,1]})", R"({"p":[1,1,3,0]})",
         R"({"p":[2,1,3,0]})"},
        {"nested statistics", R"({"s":{"x":1,"y":1}})", R"({"s":{"x":2,"y":1}})",
         R"({"s":{"x":1,"y":4}})", R"({"s":{"x":2,"y":4}})"},
        {"no base: ours, with their entries", "null", R"({"a":5,"l":["A"]})",
         R"({"a":7,"l":["B"]})", R"({"a":5,"l":["B","A"]})"},
        {"a field only theirs has", R"({"a":1})", R"({"a":1})", R"({"a":1,"n":3})",
         R"({"a":1,"n":3})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Merge(Json::parse(c.base), Json::parse(c.ours), Json::parse(c.theirs)),
                  Json::parse(c.merged));
    }
}

// The dumped text is compared because key order matters here: theirs lists "a" first, yet "b"
// leads as in ours.
TEST(RecordMerge, TheMergeKeepsOurFieldOrder) {
    const Json merged = Merge(Json::parse(R"({"b":1,"a":1})"), Json::parse(R"({"b":2,"a":1})"),
                              Json::parse(R"({"a":3,"b":1})"));
    EXPECT_EQ(merged.dump(), R"({"b":2,"a":3})");
}
