/*
 * Plays clips through SDL_mixer: decode stores a clip under a handle, play starts it and returns a
 * voice number, and stop, playing and adjust work on that number. A voice number carries a
 * generation, so a number kept after its sound was replaced no longer matches and cannot touch the
 * newer sound. Effects and music use separate SDL_mixer calls and separate number ranges. The
 * low-pass filter runs in SDL_mixer's callback and gets its strength through an atomic in
 * filters_.
 */
#include "platform/audio/AudioMixerBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>

#include "platform/base/Log.h"

namespace platform {
namespace {

constexpr int kMusicVoiceBase = 1 << 24;  // voices at and above this are music
constexpr float kNoFilterAbove = 20000.0f;
constexpr int kMaxPitchedCopies = 16;

// Each output sample moves the fraction alpha from the previous output towards the input, which
// smooths fast changes. The result lies between two 16-bit values, so it fits the cast back.
void lowPass(int, void* stream, int len, void* data) {
    auto* f = static_cast<AudioMixerBackend::Filter*>(data);
    // Relaxed order is enough: alpha stands alone, and last is touched only in this callback.
    const float a = f->alpha.load(std::memory_order_relaxed);
    if (a >= 1.0f)
        return;
    auto* s = static_cast<int16_t*>(stream);
    const int n = len / 2;
    for (int i = 0; i < n; ++i) {
        // Samples are interleaved, so even and odd positions keep separate histories.
        float& last = f->last[i & 1];
        last += a * (static_cast<float>(s[i]) - last);
        s[i] = static_cast<int16_t>(std::lround(last));
    }
}

// Voice 0, meaning no sound, gives channel -1, which playing rejects.
int channelOf(int voice) {
    return (voice & 0xff) - 1;
}
int generationOf(int voice) {
    return voice >> 8;
}

}  // namespace

std::unique_ptr<AudioMixerBackend> AudioMixerBackend::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("no sound device: ") + SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::warning(std::string("cannot open the sound device: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<AudioMixerBackend> b(new AudioMixerBackend());
    Uint16 format = 0;
    // The device may open at another rate than the one asked for, so lengths, resampling and the
    // filter use the reported values.
    Mix_QuerySpec(&b->frequency_, &format, &b->channelsOut_);
    Mix_AllocateChannels(kChannels);
    return b;
}

// Sound is halted and the effects removed before anything is freed, because the callback reads the
// chunks, the track bytes and filters_. Chunks and music are freed while the mixer is still open.
AudioMixerBackend::~AudioMixerBackend() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (int c = 0; c < kChannels; ++c)
        Mix_UnregisterAllEffects(c);
    Mix_UnregisterAllEffects(MIX_CHANNEL_POST);
    for (auto& [id, clip] : clips_) {
        for (auto& [p, chunk] : clip.pitched)
            Mix_FreeChunk(chunk);
        if (clip.chunk)
            Mix_FreeChunk(clip.chunk);
        if (clip.music)
            Mix_FreeMusic(clip.music);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int AudioMixerBackend::decode(const std::string& name, const std::vector<uint8_t>& bytes,
                              bool stream, float& lengthSeconds) {
    Clip clip;
    // SDL reads from this memory without copying it, so the clip keeps its own copy of the bytes.
    clip.bytes = bytes;
    SDL_RWops* rw = SDL_RWFromConstMem(clip.bytes.data(), static_cast<int>(clip.bytes.size()));
    if (!rw)
        return 0;
    lengthSeconds = 0;
    if (stream) {
        // The 1 hands rw over to SDL_mixer, which closes it, so no path here does.
        clip.music = Mix_LoadMUS_RW(rw, 1);
        if (!clip.music) {
            Log::warning("cannot open the track " + name + ": " + Mix_GetError());
            return 0;
        }
        const double d = Mix_MusicDuration(clip.music);
        lengthSeconds = d > 0 ? static_cast<float>(d) : 0.0f;
    } else {
        clip.chunk = Mix_LoadWAV_RW(rw, 1);
        if (!clip.chunk) {
            Log::warning("cannot decode the sound " + name + ": " + Mix_GetError());
            return 0;
        }
        // An effect is now held as decoded samples in its chunk, so the encoded bytes can go.
        clip.bytes.clear();
        clip.bytes.shrink_to_fit();
        // Two bytes per 16-bit sample: at 44100 Hz in stereo that is 176400 bytes a second, so a
        // chunk of 352800 bytes lasts 2 seconds.
        const int bytesPerSecond = frequency_ * channelsOut_ * 2;
        lengthSeconds = static_cast<float>(clip.chunk->alen) / static_cast<float>(bytesPerSecond);
    }
    const int id = nextClip_++;
    // Moving the vector keeps its buffer at the same address, so an open track can go on reading
    // from it.
    clips_.emplace(id, std::move(clip));
    return id;
}

void AudioMixerBackend::release(int id) {
    auto it = clips_.find(id);
    if (it == clips_.end())
        return;
    Clip& clip = it->second;
    for (int c = 0; c < kChannels; ++c) {
        Mix_Chunk* playing = Mix_GetChunk(c);
        // Mix_GetChunk may still report the last chunk of a channel that has finished, so the
        // channel must be playing as well.
        if (Mix_Playing(c) && playing) {
            bool ours = playing == clip.chunk;
            for (auto& [p, chunk] : clip.pitched)
                ours = ours || playing == chunk;
            if (ours)
                Mix_HaltChannel(c);
        }
    }
    for (auto& [p, chunk] : clip.pitched)
        Mix_FreeChunk(chunk);
    if (clip.chunk)
        Mix_FreeChunk(clip.chunk);
    if (clip.music) {
        Mix_HaltMusic();
        Mix_FreeMusic(clip.music);
    }
    clips_.erase(it);
}

// Returns the clip's samples at the wanted pitch, making and caching a copy per hundredth of
// pitch. Normal pitch, pitches that round to zero or less, a full cache and failed allocations all
// get the original chunk. The copies belong to the clip and are freed with it.
Mix_Chunk* AudioMixerBackend::chunkFor(Clip& clip, float pitch) {
    const int key = static_cast<int>(std::lround(pitch * 100.0f));
    if (key == 100 || key <= 0)
        return clip.chunk;
    if (auto it = clip.pitched.find(key); it != clip.pitched.end())
        return it->second;
    if (static_cast<int>(clip.pitched.size()) >= kMaxPitchedCopies)
        return clip.chunk;
    // Resamples the decoded frames: higher pitch plays faster and shorter.
    const auto* src = reinterpret_cast<const int16_t*>(clip.chunk->abuf);
    const size_t frames = clip.chunk->alen / (2 * static_cast<size_t>(channelsOut_));
    const double step = key / 100.0;
    // At pitch 1.5, 44100 frames shrink to 29400; output frame 1 then reads position 1.5, halfway
    // between source frames 1 and 2.
    const size_t outFrames = static_cast<size_t>(static_cast<double>(frames) / step);
    const size_t outBytes = outFrames * 2 * static_cast<size_t>(channelsOut_);
    // SDL's allocator is needed because Mix_FreeChunk will free this buffer with SDL_free.
    auto* out = static_cast<int16_t*>(SDL_malloc(outBytes));
    if (!out)
        return clip.chunk;
    for (size_t i = 0; i < outFrames; ++i) {
        const double pos = static_cast<double>(i) * step;
        const size_t f0 = static_cast<size_t>(pos);
        // The last frame has no successor, so it blends with itself instead of reading past the
        // end.
        const size_t f1 = f0 + 1 < frames ? f0 + 1 : f0;
        const double t = pos - static_cast<double>(f0);
        for (int ch = 0; ch < channelsOut_; ++ch) {
            const double a = src[f0 * channelsOut_ + ch], b = src[f1 * channelsOut_ + ch];
            out[i * channelsOut_ + ch] = static_cast<int16_t>(a + (b - a) * t);
        }
    }
    Mix_Chunk* chunk =
        Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out), static_cast<Uint32>(outBytes));
    if (!chunk) {
        SDL_free(out);
        return clip.chunk;
    }
    chunk->allocated = 1;  // Mix_FreeChunk frees the samples too
    clip.pitched[key] = chunk;
    return chunk;
}

// Turns a cut-off in Hz into the filter's step: 5000 Hz at a rate of 44100 gives 1 - exp(-0.712),
// about 0.51. A lower cut-off gives a smaller step and a duller sound; 1 means no filter.
float AudioMixerBackend::alphaFor(float cutoff) const {
    if (cutoff <= 0 || cutoff >= kNoFilterAbove)
        return 1.0f;
    return 1.0f - std::exp(-2.0f * 3.14159265f * cutoff / static_cast<float>(frequency_));
}

void AudioMixerBackend::setFilter(int channel, float cutoff) {
    // SDL_mixer drops a channel's effects when its sound ends: register afresh every time.
    const size_t slot = static_cast<size_t>(channel == MIX_CHANNEL_POST ? kChannels : channel);
    Filter& f = filters_[slot];
    const float alpha = alphaFor(cutoff);
    // Removed first, since registering the same effect twice would filter the sound twice.
    Mix_UnregisterEffect(channel, lowPass);
    f.alpha.store(alpha, std::memory_order_relaxed);
    if (alpha < 1.0f)
        Mix_RegisterEffect(channel, lowPass, nullptr, &f);
}

int AudioMixerBackend::play(const AudioPlay& r) {
    auto it = clips_.find(r.clip);
    if (it == clips_.end())
        return 0;
    Clip& clip = it->second;
    if (r.music) {
        // Mix_PlayMusic counts plays, so 1 means once; Mix_PlayChannel below counts repeats, so
        // there 0 means once. The request's pitch is not used for music.
        if (!clip.music || Mix_PlayMusic(clip.music, r.loop ? -1 : 1) != 0)
            return 0;
        Mix_VolumeMusic(static_cast<int>(std::lround(r.volume * MIX_MAX_VOLUME)));
        setFilter(MIX_CHANNEL_POST, r.lowPassCutoff);
        // A new number for each start makes the previous track's voice stale, so stopping that one
        // leaves this track alone.
        musicVoice_ = kMusicVoiceBase + (++musicGeneration_);
        return musicVoice_;
    }
    if (!clip.chunk)
        return 0;
    Mix_Chunk* chunk = chunkFor(clip, r.pitch);
    const int channel = Mix_PlayChannel(-1, chunk, r.loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels)
        return 0;
    Mix_Volume(channel, static_cast<int>(std::lround(r.volume * MIX_MAX_VOLUME)));
    setFilter(channel, r.lowPassCutoff);
    // The low byte holds channel + 1, which keeps the voice above 0, and the generation sits above
    // it: channel 0 in generation 1 is 257. Sixteen bits of generation keep the number below
    // kMusicVoiceBase.
    const int gen = ++generation_[static_cast<size_t>(channel)] & 0xffff;
    return (gen << 8) | (channel + 1);
}

void AudioMixerBackend::stop(int voice) {
    if (voice >= kMusicVoiceBase) {
        if (voice == musicVoice_)
            Mix_HaltMusic();
        return;
    }
    if (playing(voice))
        Mix_HaltChannel(channelOf(voice));
}

// A voice counts as playing only while its channel is busy and still in the generation the voice
// was given; a channel reused for another sound fails the second test.
bool AudioMixerBackend::playing(int voice) const {
    if (voice >= kMusicVoiceBase)
        return voice == musicVoice_ && Mix_PlayingMusic();
    const int c = channelOf(voice);
    if (c < 0 || c >= kChannels)
        return false;
    return (generation_[static_cast<size_t>(c)] & 0xffff) == generationOf(voice) && Mix_Playing(c);
}

void AudioMixerBackend::adjust(int voice, float volume, float cutoff) {
    if (!playing(voice))
        return;
    if (voice >= kMusicVoiceBase) {
        Mix_VolumeMusic(static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
        setFilter(MIX_CHANNEL_POST, cutoff);
        return;
    }
    Mix_Volume(channelOf(voice), static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
    setFilter(channelOf(voice), cutoff);
}

// Nothing to count down: SDL_mixer advances the sounds itself, and playing asks it.
void AudioMixerBackend::update(float) {}

}  // namespace platform
