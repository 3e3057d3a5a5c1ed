#include "platform/io/FileWriter.h"

#include <algorithm>
#include <utility>

#include "platform/io/Files.h"

namespace platform {

FileWriter::~FileWriter() {
    {
        std::unique_lock lock(mutex_);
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

uint64_t FileWriter::enqueue(const std::string& path, std::vector<uint8_t> bytes, Maker make) {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = ++lastTicket_;
    auto queued = std::find_if(queue_.begin(), queue_.end(),
                               [&](const Request& r) { return r.path == path; });
    if (queued != queue_.end()) {
        // Its bytes are older than these: it keeps its place, with the new bytes.
        results_.push_back({queued->ticket, path, Outcome::Replaced, {}});
        queued->ticket = ticket;
        queued->bytes = std::move(bytes);
        queued->make = std::move(make);
    } else {
        queue_.push_back({ticket, path, std::move(bytes), std::move(make)});
    }
    if (!worker_.joinable())
        worker_ = std::thread([this] { run(); });
    lock.unlock();
    wake_.notify_one();
    return ticket;
}

void FileWriter::takeOver(const std::string& path) {
    std::unique_lock lock(mutex_);
    auto queued = std::find_if(queue_.begin(), queue_.end(),
                               [&](const Request& r) { return r.path == path; });
    if (queued != queue_.end()) {
        results_.push_back({queued->ticket, path, Outcome::Replaced, {}});
        queue_.erase(queued);
    }
    done_.wait(lock, [&] { return writing_ != path; });
}

void FileWriter::waitAll() {
    std::unique_lock lock(mutex_);
    paused_ = false;
    wake_.notify_one();
    done_.wait(lock, [&] { return !busyLocked(); });
}

std::vector<FileWriter::Result> FileWriter::takeResults() {
    std::unique_lock lock(mutex_);
    return std::exchange(results_, {});
}

void FileWriter::pause() {
    std::unique_lock lock(mutex_);
    paused_ = true;
}

void FileWriter::resume() {
    {
        std::unique_lock lock(mutex_);
        paused_ = false;
    }
    wake_.notify_one();
}

void FileWriter::run() {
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
        lock.lock();
        writing_.clear();
        results_.push_back({request.ticket, std::move(request.path),
                            ok ? Outcome::Written : Outcome::Failed, std::move(error)});
        done_.notify_all();
    }
}

}  // namespace platform
