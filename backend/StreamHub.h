#pragma once
#include "backend/AccessRules.h"
#include "backend/Database.h"
#include "backend/HttpFront.h"
#include "backend/Path.h"
#include "backend/Query.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace backend {

// Every open live stream, served by one thread: the changes each stream has to send, its
// keep-alive events, and the end of its credential. A stream holds no request thread; a
// reader that stops reading is dropped once too much is waiting for it.
class StreamHub {
public:
    // What one stream looks at, and for whom.
    struct Watch {
        Path path;
        Caller caller;
        std::string token;
        int64_t tokenExpires = 0;  // seconds since the epoch; 0 when the caller has no token
        std::optional<Query> query;
        bool filtered = false;  // what the caller sees differs from the changes as written
    };
    // What the caller sees at the stream's location; `marked` runs while the read still holds
    // the database, so the hub knows which changes the value already includes.
    using Reader = std::function<nlohmann::json(const Watch&, const std::function<void()>& marked)>;
    using TokenCheck = std::function<bool(const std::string& token)>;

    StreamHub(Reader reader, TokenCheck check, int keepAliveSeconds, size_t maxBufferedBytes);
    ~StreamHub();
    StreamHub(const StreamHub&) = delete;
    StreamHub& operator=(const StreamHub&) = delete;

    void start();
    // Sends "cancel" to every stream and closes it.
    void stop();
    // A connection whose event-stream response headers are written.
    void add(int fd, HttpFront::Seat seat, Watch watch);
    // A committed change (called by the database while it holds its lock: only queues).
    void publish(const Database::Event& event);
    // Credentials were revoked somewhere: every player's stream checks its token again.
    void recheckAuth();

private:
    struct Live;
    struct Queued {
        uint64_t seq;
        std::shared_ptr<const Database::Event> event;
    };
    void loop();
    void wake();
    void send(Live& live, const char* name, const nlohmann::json& data);
    void end(Live& live, const char* name, const nlohmann::json& data);
    void flush(Live& live);
    void watch(Live& live, bool writable);
    void apply(Live& live, const std::vector<Queued>& events);

    Reader reader_;
    TokenCheck check_;
    int64_t keepAliveMs_;
    size_t maxBuffered_;
    int epoll_ = -1;
    int wake_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    bool stopping_ = false;
    bool recheck_ = false;
    uint64_t seq_ = 0;
    std::vector<Queued> events_;
    std::vector<std::unique_ptr<Live>> incoming_;
    std::map<int, std::unique_ptr<Live>> live_;  // the hub thread's own
};

}  // namespace backend
