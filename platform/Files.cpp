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
    return what + ": " + std::strerror(errno);
}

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

}  // namespace

bool Files::exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::vector<uint8_t>> Files::readAll(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = errnoText("cannot open " + path);
        return std::nullopt;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error)
            *error = "cannot read " + path;
        return std::nullopt;
    }
    return data;
}

bool Files::writeAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                        std::string* error) {
    const std::string tmp = path + ".tmp";
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fail(errnoText("cannot create " + tmp));
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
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
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool Files::remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

}  // namespace platform
