#pragma once
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace platform {

// Sound through SDL_mixer: effects decoded into memory and mixed on channels (pitch by
// resampling, a one-pole low-pass filter per channel), music streamed from its bytes. The
// music's filter colours the whole mix, as only the final mix of SDL_mixer can be filtered
// while music streams.
class AudioMixerBackend final : public AudioBackend {
public:
    // Returns nullptr (with a log line) when no sound device opens.
    static std::unique_ptr<AudioMixerBackend> open();
    ~AudioMixerBackend() override;

    bool silent() const override { return false; }
    int decode(const std::string& name, const std::vector<uint8_t>& bytes, bool stream,
               float& lengthSeconds) override;
    void release(int clip) override;
    int play(const AudioPlay& request) override;
    void stop(int voice) override;
    bool playing(int voice) const override;
    void adjust(int voice, float volume, float lowPassCutoff) override;
    void update(float realSeconds) override;

    static constexpr int kChannels = 32;

    // Filter state shared with the mixing thread.
    struct Filter {
        std::atomic<float> alpha{1.0f};  // 1: no filtering
        float last[2] = {0, 0};
    };

private:
    AudioMixerBackend() = default;
    struct Clip {
        Mix_Chunk* chunk = nullptr;
        Mix_Music* music = nullptr;
        std::vector<uint8_t> bytes;         // a streamed track reads from these while it plays
        std::map<int, Mix_Chunk*> pitched;  // by pitch in hundredths
    };
    Mix_Chunk* chunkFor(Clip& clip, float pitch);
    float alphaFor(float cutoff) const;
    void setFilter(int channel, float cutoff);

    int frequency_ = 44100;
    int channelsOut_ = 2;
    std::map<int, Clip> clips_;
    int nextClip_ = 1;
    std::array<int, kChannels> generation_{};
    std::array<Filter, kChannels + 1> filters_{};  // the last one filters the whole mix
    int musicVoice_ = 0;
    int musicGeneration_ = 0;
};

}  // namespace platform
