#pragma once
// Another player (or another device) on the same server, outside the game's managers: its own
// HTTP client, accounts client and REST client. Every wait is bounded (10 s).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/net/AuthClient.h"
#include "platform/net/DatabasePath.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RestClient.h"

namespace test_support {

struct OtherClient {
    explicit OtherClient(const std::string& url)
        : auth(http, platform::AuthEndpoints::under(url, "local"), ""), rest(http, url, &auth) {}
    template <class P>
    void settle(const P& p) {
        const double end = platform::HttpClient::now() + 10;
        while (!p.done() && platform::HttpClient::now() < end) {
            http.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(p.done());
    }
    void signIn() {
        auto p = auth.signInAnonymously();
        settle(p);
        ASSERT_TRUE(p.succeeded()) << p.error();
    }
    // The value at `path` with its tag.
    platform::TaggedJson readTagged(const std::string& path) {
        auto p = rest.getTagged(platform::DatabasePath::parse(path));
        settle(p);
        EXPECT_TRUE(p.succeeded()) << p.error();
        return p.value();
    }
    platform::RestJson read(const std::string& path) {
        auto p = rest.getJson(platform::DatabasePath::parse(path));
        settle(p);
        EXPECT_TRUE(p.succeeded()) << p.error();
        return p.value();
    }
    bool put(const std::string& path, const platform::RestJson& v) {
        auto p = rest.put(platform::DatabasePath::parse(path), v);
        settle(p);
        return p.succeeded();
    }
    // Whether the address and password sign in (with a client of its own: `auth` stays).
    bool emailSignIn(const std::string& email, const std::string& password) {
        platform::AuthClient other(http, platform::AuthEndpoints::under(url(), "local"), "");
        auto p = other.signInWithEmail(email, password);
        settle(p);
        return p.succeeded();
    }
    std::string url() const { return rest.databaseUrl(); }

    platform::HttpClient http;
    platform::AuthClient auth;
    platform::RestClient rest;
};

}  // namespace test_support
