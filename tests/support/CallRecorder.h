#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "tools/FrameTrace.h"

// Installs the run's call record for as long as it lives; the stand-ins that do nothing
// visible yet (sounds, voices, achievements, a block's passes) report their calls to it.
class CallRecorder {
public:
    CallRecorder() { tobrin::FrameTrace::calls = &calls_; }
    ~CallRecorder() {
        if (tobrin::FrameTrace::calls == &calls_)
            tobrin::FrameTrace::calls = nullptr;
    }
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    // The details of the calls of `name`, in order.
    std::vector<std::string> details(const std::string& name) const {
        std::vector<std::string> out;
        for (const tobrin::FrameTrace::Call& c : calls_)
            if (c.name == name)
                out.push_back(c.detail);
        return out;
    }
    std::vector<std::string> sounds() const { return details("SoundManager.PlaySound"); }
    std::vector<std::string> voices() const { return details("SoundManager.PlayVoice"); }
    std::vector<std::string> achievements() const {
        return details("AchievementsManager.IncrementAchievement");
    }
    // How often `name` was called on `who`.
    int count(const std::string& name, const void* who) const {
        return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const auto& c) {
            return c.name == name && c.who == who;
        }));
    }
    void clear() { calls_.clear(); }

private:
    std::vector<tobrin::FrameTrace::Call> calls_;
};
