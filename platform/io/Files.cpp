/*
 * Reads, replaces, renames and deletes files through POSIX calls, and keeps a second program out
 * of a folder by a lock file. A replacement goes to a temporary file in the target's folder, is
 * flushed, then renamed over the target, so a reader opening the path finds either the old content
 * or the new. Temporaries left by an interrupted run carry a mark in their names, by which a later
 * sweep finds them. Failures come back as a false or empty result, with a reason for callers that
 * passed an `error` string.
 */
#include "platform/io/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

// Reads errno, so it has to run before a close or unlink that could overwrite the value.
std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// write() may accept fewer bytes than asked: with 10 bytes and a first call that takes 4, the next
// starts at offset 4 with 6 left. A signal that interrupts the call before it wrote anything only
// repeats it.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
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

// A name no other writer of the same file picks: this process, a counter and the clock.
std::string temporaryName(const std::string& path) {
    static std::atomic<uint64_t> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char ending[64];
    // At most 49 characters: three dashes, two numbers of up to 20 and six hex digits from the
    // clock's low 24 bits, so the buffer's 64 suffice.
    std::snprintf(ending, sizeof ending, "-%ld-%llu-%llx", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(counter.fetch_add(1)),
                  static_cast<unsigned long long>(now) & 0xffffffULL);
    return path + Files::kTemporaryMark + ending;
}

// Something must stand before the mark: a file named by the mark alone is not taken for a
// temporary.
bool isTemporaryName(const std::string& name) {
    const std::string mark = Files::kTemporaryMark;
    const size_t at = name.find(mark + "-");
    // The fixed name of earlier versions ends in the mark.
    return (at != std::string::npos && at > 0) ||
           (name.size() > mark.size() &&
            name.compare(name.size() - mark.size(), mark.size(), mark) == 0);
}

}  // namespace

// lstat does not follow links, so a folder or a dangling link counts as present too. moveAside
// relies on this to see that a name is taken.
bool Files::present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Follows links and accepts regular files only. An error, such as an unreadable parent folder,
// gives false instead of an exception.
bool Files::exists(const std::string& path) {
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
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file: " + path);
    }
    // Refused by its stated size before memory is reserved for it.
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail(path + " is larger than " + std::to_string(maxBytes) + " bytes");
    }
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    // Reads to the end of the file rather than to the size fstat gave. With maxBytes 100, a file
    // that was 90 bytes then and 120 now passes the first check and fails the one in this loop.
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
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // Always a new file: never one another writer has open, never through a planted link.
    std::string tmp;
    int fd = -1;
    // Only a name already taken is worth another try, and the counter makes each try's name
    // different. Other errors, such as a missing folder, end the loop at once.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        tmp = temporaryName(path);
        // Only the owner may read or write the new file, and the rename carries that mode to
        // `path`, whatever mode the replaced file had.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(errnoText("cannot create " + tmp));
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // The data is flushed before the rename; otherwise a crash could leave the final name on a
    // file whose bytes never reached the disk.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Built before close(), which may change errno.
    const std::string writeError = written ? "" : errnoText("cannot write " + tmp);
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
    // A bare file name has an empty parent, meaning the current folder. Failing to open or flush
    // the folder does not fail the write, as the new file is already in place.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Looks at the folder itself, not at subfolders, and returns 0 if it cannot be listed. It cannot
// tell an abandoned temporary from one in use: call it only while nobody writes there, or that
// writer's rename fails.
int Files::removeStaleTemporaries(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The link's own status: a link with a temporary's name is unlinked, its target left
        // alone.
        const fs::file_status st = it->symlink_status(ec);
        if (ec || !(fs::is_regular_file(st) || fs::is_symlink(st)))
            continue;
        if (isTemporaryName(it->path().filename().string()) && ::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

std::optional<std::string> Files::moveAside(const std::string& path, const std::string& tag,
                                            std::string* error) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path + "." + tag + "-" + stamp;
    // Tries the stamped name first, then the same with -1 up to -99, for files moved aside within
    // one second. A failed rename ends the search.
    for (int n = 0; n < 100; ++n) {
        const std::string target = n == 0 ? base : base + "-" + std::to_string(n);
        if (present(target))
            continue;
        if (::rename(path.c_str(), target.c_str()) == 0)
            return target;
        if (error)
            *error = errnoText("cannot move " + path + " aside");
        return std::nullopt;
    }
    if (error)
        *error = "cannot move " + path + " aside: every name is taken";
    return std::nullopt;
}

bool Files::remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

// The source gives up its descriptor, so that its destructor does not close it and release the
// lock.
FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// Closing the descriptor releases the flock; the lock file stays in the folder for the next
// holder.
FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<FolderLock> FolderLock::acquire(const std::string& folder, std::string* error,
                                              bool* inUse, pid_t* holder) {
    auto fail = [&](const std::string& why) -> std::optional<FolderLock> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (holder)
        *holder = 0;
    if (inUse)
        *inUse = false;
    const std::string path = folder + "/" + kFileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(errnoText("cannot open " + path));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file: " + path);
    }
    // Does not wait: a lock held elsewhere fails at once with EWOULDBLOCK, which alone sets
    // `inUse`.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        if (inUse)
            *inUse = busy;
        const std::string why = errnoText("cannot lock " + path);
        if (busy && holder) {
            char text[32] = {};
            // Leaves the last byte zero to end the text for atol. `holder` stays 0 if the file is
            // still empty.
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            if (n > 0)
                *holder = static_cast<pid_t>(std::atol(text));
        }
        ::close(fd);
        return fail(busy ? folder + " is in use by another program" : why);
    }
    // The holder's process id, for the message a second program shows.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    FolderLock lock;
    lock.fd_ = fd;
    return lock;
}

}  // namespace platform
