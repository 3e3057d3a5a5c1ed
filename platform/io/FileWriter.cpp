#include "platform/io/FileWriter.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/io/Files.h"

namespace platform {

FileWriter::~FileWriter() {
    {
        std::unique_lock lock(mutex_);
        handOverLocked();
        paused_ = false;
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

uint64_t FileWriter::write(const std::string& path, std::vector<uint8_t> bytes) {
    return enqueue(path, std::move(bytes), {});
}

uint64_t FileWriter::write(const std::string& path, Maker make) {
    return enqueue(path, {}, std::move(make));
}

void FileWriter::place(std::deque<Request>& into, Request request, std::vector<Result>& replaced) {
    auto queued = std::find_if(into.begin(), into.end(),
                               [&](const Request& r) { return r.path == request.path; });
    if (queued != into.end()) {
        // Its bytes are older than these: it keeps its place, with the new bytes.
        replaced.push_back({queued->ticket, request.path, Outcome::Replaced, {}});
        *queued = std::move(request);
    } else {
        into.push_back(std::move(request));
    }
}

void FileWriter::handOverLocked() {
    while (!outbox_.empty()) {
        place(queue_, std::move(outbox_.front()), results_);
        outbox_.pop_front();
    }
    if (!queue_.empty() && !worker_.joinable())
        worker_ = std::thread([this] { run(); });
}

uint64_t FileWriter::enqueue(const std::string& path, std::vector<uint8_t> bytes, Maker make) {
    const uint64_t ticket = ++lastTicket_;
    place(outbox_, {ticket, path, std::move(bytes), std::move(make)}, taken_);
    // The frame that asks goes on at once: when the writer's thread holds the queue, the
    // request waits here for the next call.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return ticket;
    handOverLocked();
    lock.unlock();
    wake_.notify_one();
    return ticket;
}

void FileWriter::takeOver(const std::string& path) {
    auto kept = std::find_if(outbox_.begin(), outbox_.end(),
                             [&](const Request& r) { return r.path == path; });
    if (kept != outbox_.end()) {
        taken_.push_back({kept->ticket, path, Outcome::Replaced, {}});
        outbox_.erase(kept);
    }
    std::unique_lock lock(mutex_);
    handOverLocked();
    auto queued = std::find_if(queue_.begin(), queue_.end(),
                               [&](const Request& r) { return r.path == path; });
    if (queued != queue_.end()) {
        results_.push_back({queued->ticket, path, Outcome::Replaced, {}});
        queue_.erase(queued);
    }
    wake_.notify_one();
    done_.wait(lock, [&] { return writing_ != path; });
    std::move(results_.begin(), results_.end(), std::back_inserter(taken_));
    results_.clear();
}

void FileWriter::waitAll() {
    std::unique_lock lock(mutex_);
    handOverLocked();
    paused_ = false;
    wake_.notify_one();
    done_.wait(lock, [&] { return !busyLocked(); });
    std::move(results_.begin(), results_.end(), std::back_inserter(taken_));
    results_.clear();
}

std::vector<FileWriter::Result> FileWriter::takeResults() {
    std::unique_lock lock(mutex_);
    handOverLocked();
    std::move(results_.begin(), results_.end(), std::back_inserter(taken_));
    results_.clear();
    const bool asked = !queue_.empty();
    lock.unlock();
    if (asked)
        wake_.notify_one();
    return std::exchange(taken_, {});
}

std::vector<FileWriter::Result> FileWriter::pollResults() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock()) {
        handOverLocked();
        std::move(results_.begin(), results_.end(), std::back_inserter(taken_));
        results_.clear();
        const bool asked = !queue_.empty();
        lock.unlock();
        if (asked)
            wake_.notify_one();
    }
    return std::exchange(taken_, {});
}

void FileWriter::pause() {
    std::unique_lock lock(mutex_);
    handOverLocked();
    paused_ = true;
}

void FileWriter::resume() {
    {
        std::unique_lock lock(mutex_);
        handOverLocked();
        paused_ = false;
    }
    wake_.notify_one();
}

void FileWriter::run() {
    // A batch thread never takes the processor from the thread that wakes it: the frame that
    // asks for a write goes on at once, and the writer runs beside it or when it waits, with
    // the same share of the processor as before.
    sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (!paused_ && !queue_.empty()); });
        if (queue_.empty())
            return;  // stopping, and everything is written
        Request request = std::move(queue_.front());
        queue_.pop_front();
        writing_ = request.path;
        lock.unlock();
        std::string error;
        bool ok = true;
        if (request.make) {
            std::optional<std::vector<uint8_t>> made = request.make(error);
            ok = made.has_value();
            if (ok)
                request.bytes = std::move(*made);
        }
        ok = ok && Files::writeAtomic(request.path, request.bytes, &error);
        Result result{request.ticket, std::move(request.path),
                      ok ? Outcome::Written : Outcome::Failed, std::move(error)};
        request = {};  // its bytes and what the maker copied are freed before the queue is held
        lock.lock();
        writing_.clear();
        results_.push_back(std::move(result));
        done_.notify_all();
    }
}

}  // namespace platform
