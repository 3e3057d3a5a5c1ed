/*
 * Fills one settings object from two sources: a JSON config file and the command line. The parse
 * method walks the arguments twice, first to load the config files and then to apply the other
 * flags, so a flag overrides the file wherever it stands on the line. Both steps write straight
 * into the caller's object over the defaults, and a failure returns false with a message while the
 * values assigned so far stay in place.
 */
#include "backend/BackendSettings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace backend {

using nlohmann::json;

namespace {

// The whole text must be a number: for "80x" std::stoi stops after 2 of 3 characters, so the
// result is false. On failure `out` keeps its old value.
bool toInt(const std::string& text, int& out) {
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        if (used != text.size())
            return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        // std::stoi throws both for text without a number and for one outside the range of int.
        return false;
    }
}

}  // namespace

std::string BackendSettings::usage() {
    return "usage: tobrin-backend [--config FILE] [--host ADDR] [--port N] [--data-dir DIR]\n"
           "                      [--key-file FILE] [--rules FILE] [--project-id ID]\n"
           "                      [--token-lifetime SECONDS] [--scrypt-cost LOG2]\n"
           "                      [--keep-alive SECONDS] [--threads N] [--max-connections N]\n"
           "                      [--max-connections-per-address N] [--read-timeout SECONDS]\n"
           "                      [--idle-timeout SECONDS] [--max-body-bytes N]\n"
           "                      [--lockout SECONDS] [COMMAND...]\n"
           "With no command the server runs. Operator commands:\n"
           "  get PATH            print the value at PATH\n"
           "  set PATH JSON       replace the value at PATH\n"
           "  update PATH JSON    merge the children of JSON into PATH\n"
           "  delete PATH         remove PATH\n"
           "  new-week SEED       publish a new weekly seed and clear every weekly score\n";
}

// Worked out on each call rather than stored, so a data folder changed by a later flag takes the
// default key path with it.
std::string BackendSettings::signingKeyPath() const {
    return keyFile.empty() ? (std::filesystem::path(dataDir) / "signing.key").string() : keyFile;
}

bool BackendSettings::loadConfig(const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read config file " + file;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last two arguments turn exceptions off and allow comments in the file. A syntax error
    // then gives a discarded value, which is not an object, so the test below catches both bad
    // JSON and JSON of another type.
    json config = json::parse(text.str(), nullptr, false, true);
    if (!config.is_object()) {
        error = "config file " + file + " is not a JSON object";
        return false;
    }
    // Relative paths in the file count from the file's own folder, not the working directory:
    // "data" in /etc/b/c.json becomes /etc/b/data. Paths given as flags are taken as they are.
    std::filesystem::path base = std::filesystem::path(file).parent_path();
    auto relative = [&](const std::string& p) {
        return std::filesystem::path(p).is_absolute() ? p : (base / p).string();
    };
    // A missing key keeps the current value, so several config files can be layered. A key of the
    // wrong type throws, and the keys read before it have already been applied.
    try {
        host = config.value("host", host);
        port = config.value("port", port);
        if (config.contains("dataDir"))
            dataDir = relative(config["dataDir"].get<std::string>());
        if (config.contains("keyFile"))
            keyFile = relative(config["keyFile"].get<std::string>());
        if (config.contains("rulesFile"))
            rulesFile = relative(config["rulesFile"].get<std::string>());
        projectId = config.value("projectId", projectId);
        apiKey = config.value("apiKey", apiKey);
        tokenLifetimeSeconds = config.value("tokenLifetimeSeconds", tokenLifetimeSeconds);
        scryptCostLog2 = config.value("scryptCostLog2", scryptCostLog2);
        keepAliveSeconds = config.value("keepAliveSeconds", keepAliveSeconds);
        threads = config.value("threads", threads);
        maxConnections = config.value("maxConnections", maxConnections);
        maxConnectionsPerAddress =
            config.value("maxConnectionsPerAddress", maxConnectionsPerAddress);
        readTimeoutSeconds = config.value("readTimeoutSeconds", readTimeoutSeconds);
        idleTimeoutSeconds = config.value("idleTimeoutSeconds", idleTimeoutSeconds);
        maxBodyBytes = config.value("maxBodyBytes", maxBodyBytes);
        maxFailedSignIns = config.value("maxFailedSignIns", maxFailedSignIns);
        lockoutSeconds = config.value("lockoutSeconds", lockoutSeconds);
        if (config.contains("serverData"))
            serverData = config["serverData"];
    } catch (const json::exception& e) {
        error = "config file " + file + ": " + e.what();
        return false;
    }
    return true;
}

// Needs argc to be at least 1, since the program name is skipped. On false the settings may be
// partly changed and should not be used.
bool BackendSettings::parse(int argc, char** argv, BackendSettings& s,
                            std::vector<std::string>& words, std::string& error) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Config files load in the order given. A "--config" at the very end has no pair here and is
    // reported as a missing value by the second loop.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--config" && !s.loadConfig(args[i + 1], error))
            return false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only a leading "--" marks a flag, so "set a -5" gives three words and the negative
        // number survives. Flags and words may be mixed.
        if (a.rfind("--", 0) != 0) {
            words.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "missing value after " + a;
            return false;
        }
        // Moving `i` on consumes the value, so it is never looked at as a flag or word, even when
        // it starts with dashes.
        const std::string& v = args[++i];
        bool ok = true;
        // Already loaded by the first pass; here the value only has to be stepped over.
        if (a == "--config")
            continue;
        else if (a == "--host")
            s.host = v;
        else if (a == "--port")
            ok = toInt(v, s.port) && s.port >= 0 && s.port < 65536;
        else if (a == "--data-dir")
            s.dataDir = v;
        else if (a == "--key-file")
            s.keyFile = v;
        else if (a == "--rules")
            s.rulesFile = v;
        else if (a == "--project-id")
            s.projectId = v;
        else if (a == "--token-lifetime")
            ok = toInt(v, s.tokenLifetimeSeconds) && s.tokenLifetimeSeconds > 0;
        else if (a == "--scrypt-cost")
            ok = toInt(v, s.scryptCostLog2) && s.scryptCostLog2 >= 10 && s.scryptCostLog2 <= 20;
        else if (a == "--keep-alive")
            ok = toInt(v, s.keepAliveSeconds) && s.keepAliveSeconds > 0;
        else if (a == "--threads")
            ok = toInt(v, s.threads) && s.threads >= 4;
        else if (a == "--max-connections")
            ok = toInt(v, s.maxConnections) && s.maxConnections >= 16;
        else if (a == "--max-connections-per-address")
            ok = toInt(v, s.maxConnectionsPerAddress) && s.maxConnectionsPerAddress >= 1;
        else if (a == "--read-timeout")
            ok = toInt(v, s.readTimeoutSeconds) && s.readTimeoutSeconds >= 1;
        else if (a == "--idle-timeout")
            ok = toInt(v, s.idleTimeoutSeconds) && s.idleTimeoutSeconds >= 1;
        else if (a == "--max-body-bytes") {
            // toInt writes an int while the field is a long long, so this goes through a local.
            // The flag therefore tops out at 2147483647.
            int mb = 0;
            ok = toInt(v, mb) && mb >= 1024;
            s.maxBodyBytes = mb;
        } else if (a == "--lockout")
            ok = toInt(v, s.lockoutSeconds) && s.lockoutSeconds >= 0;
        else {
            error = "unknown flag " + a;
            return false;
        }
        // The field may already hold the refused number: "--port 70000" stores 70000 and then
        // fails the range test.
        if (!ok) {
            error = "bad value for " + a + ": " + v;
            return false;
        }
    }
    return true;
}

}  // namespace backend
