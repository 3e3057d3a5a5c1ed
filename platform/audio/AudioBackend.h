#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One sound started on a voice: a clip, the source it plays for and how it sounds.
struct AudioPlay {
    int clip = 0;  // backend handle of the decoded clip
    std::string clipName;
    std::string sourceName;  // the playing object's name, for logs and tests
    float volume = 1;
    float pitch = 1;
    float lowPassCutoff = 0;  // Hz; 0 for no filter
    bool loop = false;
    bool music = false;  // streamed track: one at a time
};

// Where sound goes: the SDL_mixer device, or a silent recorder when there is none.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual bool silent() const = 0;
    // Decodes WAV or OGG bytes (streamed clips are opened, not decoded); returns a handle > 0
    // and sets the length in seconds, or returns 0.
    virtual int decode(const std::string& name, const std::vector<uint8_t>& bytes, bool stream,
                       float& lengthSeconds) = 0;
    virtual void release(int clip) = 0;
    // Starts a sound; returns its voice (> 0), or 0 when it cannot play.
    virtual int play(const AudioPlay& request) = 0;
    virtual void stop(int voice) = 0;
    virtual bool playing(int voice) const = 0;
    // Changes a playing voice's volume and filter.
    virtual void adjust(int voice, float volume, float lowPassCutoff) = 0;
    // Called once per frame with the real time that passed.
    virtual void update(float /*realSeconds*/) {}
};

}  // namespace platform
