#pragma once
#include <map>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace platform {

// The audio of machines without a sound device (CI, headless runs): plays nothing but
// records every call and keeps each voice "playing" for its clip's length, so tests can
// assert what would have been heard.
class AudioSilentBackend final : public AudioBackend {
public:
    struct Call {
        enum class Kind { Play, Stop, Adjust };
        Kind kind = Kind::Play;
        AudioPlay play;  // for Stop and Adjust: the voice's sound, with the new volume and filter
        int voice = 0;
    };

    bool silent() const override { return true; }
    int decode(const std::string& name, const std::vector<uint8_t>& bytes, bool stream,
               float& lengthSeconds) override;
    void release(int clip) override { lengths_.erase(clip); }
    int play(const AudioPlay& request) override;
    void stop(int voice) override;
    bool playing(int voice) const override { return voices_.count(voice) > 0; }
    void adjust(int voice, float volume, float lowPassCutoff) override;
    void update(float realSeconds) override;

    const std::vector<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    size_t playingCount() const { return voices_.size(); }

    // Seconds of sound in WAV or OGG bytes; 0 when they cannot be read.
    static float measure(const std::vector<uint8_t>& bytes);

private:
    struct Voice {
        AudioPlay play;
        float remaining = 0;
    };
    std::map<int, float> lengths_;
    std::map<int, Voice> voices_;
    std::vector<Call> calls_;
    int nextClip_ = 1;
    int nextVoice_ = 1;
};

}  // namespace platform
