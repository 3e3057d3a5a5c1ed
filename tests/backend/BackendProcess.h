#pragma once
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace backend::test {

// The real tobrin-backend program on a free loopback port with a temporary data folder.
class BackendProcess {
public:
    explicit BackendProcess(std::vector<std::string> extraArgs = {});
    ~BackendProcess();

    bool start();
    // SIGTERM and wait.
    void stop();
    // SIGKILL at once, as a crash would.
    void kill();
    int port() const { return port_; }
    const std::string& dataDir() const { return dataDir_; }
    httplib::Client client() const;

private:
    std::vector<std::string> extraArgs_;
    std::string dataDir_;
    int pid_ = -1;
    int port_ = 0;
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
