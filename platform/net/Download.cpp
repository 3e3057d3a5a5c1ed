/*
 * Runs one checked download from request to final file. start() validates the request, opens the
 * partial file and a running SHA-256, and hands HttpClient two callbacks: one writes and hashes
 * each piece as it arrives, the other leads to finish(), which judges the outcome and renames the
 * file. Both callbacks hold only a weak pointer, so dropping the last shared pointer ends the
 * download. The open file, hash and stop flags live in State, and once the transfer has been sent
 * every failure goes through fail(), which deletes the partial file.
 */
#include "platform/net/Download.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

constexpr size_t kHashBlock = 1 << 16;
// What an error page may bring along; its body is thrown away.
constexpr size_t kErrorBodyBytes = 64 * 1024;

// Two lower-case digits per byte, high half first: 0xAF gives 10 and 15, so "af".
std::string hex(const unsigned char* bytes, unsigned n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (unsigned i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isSha256(const std::string& s) {
    return s.size() == 64 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

// Closing and deleting are separate: the destructor only releases the descriptor and the hash,
// while discard() also removes the partial file. Both can run repeatedly, because fd returns to -1
// and an emptied part means there is nothing to delete.
struct FileDownload::State {
    int fd = -1;
    std::string part;
    EVP_MD_CTX* hash = nullptr;
    bool tooLong = false;
    bool writeFailed = false;

    ~State() {
        closeFile();
        if (hash)
            EVP_MD_CTX_free(hash);
    }
    void closeFile() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void discard() {
        closeFile();
        if (!part.empty())
            ::unlink(part.c_str());
        part.clear();
    }
};

// Returns a usable object even on failure, so callers look at done() and result() rather than for
// null.
std::shared_ptr<FileDownload> FileDownload::start(HttpClient& http, Request request) {
    std::shared_ptr<FileDownload> d(new FileDownload());
    d->request_ = std::move(request);
    const Request& r = d->request_;
    if (!HttpClient::isPrivateChannel(r.url)) {
        d->fail(Result::Refused, "only https or this machine's own addresses are fetched from");
        return d;
    }
    if (r.target.empty() || r.length <= 0 || !isSha256(r.sha256)) {
        d->fail(Result::Refused, "no published length and SHA-256 to check the file against");
        return d;
    }
    auto state = std::make_unique<State>();
    state->part = r.target + kPartSuffix;
    ::unlink(state->part.c_str());
    // O_EXCL insists on creating the file, so a leftover from an interrupted run has to be
    // unlinked first or this open would fail.
    state->fd =
        ::open(state->part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (state->fd < 0) {
        state->part.clear();
        d->fail(Result::NetworkError, "cannot write " + r.target + kPartSuffix);
        return d;
    }
    state->hash = EVP_MD_CTX_new();
    if (!state->hash || EVP_DigestInit_ex(state->hash, EVP_sha256(), nullptr) != 1) {
        // The state has not been moved into the download yet, so fail() could not delete the file
        // just created.
        state->discard();
        d->fail(Result::NetworkError, "no SHA-256 available");
        return d;
    }
    d->state_ = std::move(state);

    HttpRequest get;
    get.url = r.url;
    get.connectTimeoutSeconds = r.connectTimeoutSeconds;
    get.idleTimeoutSeconds = r.idleTimeoutSeconds;
    get.timeoutSeconds = r.timeoutSeconds;
    // Stream pieces wait in memory for at most one poll: never more than the whole file.
    get.maxBodyBytes = std::max(static_cast<size_t>(r.length) + 1, kErrorBodyBytes);
    std::weak_ptr<FileDownload> weak = d;
    get.onData = [weak](std::string_view piece) {
        std::shared_ptr<FileDownload> self = weak.lock();
        if (!self || !self->state_)
            return false;
        State& s = *self->state_;
        // Tested before writing, so the partial file cannot outgrow the published length: with 900
        // of 1000 bytes received, a piece of 101 is turned away whole.
        if (self->received_ + static_cast<int64_t>(piece.size()) > self->request_.length) {
            s.tooLong = true;
            return false;
        }
        const char* p = piece.data();
        size_t left = piece.size();
        while (left > 0) {
            // write() may take less than it was given; the loop continues with the remainder, so
            // 10000 written of 16384 leaves 6384 for the next round.
            const ssize_t n = ::write(s.fd, p, left);
            if (n <= 0) {
                s.writeFailed = true;
                return false;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        EVP_DigestUpdate(s.hash, piece.data(), piece.size());
        self->received_ += static_cast<int64_t>(piece.size());
        return true;
    };
    d->transfer_ = http.send(std::move(get), [weak](const HttpResponse& response) {
        if (std::shared_ptr<FileDownload> self = weak.lock())
            self->finish(response);
    });
    return d;
}

// After a completed download this deletes nothing, because finish() has closed the descriptor and
// emptied the part name.
FileDownload::~FileDownload() {
    if (transfer_ && !transfer_->done())
        transfer_->cancel();
    if (state_)
        state_->discard();
}

float FileDownload::progress() const {
    if (request_.length <= 0)
        return 0;
    return std::clamp(
        static_cast<float>(static_cast<double>(received_) / static_cast<double>(request_.length)),
        0.0f, 1.0f);
}

void FileDownload::cancel() {
    if (done())
        return;
    if (transfer_)
        transfer_->cancel();
    // The client does not call the completion of a cancelled transfer, so the result has to be set
    // here.
    fail(Result::Cancelled, "cancelled");
}

void FileDownload::fail(Result result, const std::string& why) {
    if (state_)
        state_->discard();
    result_ = result;
    error_ = why;
}

void FileDownload::finish(const HttpResponse& response) {
    if (done())
        return;
    status_ = response.status;
    State& s = *state_;
    // The two flags come first because stopping the stream shows up in the response only as a
    // general transfer error. If the last piece raised the flag, the response may even look
    // successful.
    if (s.tooLong) {
        fail(Result::BadFile, "the answer is longer than the published " +
                                  std::to_string(request_.length) + " bytes");
        return;
    }
    if (s.writeFailed) {
        fail(Result::NetworkError, "the file cannot be written (is the storage full?)");
        return;
    }
    // An error status counts as such even when its page was too long to keep.
    if (response.status != 0 && response.status != 200) {
        // Other success codes such as 206 end here too, since the client streams only the body of
        // a 200 answer.
        fail(Result::HttpError, "the server answered " + std::to_string(response.status));
        return;
    }
    if (!response.transferred) {
        fail(Result::NetworkError, response.error);
        return;
    }
    if (received_ != request_.length) {
        fail(Result::BadFile, "received " + std::to_string(received_) + " bytes of the published " +
                                  std::to_string(request_.length));
        return;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_DigestFinal_ex(s.hash, digest, &n);
    // hex() writes lower case while the published hash may use either, so that side is lowered
    // before comparing.
    if (hex(digest, n) != lower(request_.sha256)) {
        fail(Result::BadFile, "the file's SHA-256 is not the published one");
        return;
    }
    // Flushed before the rename, so that the target name does not come to stand for data still
    // waiting to reach the disk. It needs the open descriptor and therefore precedes closeFile().
    const bool flushed = ::fsync(s.fd) == 0;
    s.closeFile();
    if (!flushed || std::rename(s.part.c_str(), request_.target.c_str()) != 0) {
        fail(Result::NetworkError, "the file cannot be put in place at " + request_.target);
        return;
    }
    // The partial name no longer belongs to this download; emptying it keeps the destructor from
    // unlinking a file a later download may have created there.
    s.part.clear();
    result_ = Result::Complete;
}

// Hashes in blocks of 65536 bytes, so memory use does not grow with the file. A read error gives
// nothing rather than the hash of the part read so far; an empty file gives the hash of zero
// bytes.
std::optional<std::string> FileDownload::sha256OfFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> block(kHashBlock);
    while (ok) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        EVP_DigestUpdate(ctx, block.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (ok)
        ok = EVP_DigestFinal_ex(ctx, digest, &len) == 1;
    if (ctx)
        EVP_MD_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return hex(digest, len);
}

}  // namespace platform
