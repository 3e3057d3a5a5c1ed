#pragma once
// A time-stamp endpoint of the test's own on loopback: it answers the clock the test sets, so
// a test moves the server's time by days without waiting.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class TimeServer {
public:
    TimeServer() {
        server_.Get("/time", [this](const httplib::Request&, httplib::Response& res) {
            if (holding_) {
                // Held answers wait (bounded) until the test lets them go.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (holding_ && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            res.set_content(std::to_string(clock_.load()), "text/plain");
            ++served_;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 2000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TimeServer() {
        holding_ = false;
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }
    TimeServer(const TimeServer&) = delete;
    TimeServer& operator=(const TimeServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/time"; }
    void set(int32_t seconds) { clock_ = seconds; }
    int32_t now() const { return clock_; }
    int served() const { return served_; }
    // While held, answers are kept back (for at most five seconds each).
    void hold(bool on) { holding_ = on; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int32_t> clock_{0};
    std::atomic<int> served_{0};
    std::atomic<bool> holding_{false};
};
