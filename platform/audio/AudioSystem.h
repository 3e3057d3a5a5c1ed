#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"

namespace platform {

class AudioClipAsset;

// The game's sound: a back end (the SDL_mixer device, or the silent recorder when there is no
// device) and the clips, loaded by path from the built-in resources or from bundle assets.
class AudioSystem final : public EngineSystem {
public:
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The sound device, or the silent back end when `silent` is asked, $TOBRIN_AUDIO is
    // "silent", or no device opens.
    static std::unique_ptr<AudioSystem> open(bool silent);
    static AudioSystem* current();
    // "AudioSource" and "AudioLowPassFilter" for templates.
    static void registerTypes();
    AudioBackend& backend() { return *backend_; }

    // Built-in resources: $TOBRIN_RESOURCES, else "Resources" beside the executable.
    static std::string resourceFolder();
    static void setResourceFolder(const std::string& folder);

    // A clip by resource path without extension ("Sounds/coin" finds Sounds/coin.wav or
    // .ogg); `stream` opens it as a music track. Cached; nullptr with a log line when missing.
    AudioClip* load(const std::string& path, bool stream = false);
    // The clip of a bundle's audio asset; it goes when the bundle unloads.
    AudioClip* clip(const AudioClipAsset* asset, bool stream = false);
    // A clip from bytes in memory (tools, tests).
    AudioClip* fromBytes(const std::string& name, const std::vector<uint8_t>& bytes, bool stream);

    // Called at the end of every frame: advances the back end and lets go of clips whose
    // bundle was unloaded.
    void endFrame() override;

private:
    struct AssetClip {
        const Object* asset = nullptr;
        uint32_t slot = 0, generation = 0;
        std::unique_ptr<AudioClip> clip;
    };
    std::unique_ptr<AudioClip> make(const std::string& name, const std::vector<uint8_t>& bytes,
                                    bool stream);
    std::unique_ptr<AudioBackend> backend_;
    std::map<std::string, std::unique_ptr<AudioClip>> resources_;
    std::vector<AssetClip> assets_;
    std::vector<std::unique_ptr<AudioClip>> loose_;
    AudioSystem* previous_ = nullptr;
};

}  // namespace platform
