/*
 * Connects to the companion application, sends it sensation messages and parses address text.
 * Connect starts a routine that creates attempt_, and update polls that attempt each frame until
 * it settles. On success the attempt moves into client and stream points to it, so stream must be
 * changed whenever client is replaced. A second routine drives the menu through connecting_ and
 * connectError. Sensations pass through SendMessageToOWOApp, which drops them while stream is
 * null.
 */
#include "haptics/OWOTCPClient.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/Template.h"

namespace tobrin {
using platform::TcpClient;

namespace {

// The companion application gets a moment to come up after the player confirms the address.
constexpr float kConnectDelay = 0.1f;
constexpr int32_t kHighestPort = 65535;

// Plain ASCII, as the companion application reads it: other bytes become '?'.
std::string toAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) > 0x7f)
            c = '?';
    return out;
}

// The whole text must be a number in range: "80a" stops before the end, and "0" and "70000" fail
// the limits. The caller's port is written only on success.
bool parsePort(std::string_view text, int32_t& port) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kHighestPort)
        return false;
    port = value;
    return true;
}

}  // namespace

void OWOTCPClient::awake() {
    platform::claimInstance(instance, this, platform::InstancePolicy::Overwrite);
}

void OWOTCPClient::start() {
    // Assigned in start, so handlers placed in these four fields earlier are replaced. The menu
    // callbacks showConnecting and showResult are left alone.
    OnConnectionOpen = [this] { log("OWO connection <b>open</b>"); };
    OnConnectionClosed = [this] { log("OWO connection <b>closed</b>"); };
    OnSensationSent = [this](int32_t sensation, OWOMuscles muscle) {
        log("SensationSend with sensation id: <b>" + std::to_string(sensation) +
            "</b> and OWOMuscle: <b>" + OWOMuscleName(muscle) + "</b>");
    };
    OnLog = [](const std::string& text) {
        const std::string line = "<b>[OWOConnectionHandler] Log:</b> " + text;
        // The text's own prefix selects the log level, so a failure message has to begin with
        // "<Error>" to be logged as an error.
        if (text.starts_with("<Error>"))
            platform::Log::error(line);
        else
            platform::Log::info(line);
    };
}

void OWOTCPClient::update() {
    // connectSteps passes the same clock to connect, which keeps the timeout measured on one time
    // base.
    const double now = platform::Time::unscaledTime();
    if (attempt_)
        attempt_->poll(now);
    // Polled beside a pending attempt, because the old connection stays in use until a new one
    // succeeds.
    if (stream)
        stream->poll(now);
}

void OWOTCPClient::onDisable() {
    // Its routines stop with it: an attempt still pending is given up.
    attempt_.reset();
    // Cleared by hand, since the stopped routine can no longer do it and connecting() would go on
    // reporting an attempt.
    connecting_ = false;
}

void OWOTCPClient::load(const nlohmann::json& data) {
    Component::load(data);
    platform::Fields f(data);
    if (f.has("ip")) {
        const nlohmann::json& value = f.raw("ip");
        if (value.is_string())
            ip = value.get<std::string>();
        else
            platform::Log::warning("OWOTCPClient: \"ip\" must be text; keeping " + ip);
    }
    if (f.has("port")) {
        const nlohmann::json& value = f.raw("port");
        // Checked in 64 bits before narrowing; 4294967297 would otherwise turn into 1 and pass.
        if (value.is_number_integer() && value.get<int64_t>() >= 1 &&
            value.get<int64_t>() <= kHighestPort)
            port = value.get<int32_t>();
        else
            platform::Log::warning(
                "OWOTCPClient: \"port\" must be a whole number from 1 to 65535; keeping " +
                std::to_string(port));
    }
    if (f.has("connectTimeout")) {
        const nlohmann::json& value = f.raw("connectTimeout");
        if (value.is_number() && value.get<double>() > 0)
            connectTimeout = value.get<float>();
        else
            platform::Log::warning(
                "OWOTCPClient: \"connectTimeout\" must be a number of seconds above 0; "
                "keeping " +
                std::to_string(connectTimeout));
    }
}

void OWOTCPClient::Connect(const std::string& newIp) {
    // Both old routines stop before a new attempt begins. An old connectSteps left running would
    // wait on the new attempt_ and compete to settle it.
    stopRoutine(connectRoutine_);
    stopRoutine(conectingRoutine_);
    attempt_.reset();
    connectRoutine_ = startRoutine(connectSteps(newIp));
}

// The connection attempt itself: it runs across frames, so a slow or unreachable address
// only keeps the attempt pending (never longer than `connectTimeout`) while the game plays on.
platform::Routine OWOTCPClient::connectSteps(std::string newIp) {
    connectError = false;
    ip = newIp;
    // Must be true before Conecting starts, because that routine's wait ends as soon as the flag
    // is false.
    connecting_ = true;
    conectingRoutine_ = startRoutine(Conecting());
    co_await platform::wait::realSeconds(kConnectDelay);

    if (ip.empty()) {
        // The error is set before connecting_ drops, since Conecting chooses its result text once
        // that flag is false. The failure branch at the end keeps the same order.
        connectError = true;
        connecting_ = false;
        log("<Error> [OWOTcpClient] ArgumentNullException on 'Connect': "
            "Value cannot be null (no address given)");
        co_return;
    }
    attempt_ = std::make_unique<TcpClient>();
    attempt_->connect(ip, port, platform::Time::unscaledTime(), connectTimeout);
    // A reset attempt also ends the wait, which is why the pointer is tested again before use.
    co_await platform::wait::until(
        [this] { return !attempt_ || attempt_->state() != TcpClient::State::Connecting; });
    if (!attempt_)
        co_return;
    if (attempt_->connected()) {
        // The previous connection, if any, goes without a goodbye.
        client = std::move(attempt_);
        // The move destroyed the previous client, so stream has to be pointed at the new one
        // before anything writes or polls.
        stream = client.get();
        connecting_ = false;
        if (OnConnectionOpen)
            OnConnectionOpen();
        co_return;
    }
    connectError = true;
    connecting_ = false;
    // Copied out before the reset destroys the attempt that supplies it.
    const std::string why = attempt_->error();
    attempt_.reset();
    log("<Error> [OWOTcpClient] SocketException on 'Connect': " + why);
}

platform::Routine OWOTCPClient::Conecting() {
    if (showConnecting)
        showConnecting(true);
    co_await platform::wait::until([this] { return !connecting_; });
    if (showConnecting)
        showConnecting(false);
    if (showResult)
        showResult(connectError ? "owo_connect_error_bad" : "owo_connect_error_good");
}

void OWOTCPClient::SendSensation(int32_t sensationID, OWOMuscles muscle) {
    // OnSensationSent runs only for a message that was accepted for sending.
    if (!SendMessageToOWOApp(sensationMessage(sensationID, muscle)))
        return;
    if (OnSensationSent)
        OnSensationSent(sensationID, muscle);
}

bool OWOTCPClient::SendMessageToOWOApp(std::optional<std::string_view> message) {
    // Only an absent message is refused here; an empty text still counts as one.
    if (!message) {
        log("<Error> [OWOTcpClient] ArgumentNullException on 'SendMessageToOWOApp' with "
            "message: . Value cannot be null (no message given)");
        return false;
    }
    // Returns without logging, as playing without a connection brings each sensation here.
    if (!stream)
        return false;
    const std::string text(*message);
    // Queued counts as success although the bytes leave during later polls. The log shows the text
    // as it was before the ASCII conversion.
    switch (stream->write(toAscii(text))) {
        case TcpClient::WriteResult::Queued:
            log("<Log> [OWOTcpClient] A message sent to server: " + text);
            return true;
        case TcpClient::WriteResult::Full:
            log("<Error> [OWOTcpClient] SocketException on 'SendMessageToOWOApp': with message: " +
                text + ". The companion application is not reading; message dropped");
            return false;
        case TcpClient::WriteResult::NotOpen:
        case TcpClient::WriteResult::Broken:
            // A closed or broken connection drops the message without a word.
            return false;
    }
    return false;
}

void OWOTCPClient::SendTestSensation() {
    SendSensation(vest::kTest.sensation, vest::kTest.muscle);
}

void OWOTCPClient::Close() {
    if (!stream)
        return;
    // The farewell must be written while stream is still set. Its result is ignored because
    // closing goes ahead either way.
    SendMessageToOWOApp("Close");
    stream->close();
    stream = nullptr;
    // The old client is destroyed here, after stream was cleared, and client stays non-null for
    // later use.
    client = std::make_unique<TcpClient>();
    if (OnConnectionClosed)
        OnConnectionClosed();
}

void OWOTCPClient::send(const VestSensation& s) {
    // Counted before the client lookup, so the total includes sensations nobody receives.
    ++sensationsAsked;
    if (OWOTCPClient* c = instance.get())
        c->SendSensation(s.sensation, s.muscle);
}

std::string OWOTCPClient::sensationMessage(int32_t sensationID, OWOMuscles muscle) {
    // The muscle travels as its number: sensation 22 on Dorsal_R gives "owo/22/6/eof".
    return "owo/" + std::to_string(sensationID) + "/" +
           std::to_string(static_cast<int32_t>(muscle)) + "/eof";
}

// "pc:6000" gives host "pc" and port 6000, while "pc" alone gets the default port. The host and
// port arguments are written only at the end, so a failure leaves the caller's values untouched.
bool OWOTCPClient::parseAddress(const std::string& text, std::string& host, int32_t& port,
                                std::string& error) {
    std::string h = text;
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) {
            error = "\"" + text + "\" opens a bracket it never closes";
            return false;
        }
        // The count leaves out both brackets: in "[v6]" the closing one is at index 3, so two
        // characters are taken from index 1.
        h = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                error = "\"" + text + "\" has text after the bracketed address";
                return false;
            }
            portText = rest.substr(1);
            if (portText.empty()) {
                error = "\"" + text + "\" ends in ':' without a port";
                return false;
            }
        }
    } else if (const size_t colon = text.find(':');
               colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        // One colon separates the port; several belong to a bare IPv6 address.
        h = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (portText.empty()) {
            error = "\"" + text + "\" ends in ':' without a port";
            return false;
        }
    }
    // Catches empty text, ":6000" and "[]", which all reach this point without a host.
    if (h.empty()) {
        error = "\"" + text + "\" has no host";
        return false;
    }
    int32_t p = kDefaultPort;
    if (!portText.empty() && !parsePort(portText, p)) {
        error = "port \"" + portText + "\" is not a whole number from 1 to 65535";
        return false;
    }
    host = h;
    port = p;
    return true;
}

void OWOTCPClient::registerType() {
    platform::ComponentRegistry::add<OWOTCPClient>("OWOTCPClient");
}

void OWOTCPClient::log(const std::string& text) const {
    // Until start has set OnLog, or if it was emptied, messages are dropped.
    if (OnLog)
        OnLog(text);
}

}  // namespace tobrin
