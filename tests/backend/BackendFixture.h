#pragma once
#include "BackendProcess.h"

#include <gtest/gtest.h>

#include <fstream>

namespace backend::test {

// A fresh server per test, with a REST client and the operator's credential.
class BackendFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        rest = std::make_unique<Rest>(server);
        std::ifstream in(server.dataDir() + "/operator.secret");
        std::getline(in, secret);
    }
    std::string op() const { return "auth=" + secret; }
    std::string as(const Rest::Account& a) const { return "auth=" + a.idToken; }

    BackendProcess server;
    std::unique_ptr<Rest> rest;
    std::string secret;
};

}  // namespace backend::test
