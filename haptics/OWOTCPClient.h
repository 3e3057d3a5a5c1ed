#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "haptics/OWOMuscles.h"
#include "haptics/VestSensations.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/net/TcpClient.h"

namespace tobrin {

// The link to the haptic vest: a TCP connection to the vest maker's companion application,
// which receives one short text message per sensation. Nothing here ever stalls the frame.
class OWOTCPClient : public platform::Component {
public:
    PLATFORM_COMPONENT(OWOTCPClient, platform::Component)

    static constexpr const char* kDefaultIp = "127.0.0.1";
    static constexpr int32_t kDefaultPort = 54010;
    // Longest wait for the companion application to answer a connection attempt.
    static constexpr float kDefaultConnectTimeout = 5.0f;

    // The newest client; read null when there is none.
    static inline platform::Ref<OWOTCPClient> instance;

    std::string ip = kDefaultIp;
    int32_t port = kDefaultPort;
    bool connectError = false;
    // Seconds of real time a connection attempt may take before it ends as failed.
    float connectTimeout = kDefaultConnectTimeout;
    // The latest client: unconnected at first, replaced by each successful Connect.
    std::unique_ptr<platform::TcpClient> client = std::make_unique<platform::TcpClient>();
    // The open connection messages are written to; null until connected.
    platform::TcpClient* stream = nullptr;

    std::function<void()> OnConnectionOpen;
    std::function<void()> OnConnectionClosed;
    std::function<void(int32_t, OWOMuscles)> OnSensationSent;
    std::function<void(const std::string&)> OnLog;

    // The OWO menu's connecting indicator and result text: shown while an attempt is pending,
    // then the key of the result text ("owo_connect_error_good" or "owo_connect_error_bad").
    std::function<void(bool shown)> showConnecting;
    std::function<void(const std::string& textKey)> showResult;

    void awake() override;
    void start() override;
    // Advances a pending connection attempt and sends queued bytes, once per frame.
    void update() override;
    void onDisable() override;
    void load(const nlohmann::json& data) override;

    // Starts connecting to `newIp` on `port`; replaces any attempt still pending.
    void Connect(const std::string& newIp);
    // Shows the connecting state until the pending attempt ends, then reports the result.
    platform::Routine Conecting();
    void SendSensation(int32_t sensationID, OWOMuscles muscle);
    // Writes one message to the companion application. False when it could not be written
    // for a reason left to the caller (no open connection, a broken or congested one).
    bool SendMessageToOWOApp(std::optional<std::string_view> message);
    void SendTestSensation();
    // Sends "Close", closes the connection and reports it closed.
    void Close();

    // True from Connect until its attempt has ended.
    bool connecting() const { return connecting_; }

    // Plays `s` on the vest through the current client; nothing without one.
    static void send(const VestSensation& s);
    // Sensations the game asked for since start, with or without a vest (simulation reports).
    static inline uint64_t sensationsAsked = 0;
    // The sensation message of the wire format: "owo/" + number + "/" + muscle + "/eof".
    static std::string sensationMessage(int32_t sensationID, OWOMuscles muscle);
    // Reads "HOST[:PORT]" ("[v6]:PORT" for an IPv6 address with a port). On failure returns
    // false and sets `error` to a one-line reason.
    static bool parseAddress(const std::string& text, std::string& host, int32_t& port,
                             std::string& error);
    static void registerType();

private:
    platform::Routine connectSteps(std::string newIp);
    void log(const std::string& text) const;

    std::unique_ptr<platform::TcpClient> attempt_;
    bool connecting_ = false;
    platform::RoutineHandle connectRoutine_;
    platform::RoutineHandle conectingRoutine_;
};

}  // namespace tobrin
