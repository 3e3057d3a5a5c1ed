#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/net/AuthClient.h"
#include "platform/net/DatabasePath.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RestPromise.h"

namespace platform {

// A document read or written with its ETag, the tag the database gives the data at a path.
struct TaggedJson {
    RestJson value;
    std::string etag;       // empty when the answer carried none
    bool conflict = false;  // 412: the if-match tag was stale; value and etag are the server's
};

// The database's documents over REST, at a base address ending in '/': GET into a record,
// PUT of a JSON body, DELETE. Each request carries the signed-in account's ID token
// (refreshed first when it is about to expire, and once more when the database calls it
// expired). Paths are checked and percent-encoded segment by segment; an invalid path is
// refused before any request. Every promise is completed in a later poll of the HTTP client.
class RestClient {
public:
    static constexpr size_t kMaxAnswerBytes = 4 * 1024 * 1024;
    static constexpr double kDefaultTimeoutSeconds = 15;

    // `auth` may be null: requests then go without a credential.
    RestClient(HttpClient& http, std::string databaseUrl, AuthClient* auth);
    ~RestClient();
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    // The JSON value at the path (null where nothing is stored). `parameters` are extra URL
    // query parameters, already encoded (a query's parameters()).
    RestPromise<RestJson> getJson(const DatabasePath& path, const std::string& parameters = {});
    // A record with `void fromJson(const RestJson&)`: fails when no object is stored there.
    template <class T>
    RestPromise<T> get(const DatabasePath& path);
    // Replaces everything at the path; resolves with what the database stored.
    RestPromise<RestJson> put(const DatabasePath& path, const RestJson& body);
    // Removes the path and everything under it.
    RestPromise<bool> remove(const DatabasePath& path);
    // The value at the path with its ETag (null and the tag of null where nothing is stored).
    RestPromise<TaggedJson> getTagged(const DatabasePath& path);
    // Replaces the value at the path only while the database still holds the data `ifMatch`
    // tags ("null_etag": nothing stored; empty: unconditionally). Resolves with status 200 and
    // what was stored with its new tag, or with status 412 and `conflict` set, the value and
    // tag the database holds now; anything else fails.
    RestPromise<TaggedJson> putIfMatch(const DatabasePath& path, const RestJson& body,
                                       const std::string& ifMatch);

    void setTimeout(double seconds) { timeout_ = seconds; }
    const std::string& databaseUrl() const { return base_; }
    // The base address is neither https nor this machine: nothing is sent.
    bool insecure() const { return insecure_; }

    // One finished request: the parsed body when it succeeded, else null and the reason.
    using Done = std::function<void(int status, const RestJson* value, const std::string& error)>;
    // The request under every method above.
    void fetch(const std::string& method, const DatabasePath& path, const std::string& parameters,
               std::string body, Done done);

private:
    // The answer, its body parsed (null when it did not parse or none came), and why it failed.
    using Answer = std::function<void(const HttpResponse& res, const RestJson* value,
                                      const std::string& error)>;
    bool refuse(const std::string& method, const DatabasePath& path,
                const std::function<void(const std::string&)>& fail);
    std::string where(const DatabasePath& path, const std::string& parameters) const;
    void attempt(const std::string& method, const std::string& where, std::string body,
                 std::vector<std::string> headers, Answer answer, bool retried);

    HttpClient& http_;
    std::string base_;
    AuthClient* auth_;
    bool insecure_ = false;
    double timeout_ = kDefaultTimeoutSeconds;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

template <class T>
RestPromise<T> RestClient::get(const DatabasePath& path) {
    RestPromise<T> promise;
    fetch("GET", path, {}, {},
          [promise](int status, const RestJson* value, const std::string& error) mutable {
              if (!value) {
                  promise.reject(error, status);
              } else if (!value->is_object()) {
                  promise.reject(value->is_null() ? "no document there" : "not a record", status);
              } else {
                  T record;
                  record.fromJson(*value);
                  promise.resolve(std::move(record), status);
              }
          });
    return promise;
}

}  // namespace platform
