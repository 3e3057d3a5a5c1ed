#pragma once
#include "backend/BackendSettings.h"

#include <memory>
#include <string>

namespace backend {

class Database;

// The local stand-in for the hosted backend: database REST with live streams, the account
// service's REST endpoints and the time stamp, over one HTTP listener.
class BackendServer {
public:
    explicit BackendServer(BackendSettings settings);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Opens the data folder (taking its lock), the stores and the key, seeds the server values
    // and binds the listener. False, with a log line, when any of that fails.
    bool start();
    int port() const;
    // Serves until stop() is called.
    void run();
    void stop();
    Database& database();

    // The operator's database secret kept in the data folder (created when missing).
    static std::string operatorSecret(const std::string& dataDir);
    // Holds the data folder's lock for this process; false when another process holds it.
    static bool lockDataDir(const std::string& dataDir, int& fd);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace backend
