/*
 * Serves account operations and a JSON tree over HTTP, and handles the setup and shutdown around
 * them. start() locks the data folder, opens the key, rules, database and accounts, then registers
 * the routes and binds the port; run() serves until listening ends and then shuts down. A database
 * request enters handleDatabase(), which checks parameters, path, credential and size, and moves
 * on to handleRead(), handleStream() or handleWrite(). A live stream leaves the HTTP handler: its
 * connection goes to the hub, which is fed by database events and calls back for values and token
 * checks.
 */
#include "backend/BackendServer.h"

#include "backend/AccessRules.h"
#include "backend/AuthService.h"
#include "backend/Crypto.h"
#include "backend/Database.h"
#include "backend/HttpFront.h"
#include "backend/JsonInput.h"
#include "backend/RulesFile.h"
#include "backend/ServerLog.h"
#include "backend/StreamHub.h"
#include "backend/TokenSigner.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>

namespace backend {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Base64url turns these 256 random bits into text without line breaks, which the one-line secret
// file needs.
constexpr size_t secretBytes = 32;
// A reader of a live stream that lets this much pile up is dropped.
constexpr size_t maxStreamBacklog = 8u << 20;

// Accepted by handleDatabase() without effect there, so a client that sends them does not get the
// 400 for unknown names. The method override is listed because the POST route has already read it
// by then.
const std::set<std::string> ignoredParameters = {
    "timeout", "writeSizeLimit", "format", "download", "ns", "x-http-method-override"};

// The message passes through the JSON writer because some messages contain quotes, such as the one
// about a missing ".indexOn", and would break the body if pasted in raw.
std::string errorBody(const std::string& message) {
    return "{\n  \"error\" : " + json(message).dump() + "\n}";
}

// A missing parameter and an empty one both come back as an empty string; where the difference
// matters, as for "auth" in callerFor(), test with count() first.
std::string param(const httplib::Params& params, const char* name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(errorBody(message), "application/json; charset=utf-8");
}

// Only the first line counts. A missing file or an empty first line means there is no secret yet:
// the result is then empty, or a fresh secret when `create` is set. An existing secret is returned
// unchanged, so it survives restarts.
std::string readSecretFile(const std::string& file, bool create) {
    std::ifstream in(file);
    std::string text;
    if (in && std::getline(in, text) && !text.empty())
        return text;
    if (!create)
        return {};
    std::string secret = Crypto::base64Url(Crypto::randomBytes(secretBytes));
    // O_TRUNC clears a file that was there without a usable first line; a newly created one gets
    // mode 0600, so other users cannot read it.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return {};
    std::string line = secret + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::fsync(fd);
    ::close(fd);
    // A short write yields an empty string, which start() takes as failure, so the server does not
    // run with a secret the file does not hold.
    return ok ? secret : std::string();
}

// The URL's parameters, decoded. A name given twice is refused: the hosted service allows one
// of each.
bool urlParameters(const std::string& target, httplib::Params& params, std::string& error) {
    // A URL without a query is a success that leaves `params` untouched.
    size_t mark = target.find('?');
    if (mark == std::string::npos)
        return true;
    std::string text = target.substr(mark + 1);
    size_t start = 0;
    // Walks the pieces between ampersands; `start` passes the end of the text after the last piece
    // and ends the loop. "a=1&&b" gives a = "1", skips the empty middle piece and gives b = "".
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        // Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of the value.
        // Only the first equals sign divides: "auth=x=y" gives the value "x=y".
        size_t eq = piece.find('=');
        std::string name = httplib::detail::decode_url(piece.substr(0, eq), true);
        std::string value = eq == std::string::npos
                                ? std::string()
                                : httplib::detail::decode_url(piece.substr(eq + 1), true);
        // Names are compared after decoding, so "auth" and "%61uth" count as the same parameter
        // given twice.
        if (params.count(name)) {
            error = "Only one " + name + " is allowed";
            return false;
        }
        params.emplace(std::move(name), std::move(value));
    }
    return true;
}

// Tells whether bytes may still wait on the connection. A chunked body has no Content-Length,
// hence the second test; "Content-Length: 0" alone means no body.
bool hasBody(const httplib::Request& req) {
    std::string length = req.get_header_value("Content-Length");
    return (!length.empty() && length != "0") || req.has_header("Transfer-Encoding");
}

}  // namespace

// State and request handling of one server. Members are destroyed in reverse order, so the hub,
// whose callbacks reach into the database, accounts and rules, must stay declared after them.
struct BackendServer::Impl {
    BackendSettings settings;
    std::unique_ptr<HttpFront> http;
    Database database;
    AuthService auth;
    TokenSigner signer;
    RulesFile rules;
    std::unique_ptr<StreamHub> hub;
    // Whoever sends this text as the "auth" parameter becomes the operator; start() does not
    // continue with an empty one.
    std::string operatorSecret;
    // Stays -1 until start() tries to bind; run() serves only when it is above zero.
    int port = -1;
    // The folder lock lasts as long as this descriptor is open; -1 means no lock is held.
    int lockFd = -1;
    // The database subscription's id, with 0 meaning not subscribed.
    int listener = 0;

    bool start();
    // Ends the streams, the connections and their threads.
    void shutdown();
    void routes();
    // False means the 401 is already in `res` and the handler must just return. `token` and
    // `expires` may be null when the caller does not need them.
    bool callerFor(const httplib::Params& params, httplib::Response& res, Caller& caller,
                   std::string* token, int64_t* expires);
    void handleDatabase(const std::string& method, const httplib::Request& req,
                        httplib::Response& res, const httplib::ContentReader* reader);
    void handleRead(const Path& path, const Caller& caller, const httplib::Params& params,
                    const httplib::Request& req, httplib::Response& res);
    void handleStream(const Path& path, const Caller& caller, const std::string& token,
                      int64_t tokenExpires, std::optional<Query> query, httplib::Response& res);
    void handleWrite(const std::string& method, const Path& path, const Caller& caller,
                     const httplib::Params& params, const httplib::Request& req,
                     const std::string& text, httplib::Response& res);
    bool checkApiKey(const httplib::Request& req, httplib::Response& res);
    // The refusal of a query the caller may not make, or of a missing index; false when sent.
    bool queryAllowed(const Path& path, const Caller& caller, const std::optional<Query>& query,
                      httplib::Response& res);
    // The value a caller sees at a location, or a query's result there (output form).
    // `marked` runs while the database is still held.
    json readValue(const Path& path, const Caller& caller, const std::optional<Query>& query,
                   const std::function<void()>& marked = {});
};

BackendServer::BackendServer(BackendSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = std::move(settings);
}

// Also covers a server that never ran or whose start() failed part way, which is why shutdown()
// checks each part before using it. The folder lock is given up only after the streams and
// connections have ended.
BackendServer::~BackendServer() {
    impl_->shutdown();
    if (impl_->lockFd >= 0)
        ::close(impl_->lockFd);
}

bool BackendServer::start() {
    return impl_->start();
}
int BackendServer::port() const {
    return impl_->port;
}
Database& BackendServer::database() {
    return impl_->database;
}

// After a failed start there is no bound port, so this goes straight to the cleanup.
void BackendServer::run() {
    if (impl_->port > 0)
        impl_->http->serve();
    impl_->shutdown();
}

// Only ends the listening. Streams and connections are ended by shutdown(), which run() calls once
// serve() returns.
void BackendServer::stop() {
    if (impl_->http)
        impl_->http->stopListening();
}

// The hub object stays allocated after stop(), so an event arriving before the unsubscribe still
// finds a valid target. Clearing `listener` keeps a second call, from the destructor after run(),
// from unsubscribing twice.
void BackendServer::Impl::shutdown() {
    if (hub)
        hub->stop();
    if (http)
        http->shutdown();
    if (listener) {
        database.unsubscribe(listener);
        listener = 0;
    }
}

// Reads without creating and without taking the folder lock, so it can be used beside a running
// server. The result is empty when no secret has been written yet.
std::string BackendServer::operatorSecret(const std::string& dataDir) {
    return readSecretFile((fs::path(dataDir) / "operator.secret").string(), false);
}

// Keeps two servers from using one data folder. On success the caller owns `fd` and releases the
// lock by closing it; on failure `fd` is negative. The error from creating the folder is not
// examined, since a folder that is not there makes the open below fail.
bool BackendServer::lockDataDir(const std::string& dataDir, int& fd) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    ::chmod(dataDir.c_str(), 0700);
    fd = ::open((fs::path(dataDir) / "lock").c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB fails at once instead of waiting for the other server. The system drops the lock
    // when the holding process ends, so a leftover lock file does not block the next start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        return false;
    }
    return true;
}

// Stops at the first failure and leaves what was already opened to the destructor. The order
// matters: the lock comes before any other file in the folder is touched, the key before the
// accounts that sign with it, and the rules before the database that takes its indexes from them.
bool BackendServer::Impl::start() {
    const BackendSettings& s = settings;
    if (!lockDataDir(s.dataDir, lockFd)) {
        ServerLog::error("data folder " + s.dataDir +
                         " cannot be opened or is in use by another server");
        return false;
    }
    if (!signer.openKeyFile(s.signingKeyPath()))
        return false;
    operatorSecret = readSecretFile((fs::path(s.dataDir) / "operator.secret").string(), true);
    if (operatorSecret.empty()) {
        ServerLog::error("cannot create the operator secret in " + s.dataDir);
        return false;
    }
    if (!s.rulesFile.empty() && !rules.load(s.rulesFile))
        return false;
    if (s.rulesFile.empty())
        ServerLog::warning("no rules file: every query by child or value will be refused");
    if (!database.open((fs::path(s.dataDir) / "database.sqlite").string(), rules.fixedIndexes()))
        return false;
    std::string outbox = (fs::path(s.dataDir) / "outbox").string();
    std::error_code ec;
    fs::create_directories(outbox, ec);
    AuthService::Options options;
    options.projectId = s.projectId;
    options.scryptCostLog2 = s.scryptCostLog2;
    options.tokenLifetimeSeconds = s.tokenLifetimeSeconds;
    options.maxFailedSignIns = s.maxFailedSignIns;
    options.lockoutSeconds = s.lockoutSeconds;
    options.outboxDir = outbox;
    // The first callback computes what a watcher sees, the second tells whether its token still
    // holds. The hub must exist before the account hooks and the database subscription below,
    // since both call it through this pointer.
    hub = std::make_unique<StreamHub>(
        [this](const StreamHub::Watch& watch, const std::function<void()>& marked) {
            return readValue(watch.path, watch.caller, watch.query, marked);
        },
        [this](const std::string& token) {
            std::string uid;
            return auth.check(token, uid) == AuthService::TokenState::Valid;
        },
        s.keepAliveSeconds, maxStreamBacklog);
    if (!auth.open((fs::path(s.dataDir) / "accounts.sqlite").string(), signer, options))
        return false;
    // The account service makes this call outside its own lock, which leaves the hub free to come
    // back into auth.check() through the callback above.
    auth.onTokensRevoked = [this] { hub->recheckAuth(); };
    auth.onAccountDeleted = [this](const std::string& uid) {
        // An account's records go with it.
        database.write(Path({"users", uid}), Database::WriteKind::Set, nullptr, std::nullopt,
                       nullptr);
    };
    // Seeding happens only while nothing is stored at serverData, so values changed later are not
    // overwritten by the config file at the next start.
    bool seeded = database.view().find(Path({"serverData"})) != nullptr;
    if (!seeded && !s.serverData.is_null()) {
        // No tag condition and no access check are passed because the server itself is the writer.
        // A failure is logged, but the start goes on.
        auto r = database.write(Path({"serverData"}), Database::WriteKind::Set, s.serverData,
                                std::nullopt, nullptr);
        if (r.outcome != Database::Outcome::Done)
            ServerLog::error("server values could not be seeded: " + r.error);
        else
            ServerLog::info("server values seeded from the config file");
    }
    HttpFront::Limits limits;
    limits.workers = static_cast<size_t>(s.threads);
    limits.maxConnections = static_cast<size_t>(s.maxConnections);
    limits.maxPerAddress = static_cast<size_t>(s.maxConnectionsPerAddress);
    // Settings are in seconds and limits in milliseconds: 30 becomes 30000. Headers and body share
    // one setting.
    limits.headerTimeoutMs = s.readTimeoutSeconds * 1000;
    limits.readTimeoutMs = s.readTimeoutSeconds * 1000;
    limits.idleTimeoutMs = s.idleTimeoutSeconds * 1000;
    http = std::make_unique<HttpFront>(limits);
    http->set_payload_max_length(static_cast<size_t>(s.maxBodyBytes));
    // From here on, database events reach the hub. Seeding is already done, so it produces no
    // events for streams.
    listener = database.subscribe([this](const Database::Event& e) { hub->publish(e); });
    hub->start();
    routes();
    // Port 0 lets the system pick a free port, and the number it picked is kept. A fixed port that
    // cannot be bound becomes -1, so one test below covers both cases.
    port = s.port == 0 ? http->bind_to_any_port(s.host)
                       : (http->bind_to_port(s.host, s.port) ? s.port : -1);
    if (port <= 0) {
        ServerLog::error("cannot listen on " + s.host + ":" + std::to_string(s.port));
        return false;
    }
    http->widenBacklog();
    // Written after binding so that it holds the real port, which matters when the configured one
    // was 0.
    std::ofstream((fs::path(s.dataDir) / "server.json").string())
        << json{{"host", s.host}, {"port", port}}.dump() << "\n";
    return true;
}

// The parameter must be present even when no key is configured; an empty setting means its value
// is not compared. A missing key gets 403, a wrong one the default 400, and false means the answer
// is already filled in.
bool BackendServer::Impl::checkApiKey(const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("key")) {
        auto r = AuthService::error("The request is missing a valid API key.", 403);
        res.status = r.status;
        res.set_content(r.body.dump(), "application/json");
        return false;
    }
    if (!settings.apiKey.empty() && req.get_param_value("key") != settings.apiKey) {
        auto r = AuthService::error("API key not valid. Please pass a valid API key.");
        res.status = r.status;
        res.set_content(r.body.dump(), "application/json");
        return false;
    }
    return true;
}

void BackendServer::Impl::routes() {
    // Whole seconds since the epoch, answered without key or credential.
    http->Get("/timestamp", [](const httplib::Request&, httplib::Response& res) {
        auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        res.set_content(std::to_string(now), "text/plain");
    });
    auto accounts = [this](const httplib::Request& req, httplib::Response& res) {
        if (!checkApiKey(req, res))
            return;
        // An empty body is read as an empty object, so the operation itself decides which fields
        // it misses instead of a parse error being sent.
        std::optional<json> body = JsonInput::parse(req.body.empty() ? "{}" : req.body);
        // Group 1 is the optional host prefix, so the operation is group 2: "/v1/accounts:lookup"
        // gives "lookup".
        AuthService::Reply reply = !body ? AuthService::error("INVALID_JSON_PAYLOAD")
                                         : auth.handle(req.matches[2], *body, req.remote_addr);
        res.status = reply.status;
        res.set_content(reply.body.dump(), "application/json; charset=utf-8");
    };
    http->Post(R"(/(identitytoolkit\.googleapis\.com/)?v1/accounts:(\w+))", accounts);
    auto token = [this](const httplib::Request& req, httplib::Response& res) {
        if (!checkApiKey(req, res))
            return;
        std::map<std::string, std::string> fields;
        std::optional<json> body = JsonInput::parse(req.body);
        // JSON is tried first, and whatever is not a JSON object is read as a form: "a=1&b=2" does
        // not parse as JSON and becomes two fields. JSON members that are not strings are left
        // out, as refresh() takes text only.
        if (body && body->is_object()) {
            for (auto it = body->begin(); it != body->end(); ++it)
                if (it->is_string())
                    fields[it.key()] = it->get<std::string>();
        } else {
            httplib::Params form;
            httplib::detail::parse_query_text(req.body, form);
            for (auto& [k, v] : form)
                fields[k] = v;
        }
        AuthService::Reply reply = auth.refresh(fields);
        res.status = reply.status;
        res.set_content(reply.body.dump(), "application/json; charset=utf-8");
    };
    http->Post(R"(/(securetoken\.googleapis\.com/)?v1/token)", token);

    // Any byte may stand in a path here, so that a key with a line break is refused as a bad
    // key rather than not found.
    const char* data = R"(/([\s\S]*)\.json)";
    // The null reader tells handleDatabase() that there is no body to read or to leave behind.
    http->Get(data,
              [this](const auto& req, auto& res) { handleDatabase("GET", req, res, nullptr); });
    // Writes decide on the path and the credential before their body is read.
    using Reader = const httplib::ContentReader&;
    http->Put(data, [this](const auto& req, auto& res, Reader r) {
        handleDatabase("PUT", req, res, &r);
    });
    http->Patch(data, [this](const auto& req, auto& res, Reader r) {
        handleDatabase("PATCH", req, res, &r);
    });
    http->Delete(data, [this](const auto& req, auto& res, Reader r) {
        handleDatabase("DELETE", req, res, &r);
    });
    http->Post(data, [this](const auto& req, auto& res, Reader r) {
        // Lets a client that can only POST ask for another method. The header wins; the URL
        // parameter is looked at only when the header is absent or empty.
        std::string method = req.get_header_value("X-HTTP-Method-Override");
        if (method.empty()) {
            httplib::Params params;
            std::string ignored;
            // A faulty URL is not reported here, because handleDatabase() parses it again and
            // sends the error.
            urlParameters(req.target, params, ignored);
            auto it = params.find("x-http-method-override");
            if (it != params.end())
                method = it->second;
        }
        // handleDatabase() compares upper-case names, so "patch" must become "PATCH". The cast to
        // unsigned char is needed because toupper() is undefined for negative values.
        for (char& c : method)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        handleDatabase(method.empty() ? "POST" : method, req, res, &r);
    });
    // A client that waits for "100 Continue" before its body is refused at once when no write
    // of its could be allowed, so the body is never sent.
    http->set_expect_100_continue_handler(
        [this](const httplib::Request& req, httplib::Response& res) {
            const std::string suffix = ".json";
            // Returning 100 lets the request continue to its normal route, which also answers what
            // this handler does not judge.
            if (req.method == "GET" || req.path.size() < suffix.size() ||
                req.path.compare(req.path.size() - suffix.size(), suffix.size(), suffix) != 0)
                return 100;
            httplib::Params params;
            std::string error;
            std::optional<Path> path =
                urlParameters(req.target, params, error)
                    ? Path::parse(req.path.substr(0, req.path.size() - suffix.size()))
                    : std::nullopt;
            Caller caller;
            httplib::Response ignored;
            // A bad path or credential also continues, so that the route can send its specific
            // message; what callerFor() wrote into `ignored` is dropped.
            if (!path || !callerFor(params, ignored, caller, nullptr, nullptr) ||
                AccessRules::mayWriteBelow(caller, *path))
                return 100;
            sendError(res, 401, "Permission denied");
            // Closing after the answer keeps a body that is sent all the same from being taken for
            // the next request.
            HttpFront::closeAfter();
            return 401;
        });
    // Fills in only a 404 that has no body, so errors written by the handlers keep their own text.
    http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty() && res.status == 404)
            res.set_content(errorBody("Not found"), "application/json");
    });
    http->set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            sendError(res, 500, "Internal server error.");
        });
}

// Without an "auth" parameter the caller stays at its default and the access rules decide what it
// may do. An empty "auth=" is not the same: it goes through the checks below like any other
// credential.
bool BackendServer::Impl::callerFor(const httplib::Params& params, httplib::Response& res,
                                    Caller& caller, std::string* token, int64_t* expires) {
    if (!params.count("auth"))
        return true;
    std::string credential = param(params, "auth");
    if (token)
        *token = credential;
    // Constant-time comparison keeps the response time from showing how much of a guess was right.
    // `expires` is left alone here, so the operator keeps the caller's initial value.
    if (Crypto::equalConstantTime(credential, operatorSecret)) {
        caller.kind = Caller::Kind::Operator;
        return true;
    }
    std::string uid;
    switch (auth.check(credential, uid, expires)) {
        case AuthService::TokenState::Valid:
            caller = {Caller::Kind::Player, uid};
            return true;
        // Revoked and expired tokens get the same text, so a client sees no difference between
        // them.
        case AuthService::TokenState::Expired:
        case AuthService::TokenState::Revoked:
            sendError(res, 401, "Auth token is expired");
            return false;
        case AuthService::TokenState::Invalid:
            sendError(res, 401, "Could not parse auth token.");
            return false;
    }
    return false;
}

// Checks run from cheap to costly: parameters, path, credential, method, permission, declared
// length, and only then the body. A request that fails early therefore costs no body transfer.
void BackendServer::Impl::handleDatabase(const std::string& method, const httplib::Request& req,
                                         httplib::Response& res,
                                         const httplib::ContentReader* reader) {
    // A refusal before the body is read ends the connection: the body is left unread.
    auto refuse = [&](int status, const std::string& message) {
        sendError(res, status, message);
        if (reader && hasBody(req))
            HttpFront::closeAfter();
    };
    // Parameters come from the URL only: a form-encoded body is data, not parameters.
    httplib::Params params;
    std::string error;
    if (!urlParameters(req.target, params, error))
        return refuse(400, error);
    // Unknown names are refused rather than skipped; otherwise a mistyped filter would quietly
    // return unfiltered data.
    for (const auto& [name, value] : params) {
        if (name == "auth" || name == "print" || name == "shallow" ||
            Query::isQueryParameter(name) || ignoredParameters.count(name))
            continue;
        return refuse(400, "Unsupported query parameter: " + name);
    }
    std::optional<Path> path = Path::parse(req.matches[1].str(), &error);
    if (!path)
        return refuse(400, error);
    Caller caller;
    std::string token;
    int64_t expires = 0;
    // callerFor() has already written the answer, so only the unread body is left to deal with.
    if (!callerFor(params, res, caller, &token, &expires)) {
        if (reader && hasBody(req))
            HttpFront::closeAfter();
        return;
    }
    if (method == "GET") {
        // A read the rules refuse is refused whatever else is wrong with it.
        if (req.has_header("if-match") && !AccessRules::canRead(caller, *path))
            return refuse(401, "Permission denied");
        if (req.has_header("if-match"))
            return refuse(400, "if-match is not supported on GET requests");
        if (req.get_header_value("Accept").find("text/event-stream") != std::string::npos) {
            // A missing query is also an empty optional, so the error text is what marks a
            // failure.
            std::optional<Query> query = Query::parse(params, error);
            if (!error.empty())
                return refuse(400, error);
            handleStream(*path, caller, token, expires, query, res);
            return;
        }
        handleRead(*path, caller, params, req, res);
        return;
    }
    // The method may come from the override, so it can be any word at this point.
    if (method != "PUT" && method != "PATCH" && method != "POST" && method != "DELETE")
        return refuse(405, "Unsupported method " + method);
    // A first, coarse test on the path alone. The exact one needs the changes themselves and runs
    // inside the write in handleWrite().
    if (!AccessRules::mayWriteBelow(caller, *path))
        return refuse(401, "Permission denied");
    const size_t limit = static_cast<size_t>(settings.maxBodyBytes);
    const std::string tooLarge =
        "Invalid data; the request body is larger than " + std::to_string(limit) + " bytes.";
    // Refuses a declared size before reading anything. The tests must keep this order: at most 18
    // characters, all digits, always fit 64 bits, so stoull() can neither overflow nor throw.
    std::string length = req.get_header_value("Content-Length");
    if (!length.empty() &&
        (length.size() > 18 || length.find_first_not_of("0123456789") != std::string::npos ||
         std::stoull(length) > limit))
        return refuse(400, tooLarge);
    std::string body;
    bool over = false;
    if (reader && method != "DELETE") {
        bool complete = (*reader)([&](const char* data, size_t size) {
            // Tested before appending, so `body` never grows past the limit even when a chunked
            // request declares no length. With a limit of 10 and 8 bytes held, a piece of 2 fits
            // and a piece of 3 stops the reading.
            if (body.size() + size > limit) {
                over = true;
                return false;
            }
            body.append(data, size);
            return true;
        });
        // Stopping the reader also makes it report an incomplete body, so this must be tested
        // before `complete`.
        if (over)
            return refuse(400, tooLarge);
        if (!complete) {
            HttpFront::closeAfter();
            return sendError(res, 400, "Invalid data; the request body could not be read.");
        }
    } else if (reader && hasBody(req)) {
        // A DELETE takes no data; its body stays unread, so the connection cannot be used again.
        HttpFront::closeAfter();
    }
    handleWrite(method, *path, caller, params, req, body, res);
}

// Queries by key need no index, and the operator may query without one. For others the missing
// index is reported before the permission is tested. Handlers must return when this gives false,
// since the answer is already filled in.
bool BackendServer::Impl::queryAllowed(const Path& path, const Caller& caller,
                                       const std::optional<Query>& query, httplib::Response& res) {
    if (!query)
        return true;
    if (!query->byKey() && caller.kind != Caller::Kind::Operator &&
        !rules.isIndexed(path, query->indexName())) {
        sendError(res, 400,
                  "Index not defined, add \".indexOn\": \"" + query->indexName() +
                      "\", for path \"" + path.toString() + "\", to the rules");
        return false;
    }
    if (!AccessRules::canQuery(caller, path, *query)) {
        sendError(res, 401, "Permission denied");
        return false;
    }
    return true;
}

// Shared by plain reads and the hub, so both show a caller the same filtered value.
json BackendServer::Impl::readValue(const Path& path, const Caller& caller,
                                    const std::optional<Query>& query,
                                    const std::function<void()>& marked) {
    json out;
    {
        // The inner block releases the database before the filtering, which works on the copy in
        // `out`. `marked` runs before the value is read but under the same view, so whatever it
        // notes belongs to the same state of the data.
        Database::View view = database.view();
        if (marked)
            marked();
        if (query) {
            json picked = json::object();
            const json* node = view.find(path);
            for (const std::string& key : view.select(path, *query))
                if (node && node->contains(key))
                    picked[key] = (*node)[key];
            // Before filtering, a query without matches gives an empty object, while a plain read
            // of a missing node gives null.
            out = picked.empty() ? json::object() : Database::toOutput(picked);
        } else {
            const json* node = view.find(path);
            out = node ? Database::toOutput(*node) : json(nullptr);
        }
    }
    AccessRules::filter(caller, path, out);
    return out;
}

void BackendServer::Impl::handleRead(const Path& path, const Caller& caller,
                                     const httplib::Params& params, const httplib::Request& req,
                                     httplib::Response& res) {
    if (!AccessRules::canRead(caller, path)) {
        sendError(res, 401, "Permission denied");
        return;
    }
    std::string error;
    std::optional<Query> query = Query::parse(params, error);
    if (!error.empty()) {
        sendError(res, 400, error);
        return;
    }
    // Only the exact text "true" turns this on.
    bool shallow = param(params, "shallow") == "true";
    if (shallow && query) {
        sendError(res, 400, "shallow cannot be combined with query parameters");
        return;
    }
    if (!queryAllowed(path, caller, query, res))
        return;
    json value = readValue(path, caller, query);
    // Replaces nested children by true and keeps plain ones: {"a":{"b":1},"c":2} becomes
    // {"a":true,"c":2}. It works on the filtered value, and a plain value at the path itself is
    // left as it is.
    if (shallow && value.is_structured()) {
        json flat = json::object();
        // Arrays become objects keyed by index, with null gaps left out: [null,"x",{"k":1}]
        // becomes {"1":"x","2":true}.
        if (value.is_array()) {
            for (size_t i = 0; i < value.size(); ++i)
                if (!value[i].is_null())
                    flat[std::to_string(i)] = value[i].is_structured() ? json(true) : value[i];
        } else {
            for (auto it = value.begin(); it != value.end(); ++it)
                flat[it.key()] = it->is_structured() ? json(true) : *it;
        }
        value = flat;
    }
    // The tag hashes the whole answer: made only for a caller that asks for it.
    bool wantsTag = req.get_header_value("X-Firebase-ETag") == "true";
    if (wantsTag || req.has_header("if-none-match")) {
        // Computed from the filtered and possibly shallow value, so it stands for exactly what
        // this caller would receive.
        std::string tag = Database::etagOf(value);
        if (wantsTag)
            res.set_header("ETag", tag);
        if (req.has_header("if-none-match") && req.get_header_value("if-none-match") == tag) {
            res.status = 304;
            return;
        }
    }
    // Comes after the tag, so a silent read can still deliver an ETag.
    if (param(params, "print") == "silent") {
        res.status = 204;
        return;
    }
    res.set_content(param(params, "print") == "pretty" ? value.dump(2) : value.dump(),
                    "application/json; charset=utf-8");
}

// Expects that handleDatabase() has done the coarse permission test and read the whole body;
// `text` is not looked at for a DELETE.
void BackendServer::Impl::handleWrite(const std::string& method, const Path& path,
                                      const Caller& caller, const httplib::Params& params,
                                      const httplib::Request& req, const std::string& text,
                                      httplib::Response& res) {
    bool wantsTag = req.get_header_value("X-Firebase-ETag") == "true";
    std::optional<std::string> ifMatch;
    if (req.has_header("if-match"))
        ifMatch = req.get_header_value("if-match");
    if (method == "PATCH" && wantsTag) {
        sendError(res, 400, "X-Firebase-ETag is not supported on PATCH requests");
        return;
    }
    if ((method == "PATCH" || method == "POST") && ifMatch) {
        sendError(res, 400, "if-match is only supported on PUT and DELETE requests");
        return;
    }
    json body;
    // For a DELETE the body stays null, and setting null at the path is how the value is removed.
    if (method != "DELETE") {
        std::optional<json> parsed = JsonInput::parse(text);
        if (!parsed) {
            sendError(res, 400, "Invalid data; couldn't parse JSON object, array, or value.");
            return;
        }
        body = std::move(*parsed);
    }
    Database::WriteKind kind = method == "PATCH"  ? Database::WriteKind::Update
                               : method == "POST" ? Database::WriteKind::Push
                                                  : Database::WriteKind::Set;
    // The tag and the access check go into the write instead of being tested here, where the data
    // could change between the test and the write. The check sees the actual changes, not just the
    // path.
    Database::WriteResult r = database.write(
        path, kind, body, ifMatch,
        [&caller](const Database::View& view, const std::vector<Database::Change>& changes) {
            return AccessRules::canWrite(caller, view, changes);
        });
    switch (r.outcome) {
        case Database::Outcome::Done:
            break;
        case Database::Outcome::Invalid:
            sendError(res, 400, r.error);
            return;
        case Database::Outcome::Denied:
            sendError(res, 401, "Permission denied");
            return;
        case Database::Outcome::PreconditionFailed: {
            // The current value goes back only as far as the caller may read it.
            if (!AccessRules::canRead(caller, path)) {
                sendError(res, 401, "Permission denied");
                return;
            }
            json current = r.body;
            AccessRules::filter(caller, path, current);
            res.status = 412;
            // When filtering removed something, the stored tag no longer fits the body being sent,
            // so a new one is computed from what the caller sees.
            res.set_header("ETag", current == r.body ? r.etag : Database::etagOf(current));
            res.set_content(current.dump(), "application/json; charset=utf-8");
            return;
        }
        case Database::Outcome::StorageFailed:
            sendError(res, 500, r.error);
            return;
    }
    // A PATCH asking for a tag was refused above, so this concerns the other methods only.
    if (wantsTag)
        res.set_header("ETag", r.etag);
    if (param(params, "print") == "silent") {
        res.status = 204;
        return;
    }
    json out = method == "DELETE" ? json(nullptr) : r.body;
    res.set_content(param(params, "print") == "pretty" ? out.dump(2) : out.dump(),
                    "application/json; charset=utf-8");
}

// Applies the same read and query checks as a plain read, while an ordinary error answer is still
// possible, and then gives the connection away.
void BackendServer::Impl::handleStream(const Path& path, const Caller& caller,
                                       const std::string& token, int64_t tokenExpires,
                                       std::optional<Query> query, httplib::Response& res) {
    if (!AccessRules::canRead(caller, path)) {
        sendError(res, 401, "Permission denied");
        return;
    }
    if (!queryAllowed(path, caller, query, res))
        return;
    StreamHub::Watch watch;
    watch.path = path;
    watch.caller = caller;
    watch.token = token;
    // Only a player's token has an end time, in seconds since the epoch; 0 stands for callers
    // without one.
    watch.tokenExpires = caller.kind == Caller::Kind::Player ? tokenExpires : 0;
    // True when the watcher's view can differ from the stored data, through a query or the access
    // rules. It must be set before the next line moves `query` away.
    watch.filtered = query.has_value() || AccessRules::filters(caller, path);
    watch.query = std::move(query);
    res.set_header("Cache-Control", "no-cache");
    // Only the headers go out here; the stream loop writes every event after them.
    res.set_chunked_content_provider("text/event-stream",
                                     [](size_t, httplib::DataSink&) { return false; });
    // The lambda is mutable because it moves its captured watch on. The descriptor and the seat go
    // to the hub, which carries the stream from then on.
    HttpFront::handOver([this, watch = std::move(watch)](int fd, HttpFront::Seat seat) mutable {
        hub->add(fd, std::move(seat), std::move(watch));
    });
}

}  // namespace backend
