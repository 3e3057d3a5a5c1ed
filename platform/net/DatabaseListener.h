#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/AuthClient.h"
#include "platform/net/DatabaseQuery.h"
#include "platform/net/DatabaseSnapshot.h"
#include "platform/net/HttpClient.h"

namespace platform {

// A live query: the value at a location kept current over the database's event stream. It
// reports the current value as soon as the stream opens and then every change, each time as
// a whole snapshot; a dropped stream is opened again after a growing pause (with a fresh
// token when the old one was refused). Made by DatabaseClient::listen; stops when destroyed.
class DatabaseListener {
public:
    using Handler = std::function<void(const DatabaseSnapshot&)>;

    static constexpr double kFirstRetrySeconds = 0.25;
    static constexpr double kMaxRetrySeconds = 10;
    static constexpr size_t kMaxEventBytes = 8 * 1024 * 1024;

    ~DatabaseListener();
    DatabaseListener(const DatabaseListener&) = delete;
    DatabaseListener& operator=(const DatabaseListener&) = delete;

    bool hasValue() const { return hasValue_; }
    // The latest value (null before the first).
    DatabaseSnapshot value() const;
    // Counts the values reported so far.
    uint64_t revision() const { return revision_; }
    // The stream is open and has delivered its first event.
    bool connected() const { return connected_; }
    // Streams opened after the first.
    int reconnects() const { return reconnects_; }
    // Detaches the handler and closes the stream for good.
    void stop();

private:
    friend class DatabaseClient;
    DatabaseListener(HttpClient& http, std::string databaseUrl, AuthClient* auth,
                     DatabaseQuery query, Handler handler, double idleTimeout);

    void connect(bool freshToken);
    void open(const std::string& token);
    bool receive(std::string_view piece);
    bool dispatch(const std::string& event, const std::string& data);
    void apply(const std::string& path, const RestJson& data, bool patch);
    void dropped(const std::string& why, bool freshToken);

    HttpClient& http_;
    std::string base_;
    AuthClient* auth_;
    DatabaseQuery query_;
    Handler handler_;
    double idleTimeout_;
    std::shared_ptr<HttpTransfer> transfer_;
    uint64_t connection_ = 0;  // stale callbacks of earlier streams are ignored
    bool stopped_ = false;
    bool connected_ = false;
    bool hasValue_ = false;
    uint64_t revision_ = 0;
    int reconnects_ = 0;
    double retry_ = kFirstRetrySeconds;
    std::string lastProblem_;
    std::string line_, event_, data_;
    RestJson cache_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
