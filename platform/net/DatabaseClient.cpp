/*
 * Runs a checked query either as a single REST fetch or as a long-lived listener. Both routes ask
 * query.error() first, so a badly formed query is refused before any request is made. They report
 * it differently: once() rejects its promise, while listen() returns null, which its caller has to
 * test for.
 */
#include "platform/net/DatabaseClient.h"

#include "platform/base/Log.h"

namespace platform {

DatabaseClient::DatabaseClient(HttpClient& http, std::string databaseUrl, AuthClient* auth)
    : http_(http), auth_(auth), rest_(http, std::move(databaseUrl), auth) {}

RestPromise<DatabaseSnapshot> DatabaseClient::once(const DatabaseQuery& query) {
    RestPromise<DatabaseSnapshot> promise;
    const std::string error = query.error();
    if (!error.empty()) {
        Log::warning("database: query not sent: " + error);
        // Rejecting from a zero-delay timer lets the caller receive the promise and attach its
        // handlers first.
        http_.after(0, [promise, error]() mutable { promise.reject("refused query: " + error); });
        return promise;
    }
    rest_.fetch(
        "GET", query.path(), query.parameters(), {},
        [promise, query](int status, const RestJson* value, const std::string& why) mutable {
            if (!value) {
                promise.reject(why, status);
                return;
            }
            promise.resolve(
                DatabaseSnapshot(query.path().key(), *value, query.order(), query.orderChild()),
                status);
        });
    return promise;
}

std::unique_ptr<DatabaseListener> DatabaseClient::listen(const DatabaseQuery& query,
                                                         DatabaseListener::Handler onValue) {
    const std::string error = query.error();
    // The address is checked here because the listener sends through http_ itself and does not
    // pass through rest_.
    if (!error.empty() || rest_.insecure()) {
        Log::warning("database: live query not opened: " +
                     (error.empty() ? std::string("insecure address") : error));
        return nullptr;
    }
    return std::unique_ptr<DatabaseListener>(new DatabaseListener(
        http_, rest_.databaseUrl(), auth_, query, std::move(onValue), streamIdle_));
}

}  // namespace platform
