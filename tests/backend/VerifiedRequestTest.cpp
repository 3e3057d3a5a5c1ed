/*
 * Sends a friend request between two fresh accounts for each combination of verified and
 * unverified, and compares the status. An account counts as verified when its uid is in the list
 * at "/serverData/vip", which the test rewrites for each case. The request itself is a write by
 * the sender into the target's record.
 */
#include "BackendFixture.h"

namespace backend::test {
namespace {

using nlohmann::json;

// A verified account takes friend requests only from other verified accounts, whatever the
// sender's client decides.
class VerifiedRequest : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        sender = rest->anonymous();
        target = rest->anonymous();
        for (const Rest::Account* a : {&sender, &target}) {
            // Each account writes its own record. The lists start with the entry "Null", so they
            // are not empty.
            json record = {{"gameData", {{"username", "N" + a->uid.substr(0, 4)}}},
                           {"socialData",
                            {{"friendsAdded", {"Null"}},
                             {"friendsPending", {"Null"}},
                             {"lastOnlineTimeStamp", 0}}}};
            ASSERT_EQ(rest->send("PUT", "/users/" + a->uid, record, as(*a)).status, 200);
        }
    }
    // Reads the target's whole social record, adds the sender to the pending list and writes the
    // record back under the sender's sign-in. The rule is therefore met through a write to the
    // parent, not to the list alone.
    int request() {
        json social = rest->get("/users/" + target.uid + "/socialData", op()).body;
        social["friendsPending"].push_back(sender.uid);
        return rest->send("PUT", "/users/" + target.uid + "/socialData", social, as(sender)).status;
    }
    Rest::Account sender, target;
};

TEST_F(VerifiedRequest, ByWhoIsVerified) {
    struct Case {
        bool targetVerified, senderVerified;
        int status;
    };
    for (const Case& c : std::vector<Case>{
             {false, false, 200}, {true, false, 401}, {true, true, 200}, {false, true, 200}}) {
        json vip = json::array({"Null"});
        if (c.targetVerified)
            vip.push_back(target.uid);
        if (c.senderVerified)
            vip.push_back(sender.uid);
        ASSERT_EQ(rest->send("PUT", "/serverData/vip", vip, op()).status, 200);
        // An accepted request leaves the sender in the list, so it is cleared before each case;
        // otherwise the next one would add the same uid twice.
        ASSERT_EQ(rest->send("PUT", "/users/" + target.uid + "/socialData/friendsPending",
                             json::array({"Null"}), op())
                      .status,
                  200);
        EXPECT_EQ(request(), c.status)
            << "target verified " << c.targetVerified << ", sender " << c.senderVerified;
    }
}

}  // namespace
}  // namespace backend::test
