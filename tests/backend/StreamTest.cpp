/*
 * Follows the server's event streams and checks which events arrive when the data changes, when a
 * sign-in is revoked and when nothing happens. A reader thread cuts the incoming bytes into events
 * and stores them, and the tests wait for an event by its index. They take the first event before
 * they make a change, because it shows that the stream is open; a change made earlier could be
 * part of the first state sent.
 */
#include "BackendFixture.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace backend::test {
namespace {

using nlohmann::json;

// Reads one event stream on its own thread and keeps the events.
class StreamReader {
public:
    StreamReader(const BackendProcess& server, const std::string& url) : client_(server.client()) {
        // Started in the body and not in the initializer list: the mutex and buffers are declared
        // after thread_ and must exist before the callback uses them.
        thread_ = std::thread([this, url] {
            httplib::Headers headers = {{"Accept", "text/event-stream"}};
            client_.Get(url, headers, [this](const char* data, size_t size) {
                std::lock_guard lock(mutex_);
                buffer_.append(data, size);
                size_t end;
                // Data arrives in pieces that may end anywhere, and one piece may hold several
                // events. A blank line ends an event; what follows it stays in the buffer for the
                // next call.
                while ((end = buffer_.find("\n\n")) != std::string::npos) {
                    std::string block = buffer_.substr(0, end);
                    buffer_.erase(0, end + 2);
                    size_t nl = block.find('\n');
                    // "event: " is 7 characters, and so is a newline with "data: ". In "event:
                    // put\ndata: {}" the newline is at 10, so the name is the 3 characters from 7
                    // and the JSON starts at 17. Text that does not parse gives a discarded value,
                    // not an exception.
                    events_.push_back({block.substr(7, nl - 7),
                                       json::parse(block.substr(nl + 7), nullptr, false)});
                }
                changed_.notify_all();
                return !stop_;
            });
        });
    }
    ~StreamReader() {
        // The flag and the stopped client end the request, which otherwise stays open; without
        // that, join() would wait for the server.
        stop_ = true;
        client_.stop();
        thread_.join();
    }
    // Waits for the n-th event (0-based).
    std::pair<std::string, json> event(size_t n) {
        std::unique_lock lock(mutex_);
        // After five seconds without the event the caller gets one named "timeout", so a missing
        // event fails the comparison instead of hanging the test.
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return events_.size() > n; });
        return events_.size() > n ? events_[n] : std::pair<std::string, json>{"timeout", nullptr};
    }

private:
    httplib::Client client_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string buffer_;
    std::vector<std::pair<std::string, json>> events_;
    std::atomic<bool> stop_{false};
};

class Streams : public BackendFixture {};

TEST_F(Streams, PutAndPatchEventsFollowChanges) {
    rest->send("PUT", "/live", {{"a", 1}, {"b", 2}}, op());
    StreamReader reader(server, "/live.json?" + op());
    EXPECT_EQ(reader.event(0), (std::pair<std::string, json>{
                                   "put", {{"path", "/"}, {"data", {{"a", 1}, {"b", 2}}}}}));
    rest->send("PUT", "/live/c", {{"foo", true}, {"bar", false}}, op());
    EXPECT_EQ(reader.event(1),
              (std::pair<std::string, json>{
                  "put", {{"path", "/c"}, {"data", {{"foo", true}, {"bar", false}}}}}));
    rest->send("PATCH", "/live/c", {{"foo", 3}, {"baz", 4}}, op());
    EXPECT_EQ(reader.event(2), (std::pair<std::string, json>{
                                   "patch", {{"path", "/c"}, {"data", {{"foo", 3}, {"baz", 4}}}}}));
    // The write replaces the whole tree from above the watched node. The stream still reports
    // paths relative to "/live", and only the part that lies there.
    rest->send("PUT", "/", {{"live", {{"z", 1}}}}, op());
    EXPECT_EQ(reader.event(3),
              (std::pair<std::string, json>{"put", {{"path", "/"}, {"data", {{"z", 1}}}}}));
}

TEST_F(Streams, ServerStateWatchNeedsNoSignIn) {
    StreamReader reader(server, "/serverData/androidState.json?");
    EXPECT_EQ(reader.event(0).second["data"], true);
    rest->send("PUT", "/serverData/androidState", false, op());
    EXPECT_EQ(reader.event(1),
              (std::pair<std::string, json>{"put", {{"path", "/"}, {"data", false}}}));
}

TEST_F(Streams, RevokedTokenEndsTheStream) {
    Rest::Account a = rest->emailAccount("stream@example.com", "secret1");
    StreamReader reader(server, "/users/" + a.uid + ".json?" + as(a));
    EXPECT_EQ(reader.event(0).first, "put");
    // Changing the password makes the earlier token invalid, and the open stream has to notice
    // without a new request.
    rest->auth("update", {{"idToken", a.idToken}, {"password", "secret2"}});
    EXPECT_EQ(reader.event(1).first, "auth_revoked");
}

TEST_F(Streams, KeepAliveWhenNothingChanges) {
    // A server of its own with a short interval, so that the event comes within the five seconds
    // event() waits. Event 0 is the first state, so the keep-alive is number 1.
    BackendProcess quick({"--keep-alive", "1"});
    ASSERT_TRUE(quick.start());
    StreamReader reader(quick, "/serverData.json?");
    EXPECT_EQ(reader.event(1), (std::pair<std::string, json>{"keep-alive", nullptr}));
}

}  // namespace
}  // namespace backend::test
