#pragma once
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace platform {

// A place sound comes from: plays its clip (a streamed clip plays as the music track), or
// one-shots that overlap, at its volume and pitch, through the low-pass filter on its object
// when there is one. Volume and filter changes reach sounds already playing.
class AudioSource : public Component {
public:
    PLATFORM_COMPONENT(AudioSource, Component)

    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;
    std::string clipPath;  // resource path read from a template
    bool stream = false;   // the template's clip is a streamed track

    AudioClip* clip() const { return clip_.get(); }
    void setClip(AudioClip* clip) { clip_ = clip; }

    // Plays the clip from the start, replacing what the clip was playing.
    void play();
    // Plays `clip` once over whatever plays, at volume × `volumeScale`.
    void playOneShot(AudioClip* clip, float volumeScale = 1.0f);
    // Stops the clip and every one-shot.
    void stop();
    bool isPlaying() const;
    // The cut-off of its enabled low-pass filter, or 0.
    float lowPassCutoff() const;

    void start() override;
    void lateUpdate() override;
    void onDisable() override { stop(); }
    void load(const nlohmann::json& data) override;

private:
    struct Voice {
        int id = 0;
        float scale = 1;
    };
    int startVoice(AudioClip* clip, float scale, bool loop, bool music);
    Ref<AudioClip> clip_;
    Voice main_;
    std::vector<Voice> oneShots_;
    float sentVolume_ = -1;
    float sentCutoff_ = -1;
};

}  // namespace platform
