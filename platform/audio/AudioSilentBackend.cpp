/*
 * Imitates a sound device by bookkeeping alone. decode measures a clip's length, play turns it
 * into a countdown, and update runs the countdowns and drops the voices that reach zero. Time
 * moves only through update, so without it no voice ends by itself. Play, stop and adjust add to
 * the call list when they find their clip or voice.
 */
#include "platform/audio/AudioSilentBackend.h"

#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace platform {
namespace {

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Walks the RIFF chunks and divides the data size by the byte rate: 88200 bytes at 176400 a second
// last 0.5 seconds. The rate must have been read from "fmt " before "data" is met, or the result
// is 0. A negative result means the bytes are not WAV, which lets measure try Vorbis.
float wavSeconds(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return -1;
    uint32_t byteRate = 0;
    for (size_t i = 12; i + 8 <= b.size();) {
        const uint32_t size = le32(b.data() + i + 4);
        if (std::memcmp(b.data() + i, "fmt ", 4) == 0 && i + 20 <= b.size())
            byteRate = le32(b.data() + i + 16);
        if (std::memcmp(b.data() + i, "data", 4) == 0)
            return byteRate ? static_cast<float>(size) / static_cast<float>(byteRate) : 0.0f;
        i += 8 + size + (size & 1);
    }
    return 0;
}

}  // namespace

float AudioSilentBackend::measure(const std::vector<uint8_t>& bytes) {
    const float wav = wavSeconds(bytes);
    if (wav >= 0)
        return wav;
    int error = 0;
    stb_vorbis* v =
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
    if (!v)
        return 0;
    const float seconds = stb_vorbis_stream_length_in_seconds(v);
    stb_vorbis_close(v);
    return seconds;
}

// Only empty input is refused. Bytes that cannot be measured still get a handle, with length 0.
int AudioSilentBackend::decode(const std::string&, const std::vector<uint8_t>& bytes, bool,
                               float& lengthSeconds) {
    if (bytes.empty())
        return 0;
    lengthSeconds = measure(bytes);
    const int id = nextClip_++;
    lengths_[id] = lengthSeconds;
    return id;
}

int AudioSilentBackend::play(const AudioPlay& request) {
    auto it = lengths_.find(request.clip);
    if (it == lengths_.end())
        return 0;
    // Only one music track plays at a time, so a new one drops the old voice; no Stop call is
    // recorded for that.
    if (request.music)
        for (auto v = voices_.begin(); v != voices_.end();)
            v = v->second.play.music ? voices_.erase(v) : std::next(v);
    const int voice = nextVoice_++;
    // The floor avoids dividing by zero. A 3 second clip at pitch 2 lasts 1.5 seconds.
    const float pitch = request.pitch > 0.01f ? request.pitch : 0.01f;
    voices_[voice] = {request, it->second / pitch};
    calls_.push_back({Call::Kind::Play, request, voice});
    return voice;
}

void AudioSilentBackend::stop(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end())
        return;
    // Recorded before the erase, which destroys the voice's data.
    calls_.push_back({Call::Kind::Stop, it->second.play, voice});
    voices_.erase(it);
}

void AudioSilentBackend::adjust(int voice, float volume, float lowPassCutoff) {
    auto it = voices_.find(voice);
    if (it == voices_.end())
        return;
    it->second.play.volume = volume;
    it->second.play.lowPassCutoff = lowPassCutoff;
    calls_.push_back({Call::Kind::Adjust, it->second.play, voice});
}

// Looping voices are skipped, so they last until stopped or, for music, replaced.
void AudioSilentBackend::update(float realSeconds) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (v.play.loop) {
            ++it;
            continue;
        }
        v.remaining -= realSeconds;
        it = v.remaining <= 0 ? voices_.erase(it) : std::next(it);
    }
}

}  // namespace platform
