/*
 * Reads, replaces and removes files through POSIX calls, reporting a failed call in the return
 * value and, for reading and writing, in an optional error text. Reading is bounded by a size
 * limit. Writing goes to a temporary file that is flushed and then renamed over the target, so a
 * reader opening the path finds either the old content or the new, not a mixture.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

std::string errnoText(const std::string& what) {
    // Reads errno, so it must run before any cleanup call that could change it.
    return what + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // One write may take only part of the data; the loop goes on from there and repeats a call
        // interrupted by a signal.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool Files::exists(const std::string& path) {
    // With an error code a failed lookup gives false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::vector<uint8_t>> Files::readAll(const std::string& path, std::string* error,
                                                   size_t maxBytes) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<uint8_t>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Non-blocking, so opening a FIFO does not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(errnoText("cannot open " + path));
    struct stat st {};
    // Checks the open descriptor, not the path, so the answer holds for the very file that is
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file: " + path);
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail(path + " is larger than " + std::to_string(maxBytes) + " bytes");
    }
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const std::string why = errnoText("cannot read " + path);
            ::close(fd);
            return fail(why);
        }
        if (n == 0)
            break;
        // The file may grow while it is read.
        if (data.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            return fail(path + " is larger than " + std::to_string(maxBytes) + " bytes");
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    ::close(fd);
    return data;
}

bool Files::writeAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                        std::string* error) {
    // Next to the target, because rename cannot cross file systems.
    const std::string tmp = path + ".tmp";
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // The mode given here applies only to a newly created file; the fchmod below covers a leftover
    // one.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(errnoText("cannot create " + tmp));
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // Flushed before the rename, or a crash could leave the new name on incomplete data.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const std::string writeError = written ? "" : errnoText("cannot write " + tmp);
    // The descriptor is closed in either case, but an earlier write error takes precedence in the
    // report.
    if (::close(fd) != 0 && written) {
        ::unlink(tmp.c_str());
        return fail(errnoText("cannot close " + tmp));
    }
    if (!written) {
        ::unlink(tmp.c_str());
        return fail(writeError);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string why = errnoText("cannot replace " + path);
        ::unlink(tmp.c_str());
        return fail(why);
    }
    // The rename is durable once the folder itself is flushed.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent path, so "." is opened. The new file is already in place, so
    // failing here does not change the result.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool Files::remove(const std::string& path) {
    // False also when there was nothing to remove.
    return ::unlink(path.c_str()) == 0;
}

}  // namespace platform
