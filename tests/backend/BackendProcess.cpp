/*
 * Runs the server program on a temporary folder and gives the tests three ways to talk to it.
 * `BackendProcess` owns the folder and starts, stops or kills the server, which can be started
 * again on the same data. `RawConnection` is a bare socket with time limits, for checks below the
 * HTTP level. `Rest` builds database and account requests on an HTTP client, and `read` turns each
 * result into a `Reply` that can be checked without exceptions for a failed request or a body that
 * is not JSON.
 */
#include "BackendProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace backend::test {

using nlohmann::json;

BackendProcess::BackendProcess(std::vector<std::string> extraArgs)
    : extraArgs_(std::move(extraArgs)) {
    // `mkdtemp` writes the real name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tobrin-backend-test-XXXXXX";
    if (mkdtemp(pattern))
        dataDir_ = pattern;
}

// The server must be down before its folder is removed, or it could still be writing there. The
// error code keeps a failed cleanup from throwing out of the destructor.
BackendProcess::~BackendProcess() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

bool BackendProcess::start() {
    // The folder and the size limit are read at each start, so a restart finds the earlier data,
    // and a limit set while the server runs counts from the next start.
    return server_.start({TOBRIN_BACKEND_BIN, TOBRIN_BACKEND_CONFIG, dataDir_, extraArgs_, 12,
                          false, fileSizeLimit_});
}

void BackendProcess::stop() {
    server_.stop();
}

void BackendProcess::kill() {
    server_.kill();
}

httplib::Client BackendProcess::client() const {
    // The port is taken now, so make a new client after a restart, as the restart tests do.
    httplib::Client c("127.0.0.1", server_.port());
    c.set_read_timeout(10, 0);
    return c;
}

RawConnection::RawConnection(int port, const std::string& from) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    // The local port stays 0, which lets the kernel choose a free one; just the source address is
    // fixed.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd_);
        // Marks the connection as failed: `connected()` is then false and the destructor does not
        // close the descriptor twice.
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool RawConnection::send(const std::string& bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // The kernel may take just part of the data, hence the loop. Without MSG_NOSIGNAL, writing
        // to a connection the server has closed would end the test program with SIGPIPE.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

std::string RawConnection::receive(int timeoutMs, const std::string& until) {
    std::string in;
    // One deadline for the whole call, so data trickling in cannot stretch the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Searches everything received so far, so a marker split over two reads is found. The result
    // may run on past the marker, and on timeout or close it is whatever has arrived.
    while (fd_ >= 0 && in.find(until) == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        end - std::chrono::steady_clock::now())
                                        .count());
        pollfd p{fd_, POLLIN, 0};
        // `left` is tested first because `poll` takes a negative time as "wait forever".
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            break;
        char buf[4096];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        in.append(buf, static_cast<size_t>(n));
    }
    return in;
}

// Data still on its way is read and thrown away; end of stream or a receive error counts as
// closed. A connection that was not opened also gives true, so check `connected()` first.
bool RawConnection::closedByServer(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd_ >= 0) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        end - std::chrono::steady_clock::now())
                                        .count());
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            return false;
        char buf[4096];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0)
            return true;
    }
    return true;
}

std::string Reply::header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

Reply Rest::read(const httplib::Result& res) {
    Reply r;
    // With no response at all the status stays 0 and the body null.
    if (!res)
        return r;
    r.status = res->status;
    r.text = res->body;
    r.headers = res->headers;
    // An empty body is read as JSON null. Parsing has exceptions off, so other text that is not
    // JSON gives a discarded value instead of a throw.
    r.body = json::parse(res->body.empty() ? "null" : res->body, nullptr, false);
    return r;
}

// Starts with "&" so that it can be appended to `op()` or `as()`. The value is JSON text, so
// strings need their own quotes, which are encoded as %22.
std::string Rest::q(const std::string& name, const std::string& value) {
    return "&" + name + "=" + httplib::detail::encode_query_param(value);
}

Reply Rest::get(const std::string& path, const std::string& query,
                const httplib::Headers& headers) {
    return read(client_.Get(path + ".json?" + query, headers));
}

// A method other than PUT, PATCH or POST goes out as DELETE, and `body` is then not sent.
Reply Rest::send(const std::string& method, const std::string& path, const json& body,
                 const std::string& query, const httplib::Headers& headers) {
    std::string url = path + ".json?" + query;
    std::string text = body.dump();
    if (method == "PUT")
        return read(client_.Put(url, headers, text, "application/json"));
    if (method == "PATCH")
        return read(client_.Patch(url, headers, text, "application/json"));
    if (method == "POST")
        return read(client_.Post(url, headers, text, "application/json"));
    return read(client_.Delete(url, headers));
}

Reply Rest::auth(const std::string& operation, const json& body) {
    // The service's host name is the first part of the path on the local server.
    return read(
        client_.Post("/identitytoolkit.googleapis.com/v1/accounts:" + operation + "?key=local",
                     body.dump(), "application/json"));
}

Reply Rest::refresh(const std::string& form) {
    return read(client_.Post("/securetoken.googleapis.com/v1/token?key=local", form,
                             "application/x-www-form-urlencoded"));
}

Rest::Account Rest::anonymous() {
    Reply r = auth("signUp", {{"returnSecureToken", true}});
    // An error reply lacks these fields and gives an account of empty strings. `value` throws if
    // the body is not an object, as when no reply came.
    return {r.body.value("localId", ""), r.body.value("idToken", ""),
            r.body.value("refreshToken", "")};
}

Rest::Account Rest::emailAccount(const std::string& email, const std::string& password) {
    Reply r =
        auth("signUp", {{"email", email}, {"password", password}, {"returnSecureToken", true}});
    return {r.body.value("localId", ""), r.body.value("idToken", ""),
            r.body.value("refreshToken", "")};
}

}  // namespace backend::test
