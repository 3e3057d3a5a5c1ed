/*
 * Checks the audio layer at two levels. Most tests run an AudioSystem on a silent backend that
 * records each play, adjust and stop, so sources, clips and one-shots can be checked call by call
 * while the engine's frames supply the time. One test opens the real mixer on SDL's disk driver
 * and examines the samples it wrote. Sounds are generated in memory as small WAV files, so no
 * recorded assets are needed.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "EngineFixture.h"
#include "platform/audio/AudioLowPassFilter.h"
#include "platform/audio/AudioMixerBackend.h"
#include "platform/audio/AudioSilentBackend.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/io/Assets.h"

using namespace platform;
using Call = AudioSilentBackend::Call;

namespace {

// A mono 16-bit WAV of `seconds` at 22050 Hz: silence, or a square wave of `hz`.
std::vector<uint8_t> wav(float seconds, int hz = 0) {
    // Two bytes per sample: 0.5 s gives 11025 samples and 22050 data bytes. The cast comes before
    // the doubling, so the byte count stays even.
    const uint32_t rate = 22050, data = static_cast<uint32_t>(seconds * rate) * 2;
    std::vector<uint8_t> b;
    // Copies exactly four characters, so a chunk tag must have that length; "fmt " therefore keeps
    // its trailing space.
    auto put = [&](const char* s) { b.insert(b.end(), s, s + 4); };
    // WAV numbers are little-endian. Shifting writes the low byte first whatever the byte order of
    // the host.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    put("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples.
    u32(36 + data);
    put("WAVE");
    put("fmt ");
    // The format chunk is 16 bytes long: PCM, one channel, the sample rate, 44100 bytes per
    // second, 2 bytes per frame and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    put("data");
    u32(data);
    // Counts half periods and flips the level on odd ones. At 440 Hz, samples 0 to 25 give 0 and
    // sample 26 gives 22880 / 22050 = 1. As a signed sample, 0xffff - 12000 is -12001, so the wave
    // swings almost evenly around zero.
    for (uint32_t i = 0; i < data / 2; ++i)
        u16(hz == 0 ? 0
                    : ((i * 2 * static_cast<uint32_t>(hz) / rate) % 2 ? 12000 : 0xffff - 12000));
    return b;
}

class AudioTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto b = std::make_unique<AudioSilentBackend>();
        // Taken before the move below: the system then owns the backend, and this pointer is good
        // only as long as `audio` lives.
        backend = b.get();
        audio = std::make_unique<AudioSystem>(std::move(b));
        engine->addSystem(audio.get());
        source = GameObject::create("Coin Source")->addComponent<AudioSource>();
        clip = audio->fromBytes("coin", wav(0.5f), false);
    }
    void TearDown() override {
        // The engine was given a plain pointer, so the system is taken out before it is destroyed.
        // It goes last, after the base tear-down, so it still exists for whatever that tear-down
        // does to the audio sources.
        engine->removeSystem(audio.get());
        EngineTest::TearDown();
        audio.reset();
    }
    std::unique_ptr<AudioSystem> audio;
    AudioSilentBackend* backend = nullptr;
    AudioSource* source = nullptr;
    AudioClip* clip = nullptr;
};

TEST_F(AudioTest, SilentBackendRecordsWhatWouldPlay) {
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->length(), 0.5f, 1e-3f);
    source->volume = 0.4f;
    source->pitch = 1.1f;
    source->playOneShot(clip, 0.5f);
    source->playOneShot(clip);  // one-shots overlap
    ASSERT_EQ(backend->calls().size(), 2u);
    const AudioPlay& first = backend->calls()[0].play;
    EXPECT_EQ(backend->calls()[0].kind, Call::Kind::Play);
    EXPECT_EQ(first.clipName, "coin");
    EXPECT_EQ(first.sourceName, "Coin Source");
    // The source's volume times the one-shot's own scale: 0.4 * 0.5.
    EXPECT_FLOAT_EQ(first.volume, 0.2f);
    EXPECT_FLOAT_EQ(first.pitch, 1.1f);
    // No low-pass filter sits on this object, and the play then carries a cutoff of 0.
    EXPECT_FLOAT_EQ(first.lowPassCutoff, 0);
    EXPECT_FALSE(first.music);
    EXPECT_EQ(backend->playingCount(), 2u);
    EXPECT_TRUE(source->isPlaying());

    source->stop();
    EXPECT_FALSE(source->isPlaying());
    // Both one-shots were still playing, so stopping the source sends one Stop for each: two plays
    // and two stops.
    ASSERT_EQ(backend->calls().size(), 4u);
    EXPECT_EQ(backend->calls()[2].kind, Call::Kind::Stop);
    EXPECT_EQ(backend->calls()[3].kind, Call::Kind::Stop);
}

TEST_F(AudioTest, SoundsEndAfterTheirLengthAtTheirPitch) {
    source->pitch = 2.0f;  // twice as fast: a quarter second
    source->playOneShot(clip);
    engine->run(12);  // 0.2 s
    EXPECT_TRUE(source->isPlaying());
    // 18 frames are 0.3 s, past the 0.25 s that the clip lasts at double pitch.
    engine->run(6);
    EXPECT_FALSE(source->isPlaying());
    source->pitch = 1.0f;
    source->loop = true;
    source->setClip(clip);
    source->play();
    // Two seconds, four times the clip's length, so only looping can keep it playing.
    engine->run(120);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioTest, VolumeAndFilterChangesReachThePlayingTrack) {
    // The last argument marks the clip as music, which the recorded play carries on to the
    // backend.
    AudioClip* track = audio->fromBytes("menu", wav(2.0f), true);
    ASSERT_NE(track, nullptr);
    auto* filter = source->gameObject()->addComponent<AudioLowPassFilter>();
    filter->cutoffFrequency = 22000;
    source->setClip(track);
    source->loop = true;
    source->volume = 0.5f;
    source->play();
    ASSERT_EQ(backend->calls().size(), 1u);
    EXPECT_TRUE(backend->calls()[0].play.music);
    EXPECT_FLOAT_EQ(backend->calls()[0].play.lowPassCutoff, 22000);

    engine->frame();
    EXPECT_EQ(backend->calls().size(), 1u);  // nothing changed: nothing sent
    source->volume = 0;                      // music off: silent but still playing
    filter->cutoffFrequency = 2000;          // the far sound of the game-over screen
    // Volume and cutoff both changed since the last frame, and they are sent together as a single
    // Adjust.
    engine->frame();
    ASSERT_EQ(backend->calls().size(), 2u);
    EXPECT_EQ(backend->calls()[1].kind, Call::Kind::Adjust);
    EXPECT_FLOAT_EQ(backend->calls()[1].play.volume, 0);
    EXPECT_FLOAT_EQ(backend->calls()[1].play.lowPassCutoff, 2000);
    EXPECT_TRUE(source->isPlaying());

    source->play();  // a new track replaces the old one on the source
    EXPECT_EQ(backend->calls()[2].kind, Call::Kind::Stop);
    EXPECT_EQ(backend->calls()[3].kind, Call::Kind::Play);
    EXPECT_EQ(backend->playingCount(), 1u);
}

TEST_F(AudioTest, ClipsLoadByPathFromResourcesAndFromBundles) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tobrin-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Sounds");
    {
        const auto bytes = wav(0.25f);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before load reads it.
        std::ofstream(dir / "Sounds" / "jump.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    AudioSystem::setResourceFolder(dir.string());
    // Clips are asked for without the extension; the file on disk is jump.wav.
    AudioClip* jump = audio->load("Sounds/jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->name(), "Sounds/jump");
    EXPECT_NEAR(jump->length(), 0.25f, 1e-3f);
    EXPECT_EQ(audio->load("Sounds/jump"), jump);  // cached
    Log::setCapture(true);
    EXPECT_EQ(audio->load("Sounds/missing"), nullptr);
    EXPECT_NE(Log::captured().find("Sounds/missing"), std::string::npos);
    Log::setCapture(false);
    AudioSystem::setResourceFolder("");
    std::filesystem::remove_all(dir);

    AudioClipAsset asset;
    asset.setName("Hurt");
    ASSERT_TRUE(asset.parse(wav(0.1f)));
    AudioClip* hurt = audio->clip(&asset);
    ASSERT_NE(hurt, nullptr);
    // The same asset must give the same clip again and not decode a second one.
    EXPECT_EQ(audio->clip(&asset), hurt);
    EXPECT_NEAR(hurt->length(), 0.1f, 1e-3f);

    // Nothing was parsed into this asset, so there is no sound to make a clip from.
    AudioClipAsset broken;
    EXPECT_EQ(audio->clip(&broken), nullptr);
}

TEST(AudioMixer, PlaysPitchedAndFilteredSoundThroughTheDevice) {
    // SDL's disk driver stands in for a sound card: what is mixed lands in a file.
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("tobrin-mix-" + std::to_string(::getpid()) + ".raw"))
                                 .string();
    // SDL reads the driver name and the output file when the device is opened, so both are set
    // before open.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    Log::setQuiet(true);
    auto mixer = AudioMixerBackend::open();
    // Environment variables last for the whole process; without this, later tests would open the
    // disk driver too.
    unsetenv("SDL_AUDIODRIVER");
    if (!mixer)
        GTEST_SKIP() << "SDL has no disk audio driver";
    float length = 0;
    const int clip = mixer->decode("tone", wav(0.2f, 440), false, length);
    ASSERT_GT(clip, 0);
    EXPECT_NEAR(length, 0.2f, 0.01f);
    AudioPlay play;
    play.clip = clip;
    play.pitch = 1.5f;
    play.lowPassCutoff = 3000;
    const int voice = mixer->play(play);
    ASSERT_GT(voice, 0);
    EXPECT_TRUE(mixer->playing(voice));
    mixer->adjust(voice, 0.5f, 22000);
    // A second voice of the same clip, stopped at once: stop must take effect immediately and
    // leave the first voice alone.
    const int second = mixer->play(play);
    mixer->stop(second);
    EXPECT_FALSE(mixer->playing(second));
    EXPECT_EQ(mixer->play(AudioPlay{}), 0);  // no such clip
    // The device runs in real time on SDL's own thread, so the test really waits. At pitch 1.5 the
    // sound lasts about 0.13 s, well within the 400 ms.
    SDL_Delay(400);
    EXPECT_FALSE(mixer->playing(voice));  // a pitched-up 0.2 s sound is over
    // Destroys the mixer before the file is read, so that no more output is written to it.
    mixer.reset();
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    int peak = 0;
    // Joins byte pairs, low byte first, into signed samples. Going through uint8_t matters: a
    // negative char would be sign-extended and overwrite the high byte. A single odd byte at the
    // end is skipped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        peak = std::max(
            peak, std::abs(static_cast<int>(static_cast<int16_t>(
                      static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8))));
    // The tone has an amplitude of about 12000, so even filtered and at half volume it should stay
    // well above this limit, which silence cannot reach.
    EXPECT_GT(peak, 1000);
}

TEST(AudioOpen, SilentWhenAsked) {
    // The argument asks for the silent backend, and open also makes the new system the current
    // one.
    auto audio = AudioSystem::open(true);
    EXPECT_TRUE(audio->backend().silent());
    EXPECT_EQ(AudioSystem::current(), audio.get());
}

TEST(AudioMeasure, ReadsWavLengths) {
    EXPECT_NEAR(AudioSilentBackend::measure(wav(1.5f)), 1.5f, 1e-3f);
    // Three bytes cannot hold a WAV header; the answer is a length of 0 instead of a failure.
    EXPECT_FLOAT_EQ(AudioSilentBackend::measure({1, 2, 3}), 0);
}

}  // namespace
