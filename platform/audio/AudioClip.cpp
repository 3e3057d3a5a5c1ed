/*
 * Ties a backend sound handle to an object's lifetime: destroying the clip releases it, so the
 * backend must outlive it.
 */
#include "platform/audio/AudioClip.h"

#include "platform/audio/AudioBackend.h"

namespace platform {

AudioClip::AudioClip(AudioBackend& backend, std::string name, int handle, float length,
                     bool streamed)
    : backend_(backend), handle_(handle), length_(length), streamed_(streamed) {
    name_ = std::move(name);
}

AudioClip::~AudioClip() {
    backend_.release(handle_);
}

}  // namespace platform
