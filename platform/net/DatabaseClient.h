#pragma once
#include <memory>
#include <string>

#include "platform/net/AuthClient.h"
#include "platform/net/DatabaseListener.h"
#include "platform/net/DatabaseQuery.h"
#include "platform/net/DatabaseSnapshot.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RestClient.h"

namespace platform {

// The database client: one-shot queries answered as snapshots, and live queries over the
// event stream. Requests carry the signed-in account's token like the REST client's.
class DatabaseClient {
public:
    // A stream that stays silent this long is taken as lost (the service sends keep-alives).
    static constexpr double kDefaultStreamIdleSeconds = 90;

    DatabaseClient(HttpClient& http, std::string databaseUrl, AuthClient* auth);

    RestPromise<DatabaseSnapshot> once(const DatabaseQuery& query);
    // A live value-changed query; `onValue` runs (in the HTTP client's poll) with each value.
    std::unique_ptr<DatabaseListener> listen(const DatabaseQuery& query,
                                             DatabaseListener::Handler onValue = {});

    void setStreamIdleTimeout(double seconds) { streamIdle_ = seconds; }
    RestClient& rest() { return rest_; }

private:
    HttpClient& http_;
    AuthClient* auth_;
    RestClient rest_;
    double streamIdle_ = kDefaultStreamIdleSeconds;
};

}  // namespace platform
