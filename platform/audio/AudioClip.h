#pragma once
#include <string>

#include "platform/core/Object.h"

namespace platform {

class AudioBackend;

// A sound ready to play: decoded effects, or a streamed music track. Owned by the audio
// system, which hands them out by resource path or by bundle asset.
class AudioClip final : public Object {
public:
    AudioClip(AudioBackend& backend, std::string name, int handle, float length, bool streamed);
    ~AudioClip() override;

    float length() const { return length_; }
    bool streamed() const { return streamed_; }
    int handle() const { return handle_; }

private:
    AudioBackend& backend_;
    int handle_;
    float length_;
    bool streamed_;
};

}  // namespace platform
