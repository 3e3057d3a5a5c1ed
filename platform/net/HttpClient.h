#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"

namespace platform {

// One web request. Plain http is taken as given; https always verifies the peer's
// certificate and host name, and its redirects may only lead to https.
struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    double timeoutSeconds = 15;  // whole transfer; 0: none (live streams)
    double connectTimeoutSeconds = 10;
    double idleTimeoutSeconds = 0;  // fail when nothing arrives for this long; 0: never
    size_t maxBodyBytes = 4 * 1024 * 1024;
    // Streaming: each piece of a 200 answer's body is handed here (in poll(), never inside
    // the transfer) instead of being kept; return false to end the transfer.
    std::function<bool(std::string_view)> onData;
};

struct HttpResponse {
    bool transferred = false;  // an answer came (any status)
    int status = 0;
    std::string body;
    std::string error;  // why no usable answer came (empty when transferred)
    // The final answer's header lines as (name, value), names as the server wrote them.
    std::vector<std::pair<std::string, std::string>> headers;
    bool ok() const { return transferred && status >= 200 && status < 300; }
    // The value of the first header named `name` (any case); empty when there is none.
    std::string header(std::string_view name) const;
};

// A request in flight. Its fields are set by HttpClient::poll() on the main thread.
class HttpTransfer {
public:
    bool done() const { return done_; }
    const HttpResponse& response() const { return response_; }
    // Bytes of the body received so far and the announced total (-1 when not announced).
    int64_t receivedBytes() const { return received_; }
    int64_t expectedBytes() const { return expected_; }
    // 0..1 once the total is known, else -1.
    float progress() const {
        return expected_ > 0 ? static_cast<float>(received_) / static_cast<float>(expected_)
                             : (done_ ? 1.0f : -1.0f);
    }
    // Ends the transfer; its completion handler is not called.
    void cancel() { cancelled_ = true; }

private:
    friend class HttpClient;
    bool done_ = false;
    bool cancelled_ = false;
    int64_t received_ = 0;
    int64_t expected_ = -1;
    HttpResponse response_;
};

// Web requests on libcurl's multi interface, advanced without blocking by poll() once per
// frame (as an engine system, at the start of the frame). Every completion, piece of a stream
// and timer runs inside poll() on the main thread, never inside the call that started it.
class HttpClient : public EngineSystem {
public:
    using Completion = std::function<void(const HttpResponse&)>;

    HttpClient();
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::shared_ptr<HttpTransfer> send(HttpRequest request, Completion onDone = {});
    // Runs `fn` in the first poll() at least `seconds` of real time from now (a later poll,
    // even for 0).
    void after(double seconds, std::function<void()> fn);

    // Advances every transfer and runs what has become due.
    void poll();
    void beginFrame() override { poll(); }

    size_t activeCount() const;
    // Seconds of the steady clock the client times its timers by.
    static double now();
    // Percent-encodes everything but unreserved characters (for paths and query values).
    static std::string encode(std::string_view text);
    // True for https, and for plain http to this machine's loopback address: where a
    // credential may be sent.
    static bool isPrivateChannel(std::string_view url);

    struct Active;  // one transfer's libcurl state

private:
    struct Timer {
        double due;
        uint64_t order;
        std::function<void()> fn;
    };
    void finish(Active& a, int curlResult);
    void deliverStreams();
    void dropCancelled();

    void* multi_ = nullptr;
    std::vector<std::unique_ptr<Active>> active_;
    std::vector<Timer> timers_;
    uint64_t timerOrder_ = 0;
};

}  // namespace platform
