// tobrin-backend: the local stand-in for the game's hosted backend, and its operator commands.
#include "backend/BackendServer.h"
#include "backend/Database.h"
#include "backend/ServerLog.h"

#include <httplib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

using nlohmann::json;
using namespace backend;

namespace {

// Set only while a started server runs. It stays null for operator commands, and the handler does
// nothing then.
BackendServer* running = nullptr;

void onSignal(int) {
    if (running)
        std::thread([] { running->stop(); }).detach();
}

// Runs operator commands either on the running server (over REST with the operator secret)
// or, when no server holds the data folder, on the stored database directly.
class OperatorSession {
public:
    bool open(const BackendSettings& settings) {
        // Getting the folder's lock shows that no server is using it, so the database file can be
        // opened here. If the lock is taken, the commands go through the server that holds it.
        if (BackendServer::lockDataDir(settings.dataDir, lockFd_)) {
            direct_ = std::make_unique<Database>();
            return direct_->open(
                (std::filesystem::path(settings.dataDir) / "database.sqlite").string(), {});
        }
        std::ifstream in(std::filesystem::path(settings.dataDir) / "server.json");
        json where = json::parse(in, nullptr, false);
        secret_ = BackendServer::operatorSecret(settings.dataDir);
        // A missing or malformed server.json parses to a discarded value, which is not an object,
        // so it ends here as well.
        if (!where.is_object() || secret_.empty()) {
            std::cerr << "tobrin-backend: cannot find the running server of " << settings.dataDir
                      << "\n";
            return false;
        }
        // This does not connect yet; a server that cannot be reached shows up at the first
        // request.
        client_ = std::make_unique<httplib::Client>(where.value("host", "127.0.0.1"),
                                                    where.value("port", 0));
        return true;
    }

    // A path with nothing stored is a success that yields null. `params` is appended behind the
    // auth parameter, so it has to begin with '&'.
    bool get(const std::string& path, json& out, const std::string& params = "") {
        if (direct_) {
            auto p = Path::parse(path);
            if (!p)
                return false;
            auto view = direct_->view();
            const json* node = view.find(*p);
            out = node ? Database::toOutput(*node) : json(nullptr);
            // On the direct path any params are taken as a shallow read: {"u1":{...},"u2":{...}}
            // becomes {"u1":true,"u2":true}, leaving just the child names.
            if (!params.empty() && out.is_object())
                for (auto& [k, v] : out.items())
                    v = true;
            return true;
        }
        auto res = client_->Get(url(path) + params);
        if (!res || res->status != 200)
            return report(res);
        out = json::parse(res->body, nullptr, false);
        return true;
    }

    // `method` is a REST verb in both modes. On the direct path PATCH becomes an Update and the
    // others a Set, with DELETE setting null whatever `body` holds.
    bool write(const std::string& method, const std::string& path, const json& body) {
        if (direct_) {
            auto p = Path::parse(path);
            if (!p)
                return false;
            auto kind = method == "PATCH" ? Database::WriteKind::Update : Database::WriteKind::Set;
            auto r = direct_->write(*p, kind, method == "DELETE" ? json(nullptr) : body,
                                    std::nullopt, nullptr);
            if (r.outcome != Database::Outcome::Done)
                std::cerr << "tobrin-backend: " << r.error << "\n";
            return r.outcome == Database::Outcome::Done;
        }
        httplib::Result res =
            method == "PUT"     ? client_->Put(url(path), body.dump(), "application/json")
            : method == "PATCH" ? client_->Patch(url(path), body.dump(), "application/json")
                                : client_->Delete(url(path));
        return res && res->status == 200 ? true : report(res);
    }

private:
    std::string url(const std::string& path) {
        // The secret is encoded so that characters such as '&' or '+' in it cannot break up the
        // query.
        return "/" + path + ".json?auth=" + httplib::detail::encode_query_param(secret_);
    }
    // Returns false in all cases so that callers can return its result directly. Without a
    // response there is no status to print, only the general message.
    static bool report(const httplib::Result& res) {
        std::cerr << "tobrin-backend: request failed"
                  << (res ? ": " + std::to_string(res->status) + " " + res->body : "") << "\n";
        return false;
    }

    int lockFd_ = -1;
    std::unique_ptr<Database> direct_;
    std::unique_ptr<httplib::Client> client_;
    std::string secret_;
};

// `words` must not be empty. The result is the exit code: 0 for success, 1 when the session, a
// read or a write fails, 2 for wrong usage or a malformed value.
int runCommand(const BackendSettings& settings, const std::vector<std::string>& words) {
    const std::string& command = words[0];
    // The count includes the command itself, so "set" with a path and a value needs 3.
    auto need = [&](size_t n) {
        if (words.size() == n)
            return true;
        std::cerr << BackendSettings::usage();
        return false;
    };
    OperatorSession session;
    if (command == "get" && need(2)) {
        json out;
        if (!session.open(settings) || !session.get(words[1], out))
            return 1;
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    if ((command == "set" || command == "update") && need(3)) {
        // Parsed before the session opens, so a malformed value touches nothing. A string needs
        // its JSON quotes: "abc" with them is accepted, a bare abc is not.
        json value = json::parse(words[2], nullptr, false);
        if (value.is_discarded()) {
            std::cerr << "tobrin-backend: the value is not JSON\n";
            return 2;
        }
        return session.open(settings) &&
                       session.write(command == "set" ? "PUT" : "PATCH", words[1], value)
                   ? 0
                   : 1;
    }
    if (command == "delete" && need(2))
        return session.open(settings) && session.write("DELETE", words[1], nullptr) ? 0 : 1;
    if (command == "new-week" && need(2)) {
        json seed = json::parse(words[1], nullptr, false);
        // 7 is accepted, while 7.0 is a floating-point number to the parser and is refused.
        if (!seed.is_number_integer()) {
            std::cerr << "tobrin-backend: the seed must be an integer\n";
            return 2;
        }
        json users;
        // Only the user ids are needed, so a shallow read spares fetching every user's data.
        if (!session.open(settings) || !session.get("users", users, "&shallow=true"))
            return 1;
        json scores = json::object();
        // The keys are paths below "users", such as "u1/gameData/weeklyRunScore", so one update
        // covers all users. With no users stored, `users` is null and the write is skipped.
        if (users.is_object())
            for (auto& [uid, v] : users.items())
                scores[uid + "/gameData/weeklyRunScore"] = 0;
        if (!scores.empty() && !session.write("PATCH", "users", scores))
            return 1;
        // The seed comes last: if clearing the scores fails, the old seed stays in place, and the
        // command can be repeated.
        if (!session.write("PUT", "serverData/weeklyRunSeed", seed))
            return 1;
        std::cout << "weekly seed " << seed.dump() << " published, " << scores.size()
                  << " weekly scores cleared\n";
        return 0;
    }
    // Reached by a known command whose word count was wrong; need() has already printed the usage.
    if (words.size() && (command == "get" || command == "set" || command == "update" ||
                         command == "delete" || command == "new-week"))
        return 2;
    std::cerr << "tobrin-backend: unknown command " << command << "\n" << BackendSettings::usage();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Looked for before parsing, so help is shown even when other arguments are wrong.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::cout << BackendSettings::usage();
            return 0;
        }
    }
    BackendSettings settings;
    std::vector<std::string> words;
    std::string error;
    if (!BackendSettings::parse(argc, argv, settings, words, error)) {
        std::cerr << "tobrin-backend: " << error << "\n" << BackendSettings::usage();
        return 2;
    }
    // Every file of the data folder (records, accounts, keys) is for the owner only.
    ::umask(077);
    // Commands come after the umask because one that works directly on the store may create files
    // too.
    if (!words.empty())
        return runCommand(settings, words);

    // Every connection and live stream is a descriptor: allow as many as the system lets us.
    rlimit files{};
    // Raises the soft limit to the hard one, for example from 1024 to 4096. If that is refused,
    // the server goes on with the limit it has.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    BackendServer server(settings);
    if (!server.start())
        return 1;
    running = &server;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Writing to a connection the reader has closed would otherwise end the process; ignored, the
    // write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    // A file that cannot grow (a size limit, a full disk) fails its write, which is reported;
    // it must not end the server.
    std::signal(SIGXFSZ, SIG_IGN);
    // The port comes from the started server, not the settings. std::endl flushes, so a program
    // reading this through a pipe sees the line at once.
    std::cout << "tobrin-backend listening on http://" << settings.host << ":" << server.port()
              << std::endl;
    ServerLog::info("tobrin-backend: data folder " + settings.dataDir);
    server.run();
    // Cleared before `server` is destroyed at the end of main, so that a later signal does not
    // reach it.
    running = nullptr;
    ServerLog::info("tobrin-backend: stopped");
    return 0;
}
