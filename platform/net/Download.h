#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"

namespace platform {

// A large file fetched straight to disk and checked before it counts: the answer is streamed
// into "<target>.part" in the target's own folder, never more than the published length, then
// its length and SHA-256 are compared with the published ones; only a file that matches is
// renamed onto `target`. Anything else leaves no file behind. Only https and this machine's
// loopback addresses are fetched from.
class FileDownload {
public:
    struct Request {
        std::string url;
        std::string target;
        int64_t length = 0;  // the published length in bytes (> 0)
        std::string sha256;  // the published SHA-256, 64 hex digits (any case)
        double connectTimeoutSeconds = 15;
        double idleTimeoutSeconds = 30;  // fail when nothing arrives for this long
        double timeoutSeconds = 3600;    // the whole transfer
    };
    enum class Result {
        Running,
        Complete,
        HttpError,     // the server answered with an error status
        NetworkError,  // no usable answer: refused, unreachable, cut short, timed out
        BadFile,       // an answer of the wrong length or hash
        Refused,       // not a download address the game fetches from, or a bad request
        Cancelled,
    };

    static constexpr const char* kPartSuffix = ".part";

    // Starts the transfer (it advances in `http.poll()`). A refused request is done at once.
    static std::shared_ptr<FileDownload> start(HttpClient& http, Request request);
    ~FileDownload();
    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;

    bool done() const { return result_ != Result::Running; }
    Result result() const { return result_; }
    int status() const { return status_; }
    // Why it failed, in a few words (empty while running and on success).
    const std::string& error() const { return error_; }
    int64_t receivedBytes() const { return received_; }
    // 0..1 of the published length.
    float progress() const;
    // Ends the transfer and deletes what was received.
    void cancel();

    // SHA-256 of a file as 64 lower-case hex digits; nothing when it cannot be read.
    static std::optional<std::string> sha256OfFile(const std::string& path);

    struct State;

private:
    FileDownload() = default;
    void finish(const HttpResponse& response);
    void fail(Result result, const std::string& why);

    Request request_;
    std::shared_ptr<HttpTransfer> transfer_;
    std::unique_ptr<State> state_;
    Result result_ = Result::Running;
    int status_ = 0;
    std::string error_;
    int64_t received_ = 0;
};

}  // namespace platform
