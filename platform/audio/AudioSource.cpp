/*
 * Plays a clip for a game object through the current audio system's backend. There is one main
 * voice, which play restarts, and a list of overlapping one-shots, each with its own volume scale.
 * start loads the clip named in the data and may play it; lateUpdate then passes volume, mute and
 * filter changes on to the voices. Without an audio system these steps do nothing.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioLowPassFilter.h"
#include "platform/audio/AudioSystem.h"
#include "platform/base/Log.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"

namespace platform {

// A missing or disabled filter gives 0, which the backend takes as no filtering.
float AudioSource::lowPassCutoff() const {
    if (!gameObject())
        return 0;
    AudioLowPassFilter* f = gameObject()->getComponent<AudioLowPassFilter>();
    return f && f->enabled() ? f->cutoffFrequency : 0.0f;
}

int AudioSource::startVoice(AudioClip* clip, float scale, bool looping, bool music) {
    AudioSystem* audio = AudioSystem::current();
    if (!audio || !clip)
        return 0;
    AudioPlay r;
    r.clip = clip->handle();
    r.clipName = clip->name();
    r.sourceName = gameObject() ? gameObject()->name() : std::string();
    // Volume 0.5 with scale 0.8 plays at 0.4. A muted sound still starts, at volume 0, so it can
    // be unmuted midway.
    r.volume = (mute ? 0.0f : volume) * scale;
    r.pitch = pitch;
    r.lowPassCutoff = lowPassCutoff();
    r.loop = looping;
    r.music = music;
    // Kept without the voice's scale, so lateUpdate can compare it with the plain volume.
    sentVolume_ = mute ? 0.0f : volume;
    sentCutoff_ = r.lowPassCutoff;
    return audio->backend().play(r);
}

void AudioSource::play() {
    AudioClip* c = clip_.get();
    if (!c)
        return;
    // The old voice is stopped first, as its number is about to be overwritten. With no clip, the
    // early return above leaves it playing.
    if (AudioSystem* audio = AudioSystem::current(); audio && main_.id)
        audio->backend().stop(main_.id);
    main_ = {startVoice(c, 1.0f, loop, c->streamed()), 1.0f};
}

void AudioSource::playOneShot(AudioClip* c, float volumeScale) {
    if (!c)
        return;
    AudioSystem* audio = AudioSystem::current();
    // Drops finished voices so that the list does not grow with each shot.
    if (audio)
        std::erase_if(oneShots_,
                      [audio](const Voice& v) { return !audio->backend().playing(v.id); });
    // A start that fails returns 0 and is not stored.
    if (const int id = startVoice(c, volumeScale, false, false))
        oneShots_.push_back({id, volumeScale});
}

void AudioSource::stop() {
    AudioSystem* audio = AudioSystem::current();
    if (!audio)
        return;
    if (main_.id)
        audio->backend().stop(main_.id);
    for (const Voice& v : oneShots_)
        audio->backend().stop(v.id);
    main_ = {};
    oneShots_.clear();
}

bool AudioSource::isPlaying() const {
    AudioSystem* audio = AudioSystem::current();
    if (!audio)
        return false;
    if (main_.id && audio->backend().playing(main_.id))
        return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [audio](const Voice& v) { return audio->backend().playing(v.id); });
}

void AudioSource::start() {
    // A clip that is already set takes precedence over the path.
    if (!clip_ && !clipPath.empty())
        if (AudioSystem* audio = AudioSystem::current())
            clip_ = audio->load(clipPath, stream);
    if (playOnAwake)
        play();
}

// Sends only volume and cut-off, and only when one differs from what was last sent. Pitch and loop
// are read when a voice starts, so changing them affects the next play.
void AudioSource::lateUpdate() {
    AudioSystem* audio = AudioSystem::current();
    if (!audio)
        return;
    std::erase_if(oneShots_, [audio](const Voice& v) { return !audio->backend().playing(v.id); });
    const float cutoff = lowPassCutoff();
    const float base = mute ? 0.0f : volume;
    if (base == sentVolume_ && cutoff == sentCutoff_)
        return;
    sentVolume_ = base;
    sentCutoff_ = cutoff;
    if (main_.id)
        audio->backend().adjust(main_.id, base * main_.scale, cutoff);
    for (const Voice& v : oneShots_)
        audio->backend().adjust(v.id, base * v.scale, cutoff);
}

// Only stores the settings; the clip itself is loaded in start.
void AudioSource::load(const nlohmann::json& data) {
    Component::load(data);
    Fields f(data);
    f.get("volume", volume);
    f.get("pitch", pitch);
    f.get("loop", loop);
    f.get("mute", mute);
    f.get("playOnAwake", playOnAwake);
    f.get("clip", clipPath);
    f.get("stream", stream);
}

}  // namespace platform
