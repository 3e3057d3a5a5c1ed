/*
 * Drives web requests and timers from one libcurl multi handle. send() builds an Active, which
 * owns everything libcurl points into, and poll() moves it along: drop what was cancelled, let
 * libcurl work, collect what ended, hand over stream pieces, call completions, then run timers.
 * The libcurl callbacks only fill buffers in the Active; user handlers run after libcurl has
 * returned, so they may call send(), cancel() or after() themselves. Callers share the
 * HttpTransfer, which can outlive both the Active and the client.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace platform {

namespace {

constexpr long kMaxRedirects = 5;
constexpr size_t kMaxHeaderBytes = 64 * 1024;  // all header lines of one answer

size_t onWrite(char* data, size_t size, size_t count, void* user);
size_t onHeader(char* data, size_t size, size_t count, void* user);

}  // namespace

// libcurl holds raw pointers to this object and its buffers, so it stays at one heap address and
// only the unique_ptr moves. Its handle must be taken out of the multi handle before it is
// destroyed, as dropCancelled(), poll() and the client's destructor do.
struct HttpClient::Active {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpRequest request;
    std::shared_ptr<HttpTransfer> transfer;
    Completion onDone;
    std::string body;
    std::string pending;  // stream pieces not yet handed over
    std::vector<std::pair<std::string, std::string>> answerHeaders;
    size_t headerBytes = 0;
    bool tooLarge = false;
    bool stopped = false;  // the stream's reader asked to end
    char errors[CURL_ERROR_SIZE] = {};

    ~Active() {
        // The easy handle refers to the header list, so it goes first.
        if (easy)
            curl_easy_cleanup(easy);
        if (headers)
            curl_slist_free_all(headers);
    }
    // Only a 200 body goes to the reader; an error page collects in body and reaches the
    // completion handler instead.
    bool streaming() const {
        if (!request.onData)
            return false;
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code == 200;
    }
};

namespace {

// Returning less than the given length makes libcurl abort the transfer, and the flag set here
// lets finish() name the cause. For a stream the limit applies to the pieces waiting in pending,
// which deliverStreams() empties at each poll, not to the whole stream: with a limit of 100 and 90
// waiting, 11 more bytes end it.
size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* a = static_cast<HttpClient::Active*>(user);
    const size_t length = size * count;
    std::string& into = a->streaming() ? a->pending : a->body;
    if (a->stopped)
        return 0;
    if (into.size() + length > a->request.maxBodyBytes) {
        a->tooLarge = true;
        return 0;
    }
    into.append(data, length);
    return length;
}

// Splits each line at its first colon, so "Content-Type: text/html" becomes a name and a trimmed
// value. Lines without a name, including the blank one that ends the headers, are passed over. It
// returns the full length throughout, because anything less would abort the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* a = static_cast<HttpClient::Active*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    // Each answer (a redirect's, then the final one) starts with its status line.
    if (line.substr(0, 5) == "HTTP/") {
        // Forgets the headers of a redirect, leaving those of the final answer.
        a->answerHeaders.clear();
        a->headerBytes = 0;
        return length;
    }
    a->headerBytes += length;
    if (a->headerBytes > kMaxHeaderBytes)
        return length;  // the rest is not kept
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return length;
    auto trim = [](std::string_view v) {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
            v.remove_prefix(1);
        while (!v.empty() &&
               (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t'))
            v.remove_suffix(1);
        return v;
    };
    a->answerHeaders.emplace_back(std::string(trim(line.substr(0, colon))),
                                  std::string(trim(line.substr(colon + 1))));
    return length;
}

}  // namespace

// Folds only A to Z, so the match does not depend on the locale.
std::string HttpResponse::header(std::string_view name) const {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const auto& [n, v] : headers)
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(),
                       [&](char x, char y) { return lower(x) == lower(y); }))
            return v;
    return {};
}

HttpClient::HttpClient() {
    static std::once_flag once;
    // libcurl's global setup must precede its other calls and is done once per process, however
    // many clients exist.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
}

// Callers may still hold their transfers, so each is marked done with an error before its Active
// goes. Completion handlers are not called here.
HttpClient::~HttpClient() {
    for (auto& a : active_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), a->easy);
        a->transfer->response_.error = "the client was closed";
        a->transfer->done_ = true;
    }
    active_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

double HttpClient::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Works byte by byte, so a space (0x20) becomes "%20" and a multi-byte character becomes one
// escape per byte. The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127.
std::string HttpClient::encode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool HttpClient::isPrivateChannel(std::string_view url) {
    if (url.substr(0, 8) == "https://")
        return true;
    if (url.substr(0, 7) != "http://")
        return false;
    std::string_view rest = url.substr(7);
    const size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (authority.find('@') != std::string_view::npos)
        return false;
    std::string_view host;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        host = authority.substr(1, close - 1);
        return host == "::1";
    }
    // Cuts off the port, so "localhost:8080" is compared as "localhost".
    host = authority.substr(0, authority.find(':'));
    if (host == "localhost")
        return true;
    // 127.0.0.0/8, written as four decimal parts.
    if (host.substr(0, 4) != "127.")
        return false;
    int parts = 2;
    for (char c : host.substr(4)) {
        if (c == '.')
            ++parts;
        else if (c < '0' || c > '9')
            return false;
    }
    return parts == 4;
}

// Only queues the request; the transfer starts moving in the next poll(). The request is moved
// into the Active first, because the options below point into it.
std::shared_ptr<HttpTransfer> HttpClient::send(HttpRequest request, Completion onDone) {
    auto a = std::make_unique<Active>();
    a->request = std::move(request);
    a->transfer = std::make_shared<HttpTransfer>();
    a->onDone = std::move(onDone);
    a->easy = curl_easy_init();
    CURL* e = a->easy;
    const HttpRequest& r = a->request;
    const bool secure = r.url.rfind("https://", 0) == 0;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, a.get());
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, a->errors);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may never take an https request (and its credential) to plain http.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, a.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, a.get());
    if (r.timeoutSeconds > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutSeconds * 1000));
    if (r.connectTimeoutSeconds > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(r.connectTimeoutSeconds * 1000));
    if (r.idleTimeoutSeconds > 0) {
        // Fails when the speed stays below 1 byte per second for the given time. libcurl takes
        // whole seconds here, and rounding up keeps 0.5 from becoming 0, which would turn the
        // check off.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(std::ceil(r.idleTimeoutSeconds)));
    }
    if (r.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        // This changes only the method word; the POSTFIELDS options make libcurl send a body. A
        // POST or PUT with an empty body still announces a length of zero, while a DELETE without
        // one sends no body at all.
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        if (r.method != "DELETE" || !r.body.empty()) {
            // libcurl does not copy this data, so request.body must stay unchanged until the
            // transfer ends.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(r.body.size()));
        }
    }
    for (const std::string& h : r.headers)
        a->headers = curl_slist_append(a->headers, h.c_str());
    // An empty value removes libcurl's own "Expect: 100-continue", which could make a larger
    // upload wait for an interim answer.
    a->headers = curl_slist_append(a->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, a->headers);

    std::shared_ptr<HttpTransfer> transfer = a->transfer;
    curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
    active_.push_back(std::move(a));
    return transfer;
}

// Negative delays count as 0. The order number tells poll() which timers existed when it began.
void HttpClient::after(double seconds, std::function<void()> fn) {
    timers_.push_back({now() + std::max(0.0, seconds), timerOrder_++, std::move(fn)});
}

// A cancelled transfer still counts until the next poll() drops it.
size_t HttpClient::activeCount() const {
    return active_.size();
}

// cancel() only sets a flag; the connection is released here, at the start of the next poll(),
// without calling the completion handler.
void HttpClient::dropCancelled() {
    for (auto it = active_.begin(); it != active_.end();) {
        if ((*it)->transfer->cancelled_) {
            curl_multi_remove_handle(static_cast<CURLM*>(multi_), (*it)->easy);
            (*it)->transfer->response_.error = "cancelled";
            (*it)->transfer->done_ = true;
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
}

// Any answer that arrived in full counts as transferred, a 404 included. The tooLarge and stopped
// flags are read before the libcurl code, since both end in the same write error.
void HttpClient::finish(Active& a, int curlResult) {
    HttpTransfer& t = *a.transfer;
    HttpResponse& r = t.response_;
    long code = 0;
    curl_easy_getinfo(a.easy, CURLINFO_RESPONSE_CODE, &code);
    if (curlResult == CURLE_OK) {
        r.transferred = true;
        r.status = static_cast<int>(code);
        r.body = std::move(a.body);
        r.headers = std::move(a.answerHeaders);
    } else if (a.tooLarge) {
        r.error = "the answer is larger than " + std::to_string(a.request.maxBodyBytes) + " bytes";
    } else if (a.stopped) {
        r.error = "stopped by its reader";
    } else if (curlResult == CURLE_OPERATION_TIMEDOUT) {
        r.error = "timed out";
    } else {
        r.error = curl_easy_strerror(static_cast<CURLcode>(curlResult));
        if (a.errors[0])
            r.error += std::string(": ") + a.errors;
    }
    // Keeps the status of a failed transfer too, so a 500 whose page was too large still reports
    // 500; it stays 0 when no answer came.
    r.status = r.status ? r.status : static_cast<int>(code);
    // Set before the handler runs, so the handler already sees the transfer as done.
    t.done_ = true;
    if (!t.cancelled_ && a.onDone)
        a.onDone(r);
}

void HttpClient::deliverStreams() {
    // Collected first because a reader may call send(), which can reallocate active_; the Active
    // objects themselves do not move.
    std::vector<Active*> streams;
    for (auto& a : active_)
        if (a->request.onData && !a->pending.empty())
            streams.push_back(a.get());
    for (Active* a : streams) {
        if (a->transfer->cancelled_ || a->stopped)
            continue;
        std::string piece;
        // Swapped out before the call, so the reader gets each byte once and pending starts empty
        // for the next piece.
        piece.swap(a->pending);
        if (!a->request.onData(piece))
            a->stopped = true;
    }
}

void HttpClient::poll() {
    // Timers added by handlers during this poll get this number or a higher one and wait for the
    // next poll. If it is 7 here, a timer added by a completion gets order 7, and 7 < 7 fails even
    // with a delay of 0.
    const uint64_t timersBefore = timerOrder_;
    dropCancelled();
    CURLM* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);

    // Ended transfers move to a list of their own, so completions can start new requests without
    // disturbing the loop.
    std::vector<std::pair<std::unique_ptr<Active>, int>> finished;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE)
            continue;
        auto it = std::find_if(active_.begin(), active_.end(),
                               [&](const auto& a) { return a->easy == m->easy_handle; });
        if (it == active_.end())
            continue;
        curl_multi_remove_handle(multi, m->easy_handle);
        finished.emplace_back(std::move(*it), static_cast<int>(m->data.result));
        active_.erase(it);
    }
    for (auto& a : active_) {
        curl_off_t received = 0, expected = -1;
        curl_easy_getinfo(a->easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_getinfo(a->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        a->transfer->received_ = received;
        a->transfer->expected_ = expected;
    }
    deliverStreams();
    for (auto& [a, result] : finished) {
        // deliverStreams() looks only at active_, so the last piece of an ended stream is handed
        // over here, ahead of its completion. The reader's answer no longer matters, as there is
        // nothing left to stop.
        if (a->request.onData && !a->pending.empty() && !a->stopped && !a->transfer->cancelled_)
            a->request.onData(a->pending);
        curl_off_t received = 0;
        curl_easy_getinfo(a->easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        a->transfer->received_ = received;
        finish(*a, result);
    }

    const double t = now();
    // Due timers leave timers_ before any of them runs, because a timer may call after() and
    // change that list. They run in the order they were added, not by due time.
    std::vector<Timer> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->due <= t && it->order < timersBefore) {
            due.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    for (Timer& timer : due)
        timer.fn();
}

}  // namespace platform
