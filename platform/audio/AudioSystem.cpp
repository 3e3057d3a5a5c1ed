/*
 * Owns the sound back end and the clips made through it, and hands out raw pointers that stay
 * owned here. Clips from a path, a bundle asset or memory go through make(), which has the back
 * end decode the bytes, and then into one of three containers. Path and memory clips live as long
 * as the system, while endFrame() drops asset clips once their asset is gone. The newest system
 * becomes the current one, and its destructor hands that place back to the one before it.
 */
#include "platform/audio/AudioSystem.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/audio/AudioLowPassFilter.h"
#include "platform/audio/AudioMixerBackend.h"
#include "platform/audio/AudioSilentBackend.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/core/Template.h"
#include "platform/io/Assets.h"
#include "platform/system/Resources.h"

namespace platform {
namespace {
AudioSystem* g_current = nullptr;

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
}  // namespace

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend)
    : backend_(std::move(backend)), previous_(g_current) {
    g_current = this;
}

AudioSystem::~AudioSystem() {
    // Clips release their sounds through the back end: they go first.
    resources_.clear();
    assets_.clear();
    loose_.clear();
    if (g_current == this)
        g_current = previous_;
}

std::unique_ptr<AudioSystem> AudioSystem::open(bool silent) {
    // The variable can only force silence; any other value leaves the argument in charge. A mixer
    // that fails to open falls through to the silent back end, so the result is never null.
    const char* env = std::getenv("TOBRIN_AUDIO");
    if (env && std::string(env) == "silent")
        silent = true;
    if (!silent)
        if (auto mixer = AudioMixerBackend::open())
            return std::make_unique<AudioSystem>(std::move(mixer));
    if (!silent)
        Log::info("no sound device: sound is silent");
    return std::make_unique<AudioSystem>(std::make_unique<AudioSilentBackend>());
}

AudioSystem* AudioSystem::current() {
    return g_current;
}

void AudioSystem::registerTypes() {
    ComponentRegistry::add<AudioSource>("AudioSource");
    ComponentRegistry::add<AudioLowPassFilter>("AudioLowPassFilter");
}

std::string AudioSystem::resourceFolder() {
    return Resources::folder();
}

void AudioSystem::setResourceFolder(const std::string& folder) {
    Resources::setFolder(folder);
}

std::unique_ptr<AudioClip> AudioSystem::make(const std::string& name,
                                             const std::vector<uint8_t>& bytes, bool stream) {
    float length = 0;
    const int handle = backend_->decode(name, bytes, stream, length);
    if (!handle)
        return nullptr;
    return std::make_unique<AudioClip>(*backend_, name, handle, length, stream);
}

AudioClip* AudioSystem::load(const std::string& path, bool stream) {
    // The suffix lets one path be held both ways: "Sounds/coin" and "Sounds/coin#stream" are
    // separate entries. Failures are not stored, so a missing file is searched for and logged
    // again on the next call.
    const std::string key = path + (stream ? "#stream" : "");
    if (auto it = resources_.find(key); it != resources_.end())
        return it->second.get();
    std::vector<uint8_t> bytes;
    const std::string base = resourceFolder() + "/" + path;
    // The bare path comes last, so "Sounds/coin.wav" also works, after the tries with a second
    // extension have failed.
    const bool found =
        readFile(base + ".wav", bytes) || readFile(base + ".ogg", bytes) || readFile(base, bytes);
    if (!found) {
        Log::warning("sound \"" + path + "\" not found in " + resourceFolder());
        return nullptr;
    }
    std::unique_ptr<AudioClip> clip = make(path, bytes, stream);
    if (!clip)
        return nullptr;
    AudioClip* raw = clip.get();
    resources_[key] = std::move(clip);
    return raw;
}

AudioClip* AudioSystem::clip(const AudioClipAsset* asset, bool stream) {
    if (!asset)
        return nullptr;
    // An address can be reused after an asset dies, so the pointer alone proves nothing; the slot
    // and generation must still lead to the same object.
    for (const AssetClip& a : assets_)
        if (a.asset == asset && Object::lookup(a.slot, a.generation) == asset &&
            a.clip->streamed() == stream)
            return a.clip.get();
    std::unique_ptr<AudioClip> c = make(asset->name(), asset->bytes, stream);
    if (!c)
        return nullptr;
    AudioClip* raw = c.get();
    assets_.push_back({asset, asset->slot(), asset->generation(), std::move(c)});
    return raw;
}

AudioClip* AudioSystem::fromBytes(const std::string& name, const std::vector<uint8_t>& bytes,
                                  bool stream) {
    std::unique_ptr<AudioClip> c = make(name, bytes, stream);
    if (!c)
        return nullptr;
    loose_.push_back(std::move(c));
    return loose_.back().get();
}

void AudioSystem::endFrame() {
    backend_->update(Time::unscaledDeltaTime());
    std::erase_if(assets_,
                  [](const AssetClip& a) { return !Object::lookup(a.slot, a.generation); });
}

}  // namespace platform
