#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Replaces whole files on a thread of its own, so that the caller never waits for the disk.
// Each file is written as Files::writeAtomic writes it. Only the newest bytes asked for a file
// matter: a request replaces an earlier one for the same file that has not started. Outcomes are
// kept for the caller's thread to collect; the writer itself logs nothing. One thread (the
// caller's) makes every call; write() and pollResults() never wait for the writer's thread.
class FileWriter {
public:
    enum class Outcome { Written, Failed, Replaced };
    struct Result {
        uint64_t ticket = 0;  // as write() returned it
        std::string path;
        Outcome outcome = Outcome::Written;
        std::string error;  // why it failed
    };

    FileWriter() = default;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    // Writes everything asked for before it returns.
    ~FileWriter();

    // Asks for `path` to hold `bytes`; returns the request's ticket (never 0).
    uint64_t write(const std::string& path, std::vector<uint8_t> bytes);
    // Makes the bytes on the writer's thread, just before they are written: for files whose
    // encoding costs more than the frame should pay. `make` owns what it reads (a copy), logs
    // nothing, and says why in `error` when it returns nothing (the outcome is then Failed).
    using Maker = std::function<std::optional<std::vector<uint8_t>>(std::string& error)>;
    uint64_t write(const std::string& path, Maker make);
    // For a caller about to write `path` itself with newer bytes: drops the request for it
    // that has not started (its outcome is Replaced) and waits for one being written.
    void takeOver(const std::string& path);
    // Waits until every request is written; ends a pause.
    void waitAll();
    // The outcomes of the requests finished since the last call, in the order they finished.
    std::vector<Result> takeResults();
    // The same without waiting: while the writer's thread holds the queue (a moment, unless
    // the system has stopped it there), what it finished meanwhile is left for a later call.
    // Everything finished before a waitAll() or takeOver() returned is in the next answer.
    std::vector<Result> pollResults();
    // Starts no request until resume() or waitAll(); one being written finishes. Lets a test
    // queue several requests before any is written.
    void pause();
    void resume();
    // Holds the queue as the writer's thread does for a moment at each request, from a thread
    // other than the caller's: lets a test see that write() and pollResults() go on meanwhile.
    std::unique_lock<std::mutex> holdQueue() { return std::unique_lock<std::mutex>(mutex_); }

private:
    struct Request {
        uint64_t ticket;
        std::string path;
        std::vector<uint8_t> bytes;
        Maker make;  // when set, makes `bytes` on the worker
    };
    uint64_t enqueue(const std::string& path, std::vector<uint8_t> bytes, Maker make);
    // Puts `request` in `into`, replacing one for the same file there (whose outcome goes to
    // `replaced`).
    static void place(std::deque<Request>& into, Request request, std::vector<Result>& replaced);
    // With mutex_ held: moves the requests the caller's thread kept back into the queue.
    void handOverLocked();
    void run();
    bool busyLocked() const { return !queue_.empty() || !writing_.empty(); }

    // The caller's thread only: requests asked for while the writer's thread held the queue
    // (handed over at the next call that gets it), and outcomes collected for the next answer.
    std::deque<Request> outbox_;
    std::vector<Result> taken_;

    std::mutex mutex_;
    std::condition_variable wake_;  // the worker: a request, a resume or the end
    std::condition_variable done_;  // the waiters: a request finished
    std::deque<Request> queue_;
    std::string writing_;  // the file being written, empty when none
    std::vector<Result> results_;
    uint64_t lastTicket_ = 0;  // the caller's thread only
    bool paused_ = false;
    bool stopping_ = false;
    // Started by the first request, so that a writer never used costs no thread.
    std::thread worker_;
};

}  // namespace platform
