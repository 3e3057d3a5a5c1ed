/*
 * Keeps a local copy of one database location current from a server-sent event stream. connect()
 * obtains a token, open() starts the request, receive() cuts the bytes into events, and dispatch()
 * folds each put or patch into cache_ and gives the handler a snapshot. dropped() closes the
 * stream and schedules connect() again. connection_ rises when a stream is begun, dropped or
 * stopped, so a callback holding an older number does nothing; alive_ guards callbacks that
 * outlive the object.
 */
#include "platform/net/DatabaseListener.h"

#include <algorithm>

#include "platform/base/JsonRead.h"
#include "platform/base/Log.h"

namespace platform {

namespace {

// Writes `value` at `segments` under `root`, removing it for null and dropping objects
// left empty, as the database does.
void setAt(RestJson& root, const std::vector<std::string>& segments, size_t depth,
           const RestJson& value) {
    // A path of "/" has no segments, so the whole root is replaced at depth 0.
    if (depth == segments.size()) {
        root = value;
        return;
    }
    // An array cannot take a text key, so it becomes an object keyed by index, without its gaps:
    // ["a", null, "b"] turns into {"0": "a", "2": "b"}.
    if (root.is_array()) {
        RestJson asObject = RestJson::object();
        for (size_t i = 0; i < root.size(); ++i)
            if (!root[i].is_null())
                asObject[std::to_string(i)] = root[i];
        root = std::move(asObject);
    }
    if (!root.is_object()) {
        // Deleting below a plain value must leave that value alone; going on would replace it with
        // an object.
        if (value.is_null())
            return;
        root = RestJson::object();
    }
    const std::string& key = segments[depth];
    // This creates a null entry when the key is missing. If the call below leaves it null, it is
    // erased again, so deleting an absent key adds nothing.
    RestJson& child = root[key];
    setAt(child, segments, depth + 1, value);
    if (child.is_null() || (child.is_object() && child.empty()))
        root.erase(key);
    // Turning an emptied object into null lets the caller one level up remove it too: deleting a/b
    // from {"a": {"b": 1}} leaves null, not {"a": {}}.
    if (root.empty())
        root = RestJson();
}

}  // namespace

DatabaseListener::DatabaseListener(HttpClient& http, std::string databaseUrl, AuthClient* auth,
                                   DatabaseQuery query, Handler handler, double idleTimeout)
    : http_(http),
      base_(std::move(databaseUrl)),
      auth_(auth),
      query_(std::move(query)),
      handler_(std::move(handler)),
      idleTimeout_(idleTimeout) {
    // The token can arrive at once, so the request may already be sent before the constructor
    // returns; the members are all initialised by then.
    connect(false);
}

DatabaseListener::~DatabaseListener() {
    stop();
}

void DatabaseListener::stop() {
    stopped_ = true;
    connected_ = false;
    handler_ = nullptr;
    ++connection_;
    if (transfer_)
        transfer_->cancel();
    transfer_.reset();
}

DatabaseSnapshot DatabaseListener::value() const {
    return DatabaseSnapshot(query_.path().key(), cache_, query_.order(), query_.orderChild());
}

void DatabaseListener::connect(bool freshToken) {
    if (stopped_)
        return;
    // The number is taken before asking for the token, which may come in a later poll. If stop()
    // ran in between, the late answer must not open a stream.
    const uint64_t connection = ++connection_;
    std::weak_ptr<int> alive = alive_;
    auto then = [this, alive, connection](bool ok, const std::string& token) {
        if (alive.expired() || connection != connection_)
            return;
        if (!ok)
            dropped("the session could not be refreshed", true);
        else
            open(token);
    };
    if (auth_)
        auth_->withIdToken(then, freshToken);
    else
        then(true, {});
}

void DatabaseListener::open(const std::string& token) {
    HttpRequest r;
    r.url = base_ + query_.path().encoded() + ".json";
    std::string parameters = query_.parameters();
    if (!token.empty())
        parameters += (parameters.empty() ? "auth=" : "&auth=") + HttpClient::encode(token);
    if (!parameters.empty())
        r.url += "?" + parameters;
    r.headers = {"Accept: text/event-stream"};
    r.timeoutSeconds = 0;
    r.idleTimeoutSeconds = idleTimeout_;
    r.maxBodyBytes = kMaxEventBytes;
    // A stream can break in the middle of a line, and the leftover would corrupt the first event
    // of the next one. cache_ is kept, so value() still answers during a reconnect.
    line_.clear();
    event_.clear();
    data_.clear();
    const uint64_t connection = connection_;
    std::weak_ptr<int> alive = alive_;
    r.onData = [this, alive, connection](std::string_view piece) {
        if (alive.expired() || connection != connection_)
            return false;
        return receive(piece);
    };
    transfer_ = http_.send(std::move(r), [this, alive, connection](const HttpResponse& res) {
        if (alive.expired() || connection != connection_)
            return;
        // A live query has no natural end, so even a completed 200 answer leads to another
        // attempt. Only a 401 asks for a new token here.
        if (!res.transferred) {
            dropped(res.error, false);
        } else if (res.status != 200) {
            RestJson body = parseJson<RestJson>(res.body);
            std::string why =
                body.is_object() && body.contains("error") && body["error"].is_string()
                    ? body["error"].get<std::string>()
                    : std::string();
            dropped("HTTP " + std::to_string(res.status) + (why.empty() ? "" : " " + why),
                    res.status == 401);
        } else {
            dropped("the stream ended", false);
        }
    });
}

// Pieces may be cut anywhere, even inside a line, so line_, event_ and data_ carry the unfinished
// event from one call to the next.
bool DatabaseListener::receive(std::string_view piece) {
    const uint64_t connection = connection_;
    for (char c : piece) {
        if (c != '\n') {
            line_ += c;
            // The limit covers the data lines gathered so far plus the unfinished line, so an
            // event that never ends cannot grow without bound.
            if (line_.size() + data_.size() > kMaxEventBytes) {
                dropped("an event larger than the limit", false);
                return false;
            }
            continue;
        }
        if (!line_.empty() && line_.back() == '\r')
            line_.pop_back();
        if (line_.empty()) {
            if (!event_.empty() || !data_.empty()) {
                const std::string event = std::move(event_), data = std::move(data_);
                // A moved-from string has unspecified contents, so both are cleared before the
                // next event is gathered.
                event_.clear();
                data_.clear();
                if (!dispatch(event, data))
                    return false;
                // The handler may have called stop() during dispatch; the rest of the piece then
                // belongs to a closed stream.
                if (connection != connection_ || stopped_)
                    return false;
            }
        } else if (line_[0] != ':') {
            const size_t colon = line_.find(':');
            std::string field = line_.substr(0, colon);
            std::string value =
                colon == std::string::npos ? std::string() : line_.substr(colon + 1);
            // One space after the colon belongs to the format: "data: {}" and "data:{}" both give
            // "{}".
            if (!value.empty() && value[0] == ' ')
                value.erase(0, 1);
            if (field == "event") {
                event_ = value;
            } else if (field == "data") {
                if (!data_.empty())
                    data_ += '\n';
                data_ += value;
            }
        }
        line_.clear();
    }
    return true;
}

bool DatabaseListener::dispatch(const std::string& event, const std::string& data) {
    if (event == "keep-alive")
        return true;
    if (event == "cancel") {
        dropped("cancelled by the database", false);
        return false;
    }
    if (event == "auth_revoked") {
        dropped("the credential was revoked", true);
        return false;
    }
    // Unknown event names are skipped and the stream stays open.
    if (event != "put" && event != "patch")
        return true;
    // A patch must carry an object because apply() walks its members. After a malformed event the
    // copy can no longer be relied on, so the stream is reopened.
    RestJson message = parseJson<RestJson>(data);
    if (!message.is_object() || !message.contains("path") || !message["path"].is_string() ||
        !message.contains("data") || (event == "patch" && !message["data"].is_object())) {
        dropped("a malformed " + event + " event", false);
        return false;
    }
    const RestJson before = cache_;
    apply(message["path"].get<std::string>(), message["data"], event == "patch");
    connected_ = true;
    // A usable event shows the stream works, so the next drop starts again from the shortest pause
    // and is logged even if its reason is the same as before.
    retry_ = kFirstRetrySeconds;
    lastProblem_.clear();
    // A reopened stream may deliver the value already held, which is not reported twice. The first
    // value is reported even when it is null and so equals the initial cache.
    if (hasValue_ && cache_ == before)
        return true;
    hasValue_ = true;
    ++revision_;
    if (handler_) {
        // The copy keeps the running function alive if the handler calls stop(), which clears
        // handler_.
        Handler handler = handler_;
        handler(value());
    }
    return true;
}

void DatabaseListener::apply(const std::string& path, const RestJson& data, bool patch) {
    DatabasePath at = DatabasePath::parse(path);
    if (!at.valid())
        return;
    if (!patch) {
        setAt(cache_, at.segments(), 0, data);
        return;
    }
    // A patch replaces only the named children, and a key may itself be a path: {"b/c": 1} at "/a"
    // sets a/b/c and leaves the siblings of c alone.
    for (auto it = data.begin(); it != data.end(); ++it) {
        DatabasePath child = at.childPath(it.key());
        if (child.valid())
            setAt(cache_, child.segments(), 0, it.value());
    }
}

void DatabaseListener::dropped(const std::string& why, bool freshToken) {
    if (stopped_)
        return;
    connected_ = false;
    // Raised before the cancel, so a completion callback set off by it is ignored and cannot enter
    // dropped() again.
    ++connection_;
    if (transfer_)
        transfer_->cancel();
    transfer_.reset();
    // Repeated failures for the same reason are logged once, not at each attempt.
    if (why != lastProblem_)
        Log::warning("database: live value of " + query_.path().toString() + " dropped (" + why +
                     "); opening it again");
    lastProblem_ = why;
    // The pauses run 0.25, 0.5, 1, 2, 4 and 8 seconds, then stay at 10 until an event is accepted.
    const double pause = retry_;
    retry_ = std::min(kMaxRetrySeconds, retry_ * 2);
    std::weak_ptr<int> alive = alive_;
    http_.after(pause, [this, alive, freshToken] {
        if (alive.expired() || stopped_)
            return;
        ++reconnects_;
        connect(freshToken);
    });
}

}  // namespace platform
