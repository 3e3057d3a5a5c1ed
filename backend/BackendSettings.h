#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace backend {

// Where the server listens, where it keeps its data, and its tuning; read from a JSON config
// file and overridden by command-line flags.
struct BackendSettings {
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string dataDir = "tobrin-backend-data";
    std::string keyFile;    // empty: <dataDir>/signing.key
    std::string rulesFile;  // empty: no indexes, every child query is refused
    std::string projectId = "tobrin-local";
    std::string apiKey;  // empty: any key is accepted
    int tokenLifetimeSeconds = 3600;
    int scryptCostLog2 = 15;
    int keepAliveSeconds = 30;
    int threads = 32;           // request workers
    int maxConnections = 4096;  // open connections in all (streams included)
    int maxConnectionsPerAddress = 256;
    int readTimeoutSeconds = 5;   // for a request's headers, and each read of a body
    int idleTimeoutSeconds = 60;  // an idle keep-alive connection is closed after this
    long long maxBodyBytes = 16ll << 20;
    int maxFailedSignIns = 5;
    int lockoutSeconds = 60;
    nlohmann::json serverData;  // seeded under "serverData" on first start

    // Reads "--config FILE" first, then every other flag. Words that are not flags are returned
    // in `words` (the operator command). False with `error` on a bad flag or file.
    static bool parse(int argc, char** argv, BackendSettings& settings,
                      std::vector<std::string>& words, std::string& error);
    bool loadConfig(const std::string& file, std::string& error);
    std::string signingKeyPath() const;
    static std::string usage();
};

}  // namespace backend
