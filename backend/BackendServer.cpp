#include "backend/BackendServer.h"

#include "backend/AccessRules.h"
#include "backend/AuthService.h"
#include "backend/Crypto.h"
#include "backend/Database.h"
#include "backend/RulesFile.h"
#include "backend/ServerLog.h"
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

constexpr size_t maxBodyBytes = 256u << 20;
constexpr size_t secretBytes = 32;

const std::set<std::string> ignoredParameters = {
    "timeout", "writeSizeLimit", "format", "download", "ns", "x-http-method-override"};

std::string errorBody(const std::string& message) {
    return "{\n  \"error\" : " + json(message).dump() + "\n}";
}

std::string param(const httplib::Params& params, const char* name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(errorBody(message), "application/json; charset=utf-8");
}

std::string readSecretFile(const std::string& file, bool create) {
    std::ifstream in(file);
    std::string text;
    if (in && std::getline(in, text) && !text.empty())
        return text;
    if (!create)
        return {};
    std::string secret = Crypto::base64Url(Crypto::randomBytes(secretBytes));
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return {};
    std::string line = secret + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::fsync(fd);
    ::close(fd);
    return ok ? secret : std::string();
}

// One open live stream: the changes it has still to send.
struct Stream {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Database::Event> events;
    bool stopping = false;
    bool recheckAuth = false;
};

}  // namespace

struct BackendServer::Impl {
    BackendSettings settings;
    httplib::Server http;
    Database database;
    AuthService auth;
    TokenSigner signer;
    RulesFile rules;
    std::string operatorSecret;
    int port = -1;
    int lockFd = -1;
    std::mutex streamsMutex;
    std::set<std::shared_ptr<Stream>> streams;

    bool start();
    void routes();
    bool callerFor(const httplib::Params& params, httplib::Response& res, Caller& caller,
                   std::string* token);
    void handleDatabase(const std::string& method, const httplib::Request& req,
                        httplib::Response& res);
    void handleRead(const Path& path, const Caller& caller, const httplib::Params& params,
                    const httplib::Request& req, httplib::Response& res);
    void handleStream(const Path& path, const Caller& caller, const std::string& token,
                      std::optional<Query> query, httplib::Response& res);
    void handleWrite(const std::string& method, const Path& path, const Caller& caller,
                     const httplib::Params& params, const httplib::Request& req,
                     httplib::Response& res);
    bool checkApiKey(const httplib::Request& req, httplib::Response& res);
    // The value a caller sees at a location, or a query's result there (output form).
    json readValue(const Path& path, const Caller& caller, const std::optional<Query>& query);
    void wakeStreams(bool authChanged, bool stopping);
};

BackendServer::BackendServer(BackendSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = std::move(settings);
}

BackendServer::~BackendServer() {
    stop();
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

void BackendServer::run() {
    if (impl_->port > 0)
        impl_->http.listen_after_bind();
}

void BackendServer::stop() {
    impl_->wakeStreams(false, true);
    impl_->http.stop();
}

std::string BackendServer::operatorSecret(const std::string& dataDir) {
    return readSecretFile((fs::path(dataDir) / "operator.secret").string(), false);
}

bool BackendServer::lockDataDir(const std::string& dataDir, int& fd) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    ::chmod(dataDir.c_str(), 0700);
    fd = ::open((fs::path(dataDir) / "lock").c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        return false;
    }
    return true;
}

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
    if (!auth.open((fs::path(s.dataDir) / "accounts.sqlite").string(), signer, options))
        return false;
    auth.onTokensRevoked = [this] { wakeStreams(true, false); };
    auth.onAccountDeleted = [this](const std::string& uid) {
        // An account's records go with it.
        database.write(Path({"users", uid}), Database::WriteKind::Set, nullptr, std::nullopt,
                       nullptr);
    };
    bool seeded = database.view().find(Path({"serverData"})) != nullptr;
    if (!seeded && !s.serverData.is_null()) {
        auto r = database.write(Path({"serverData"}), Database::WriteKind::Set, s.serverData,
                                std::nullopt, nullptr);
        if (r.outcome != Database::Outcome::Done)
            ServerLog::error("server values could not be seeded: " + r.error);
        else
            ServerLog::info("server values seeded from the config file");
    }
    http.new_task_queue = [n = s.threads] { return new httplib::ThreadPool(n); };
    http.set_payload_max_length(maxBodyBytes);
    // Small JSON answers go out at once instead of waiting on delayed acknowledgements.
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(100000);
    routes();
    port = s.port == 0 ? http.bind_to_any_port(s.host)
                       : (http.bind_to_port(s.host, s.port) ? s.port : -1);
    if (port <= 0) {
        ServerLog::error("cannot listen on " + s.host + ":" + std::to_string(s.port));
        return false;
    }
    std::ofstream((fs::path(s.dataDir) / "server.json").string())
        << json{{"host", s.host}, {"port", port}}.dump() << "\n";
    return true;
}

void BackendServer::Impl::wakeStreams(bool authChanged, bool stopping) {
    std::lock_guard lock(streamsMutex);
    for (const auto& stream : streams) {
        std::lock_guard l(stream->mutex);
        stream->recheckAuth = stream->recheckAuth || authChanged;
        stream->stopping = stream->stopping || stopping;
        stream->wake.notify_all();
    }
}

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
    http.Get("/timestamp", [](const httplib::Request&, httplib::Response& res) {
        auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        res.set_content(std::to_string(now), "text/plain");
    });
    auto accounts = [this](const httplib::Request& req, httplib::Response& res) {
        if (!checkApiKey(req, res))
            return;
        json body = json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
        AuthService::Reply reply = body.is_discarded() ? AuthService::error("INVALID_JSON_PAYLOAD")
                                                       : auth.handle(req.matches[2], body);
        res.status = reply.status;
        res.set_content(reply.body.dump(), "application/json; charset=utf-8");
    };
    http.Post(R"(/(identitytoolkit\.googleapis\.com/)?v1/accounts:(\w+))", accounts);
    auto token = [this](const httplib::Request& req, httplib::Response& res) {
        if (!checkApiKey(req, res))
            return;
        std::map<std::string, std::string> fields;
        json body = json::parse(req.body, nullptr, false);
        if (body.is_object()) {
            for (auto it = body.begin(); it != body.end(); ++it)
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
    http.Post(R"(/(securetoken\.googleapis\.com/)?v1/token)", token);

    const char* data = R"(/(.*)\.json)";
    http.Get(data, [this](const auto& req, auto& res) { handleDatabase("GET", req, res); });
    http.Put(data, [this](const auto& req, auto& res) { handleDatabase("PUT", req, res); });
    http.Patch(data, [this](const auto& req, auto& res) { handleDatabase("PATCH", req, res); });
    http.Delete(data, [this](const auto& req, auto& res) { handleDatabase("DELETE", req, res); });
    http.Post(data, [this](const auto& req, auto& res) {
        std::string method = req.get_header_value("X-HTTP-Method-Override");
        if (method.empty())
            method = req.get_param_value("x-http-method-override");
        for (char& c : method)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        handleDatabase(method.empty() ? "POST" : method, req, res);
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty() && res.status == 404)
            res.set_content(errorBody("Not found"), "application/json");
    });
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            sendError(res, 500, "Internal server error.");
        });
}

bool BackendServer::Impl::callerFor(const httplib::Params& params, httplib::Response& res,
                                    Caller& caller, std::string* token) {
    if (!params.count("auth"))
        return true;
    std::string credential = param(params, "auth");
    if (token)
        *token = credential;
    if (Crypto::equalConstantTime(credential, operatorSecret)) {
        caller.kind = Caller::Kind::Operator;
        return true;
    }
    std::string uid;
    switch (auth.check(credential, uid)) {
        case AuthService::TokenState::Valid:
            caller = {Caller::Kind::Player, uid};
            return true;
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

void BackendServer::Impl::handleDatabase(const std::string& method, const httplib::Request& req,
                                         httplib::Response& res) {
    // Parameters come from the URL only: a form-encoded body is data, not parameters.
    httplib::Params params;
    size_t mark = req.target.find('?');
    if (mark != std::string::npos)
        httplib::detail::parse_query_text(req.target.substr(mark + 1), params);
    for (const auto& [name, value] : params) {
        if (name == "auth" || name == "print" || name == "shallow" ||
            Query::isQueryParameter(name) || ignoredParameters.count(name))
            continue;
        sendError(res, 400, "Unsupported query parameter: " + name);
        return;
    }
    std::string error;
    std::optional<Path> path = Path::parse(req.matches[1].str(), &error);
    if (!path) {
        sendError(res, 400, error);
        return;
    }
    Caller caller;
    std::string token;
    if (!callerFor(params, res, caller, &token))
        return;
    if (method == "GET") {
        if (req.has_header("if-match")) {
            sendError(res, 400, "if-match is not supported on GET requests");
            return;
        }
        if (req.get_header_value("Accept").find("text/event-stream") != std::string::npos) {
            std::optional<Query> query = Query::parse(params, error);
            if (!error.empty()) {
                sendError(res, 400, error);
                return;
            }
            handleStream(*path, caller, token, query, res);
            return;
        }
        handleRead(*path, caller, params, req, res);
        return;
    }
    if (method == "PUT" || method == "PATCH" || method == "POST" || method == "DELETE") {
        handleWrite(method, *path, caller, params, req, res);
        return;
    }
    sendError(res, 405, "Unsupported method " + method);
}

json BackendServer::Impl::readValue(const Path& path, const Caller& caller,
                                    const std::optional<Query>& query) {
    json out;
    {
        Database::View view = database.view();
        if (query) {
            json picked = json::object();
            const json* node = view.find(path);
            for (const std::string& key : view.select(path, *query))
                if (node && node->contains(key))
                    picked[key] = (*node)[key];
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
    bool shallow = param(params, "shallow") == "true";
    if (shallow && query) {
        sendError(res, 400, "shallow cannot be combined with query parameters");
        return;
    }
    if (query && !query->byKey() && caller.kind != Caller::Kind::Operator &&
        !rules.isIndexed(path, query->indexName())) {
        std::string name = query->indexName();
        sendError(res, 400,
                  "Index not defined, add \".indexOn\": \"" + name + "\", for path \"" +
                      path.toString() + "\", to the rules");
        return;
    }
    json value = readValue(path, caller, query);
    if (shallow && value.is_structured()) {
        json flat = json::object();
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
    std::string tag = Database::etagOf(value);
    if (req.get_header_value("X-Firebase-ETag") == "true")
        res.set_header("ETag", tag);
    if (req.has_header("if-none-match") && req.get_header_value("if-none-match") == tag) {
        res.status = 304;
        return;
    }
    if (param(params, "print") == "silent") {
        res.status = 204;
        return;
    }
    res.set_content(param(params, "print") == "pretty" ? value.dump(2) : value.dump(),
                    "application/json; charset=utf-8");
}

void BackendServer::Impl::handleWrite(const std::string& method, const Path& path,
                                      const Caller& caller, const httplib::Params& params,
                                      const httplib::Request& req, httplib::Response& res) {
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
    if (method != "DELETE") {
        body = json::parse(req.body, nullptr, false);
        if (req.body.empty() || body.is_discarded()) {
            sendError(res, 400, "Invalid data; couldn't parse JSON object, array, or value.");
            return;
        }
    }
    Database::WriteKind kind = method == "PATCH"  ? Database::WriteKind::Update
                               : method == "POST" ? Database::WriteKind::Push
                                                  : Database::WriteKind::Set;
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
        case Database::Outcome::PreconditionFailed:
            res.status = 412;
            res.set_header("ETag", r.etag);
            res.set_content(r.body.dump(), "application/json; charset=utf-8");
            return;
        case Database::Outcome::StorageFailed:
            sendError(res, 500, r.error);
            return;
    }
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

void BackendServer::Impl::handleStream(const Path& path, const Caller& caller,
                                       const std::string& token, std::optional<Query> query,
                                       httplib::Response& res) {
    if (!AccessRules::canRead(caller, path)) {
        sendError(res, 401, "Permission denied");
        return;
    }
    if (query && !query->byKey() && caller.kind != Caller::Kind::Operator &&
        !rules.isIndexed(path, query->indexName())) {
        sendError(res, 400,
                  "Index not defined, add \".indexOn\": \"" + query->indexName() +
                      "\", for path \"" + path.toString() + "\", to the rules");
        return;
    }
    auto stream = std::make_shared<Stream>();
    int listener = database.subscribe([stream](const Database::Event& e) {
        std::lock_guard lock(stream->mutex);
        stream->events.push_back(e);
        stream->wake.notify_all();
    });
    {
        std::lock_guard lock(streamsMutex);
        streams.insert(stream);
    }
    res.set_header("Cache-Control", "no-cache");
    auto started = std::make_shared<bool>(false);
    auto lastFull = std::make_shared<json>();
    bool filtered = query.has_value() || AccessRules::filters(caller, path);
    auto keepAlive = std::chrono::seconds(settings.keepAliveSeconds);
    auto send = [](httplib::DataSink& sink, const char* name, const json& data) {
        std::string text = std::string("event: ") + name + "\ndata: " + data.dump() + "\n\n";
        return sink.write(text.data(), text.size());
    };
    res.set_chunked_content_provider(
        "text/event-stream",
        [=, this](size_t, httplib::DataSink& sink) {
            if (!*started) {
                *started = true;
                *lastFull = readValue(path, caller, query);
                return send(sink, "put", {{"path", "/"}, {"data", *lastFull}});
            }
            std::deque<Database::Event> events;
            bool stopping = false, recheck = false;
            {
                std::unique_lock lock(stream->mutex);
                stream->wake.wait_for(lock, keepAlive, [&] {
                    return !stream->events.empty() || stream->stopping || stream->recheckAuth;
                });
                events.swap(stream->events);
                stopping = stream->stopping;
                recheck = stream->recheckAuth;
                stream->recheckAuth = false;
            }
            if (stopping) {
                send(sink, "cancel", "The server is shutting down.");
                sink.done();
                return true;
            }
            if (caller.kind == Caller::Kind::Player) {
                std::string uid;
                if (auth.check(token, uid) != AuthService::TokenState::Valid) {
                    send(sink, "auth_revoked", "credential is no longer valid");
                    sink.done();
                    return true;
                }
            }
            if (events.empty())
                return recheck ? true : send(sink, "keep-alive", nullptr);
            bool full = false;
            for (const Database::Event& e : events) {
                if (path.contains(e.path) && !filtered) {
                    std::string rel = "/" + path.relative(e.path).storageKey();
                    if (!send(sink, e.patch ? "patch" : "put", {{"path", rel}, {"data", e.data}}))
                        return false;
                    *lastFull = nullptr;
                } else if (path.contains(e.path) || e.path.contains(path)) {
                    full = true;
                }
            }
            if (full) {
                json now = readValue(path, caller, query);
                if (now != *lastFull || lastFull->is_null()) {
                    *lastFull = now;
                    return send(sink, "put", {{"path", "/"}, {"data", now}});
                }
            }
            return true;
        },
        [this, stream, listener](bool) {
            database.unsubscribe(listener);
            std::lock_guard lock(streamsMutex);
            streams.erase(stream);
        });
}

}  // namespace backend
