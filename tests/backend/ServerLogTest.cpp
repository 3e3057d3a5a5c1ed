#include <gtest/gtest.h>

#include "backend/ServerLog.h"
#include "tests/support/RedactCases.h"

// The server masks the same secrets as the game's log.
TEST(ServerLog, SecretsAreMaskedOnTheWayOut) {
    for (const RedactCase& c : redactCases())
        EXPECT_EQ(backend::ServerLog::redact(c.in), c.out) << c.in;
}
