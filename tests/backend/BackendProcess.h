#pragma once
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/support/BackendLauncher.h"

namespace backend::test {

// The real tobrin-backend program on a free loopback port with a temporary data folder.
class BackendProcess {
public:
    explicit BackendProcess(std::vector<std::string> extraArgs = {});
    ~BackendProcess();

    bool start();
    // Files of the server may not grow past this many bytes (0: no limit), as on a full disk.
    void setFileSizeLimit(size_t bytes) { fileSizeLimit_ = bytes; }
    // SIGTERM and wait.
    void stop();
    // SIGKILL at once, as a crash would.
    void kill();
    int port() const { return server_.port(); }
    const std::string& dataDir() const { return dataDir_; }
    httplib::Client client() const;

private:
    std::vector<std::string> extraArgs_;
    std::string dataDir_;
    test_support::BackendLauncher server_;
    size_t fileSizeLimit_ = 0;
};

// A plain TCP connection to the server from a chosen loopback address (the whole of
// 127.0.0.0/8 is loopback), for requests no HTTP client would send.
class RawConnection {
public:
    RawConnection(int port, const std::string& from = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& bytes);
    // Reads until `until` is in what arrived, the server closes, or the time is up.
    std::string receive(int timeoutMs, const std::string& until = "\r\n\r\n");
    // True when the server has closed the connection (waits up to `timeoutMs`).
    bool closedByServer(int timeoutMs);
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// A response read as JSON.
struct Reply {
    int status = 0;
    nlohmann::json body;
    std::string text;
    httplib::Headers headers;
    std::string header(const std::string& name) const;
};

// Small REST client for the tests.
class Rest {
public:
    explicit Rest(const BackendProcess& server) : client_(server.client()) {}
    Reply get(const std::string& path, const std::string& query = "",
              const httplib::Headers& headers = {});
    Reply send(const std::string& method, const std::string& path, const nlohmann::json& body,
               const std::string& query = "", const httplib::Headers& headers = {});
    Reply auth(const std::string& operation, const nlohmann::json& body);
    Reply refresh(const std::string& form);
    // Anonymous account: {uid, idToken, refreshToken}.
    struct Account {
        std::string uid, idToken, refreshToken;
    };
    Account anonymous();
    Account emailAccount(const std::string& email, const std::string& password);
    static std::string q(const std::string& name, const std::string& value);
    httplib::Client& raw() { return client_; }

private:
    static Reply read(const httplib::Result& res);
    httplib::Client client_;
};

}  // namespace backend::test
