/*
 * Turns a run's recorded input into versioned JSON and back, and computes the content fingerprint
 * a recording can carry. save() writes what toText() builds; load() reads a file of limited size
 * and hands it to parse(). parse() checks each field's type and range before using it and returns
 * either a whole recording or nullopt with a reason in error, so a caller never gets a half-read
 * one. The helpers readFrames() and readAllowance() serve both the first run and the later runs of
 * a session, which keeps their rules the same.
 */
#include "boot/InputRecording.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/base/JsonRead.h"
#include "platform/io/Files.h"
#include "platform/io/Paths.h"

namespace tobrin {
namespace fs = std::filesystem;

std::string InputRecording::toText() const {
    nlohmann::ordered_json j;
    j["format"] = kFormat;
    // A recording read from a version 1 file is written as version 1 again, because its session
    // frames still count from the program's first frame and only the version number tells parse()
    // so.
    j["version"] = sessionFramesFromStart ? 1 : kVersion;
    j["seed"] = seed;
    j["weekly"] = weekly;
    j["content"] = contentVersion;
    j["length"] = length;
    // Floats widen to double without loss, so a time reads back as the same value; a NaN or
    // infinity would be written as null, which readFrames() refuses.
    auto list = [](const std::vector<InputFrame>& inputs) {
        nlohmann::ordered_json l = nlohmann::ordered_json::array();
        for (const InputFrame& f : inputs)
            l.push_back({{"time", f.time}, {"jump", f.jump}, {"dash", f.dash}});
        return l;
    };
    j["frames"] = list(frames);
    auto allowanceJson = [](const GemAllowance& a) {
        return nlohmann::ordered_json{{"serverTime", a.serverTime},
                                      {"gemsTaken", a.gemsTaken},
                                      {"gemsTakenTimeStampReset", a.gemsTakenTimeStampReset}};
    };
    if (allowance)
        j["gemAllowance"] = allowanceJson(*allowance);
    // An absent "session" reads back as an empty list, so nothing is lost by leaving it out.
    if (!session.empty()) {
        nlohmann::ordered_json runs = nlohmann::ordered_json::array();
        for (const SessionRun& r : session) {
            runs.push_back({{"restartFrame", r.restartFrame},
                            {"playFrame", r.playFrame},
                            {"seed", r.seed},
                            {"frames", list(r.frames)}});
            if (r.allowance)
                runs.back()["gemAllowance"] = allowanceJson(*r.allowance);
        }
        j["session"] = std::move(runs);
    }
    return j.dump(1) + "\n";
}

namespace {

// A list of recorded input changes, in time order.
template <class Json>
bool readFrames(const Json& list, std::vector<InputFrame>& out, std::string& error) {
    // Checked before any entry is copied, which bounds the memory out can take; the limit is 60 *
    // 60 * 60 = 216000 entries.
    if (list.size() > InputRecording::kMaxFrames) {
        error = "the recording holds more than " + std::to_string(InputRecording::kMaxFrames) +
                " inputs";
        return false;
    }
    float last = 0;
    for (const auto& f : list) {
        // contains() must come first, since indexing a const JSON object with a missing key is
        // undefined. A missing flag counts as false, but one of another type is refused.
        const bool flagsOk = f.is_object() && (!f.contains("jump") || f["jump"].is_boolean()) &&
                             (!f.contains("dash") || f["dash"].is_boolean());
        if (!flagsOk || !f.contains("time") || !f["time"].is_number()) {
            error = "a recorded frame is malformed";
            return false;
        }
        InputFrame frame;
        frame.time = f["time"].template get<float>();
        frame.jump = f.contains("jump") && f["jump"].template get<bool>();
        frame.dash = f.contains("dash") && f["dash"].template get<bool>();
        if (!std::isfinite(frame.time) || frame.time < 0) {
            error = "a recorded frame's time is not a time";
            return false;
        }
        // Equal times pass: 1.0, 1.0, 1.5 is accepted, while 1.5, 1.0 is refused.
        if (frame.time < last) {
            error = "recorded frames are out of time order";
            return false;
        }
        last = frame.time;
        out.push_back(frame);
    }
    return true;
}

// A run's gem allowance: an object of three 32-bit numbers, each optional (0 when absent).
template <class Json>
bool readAllowance(const Json& a, InputRecording::GemAllowance& out, std::string& error) {
    if (!a.is_object()) {
        error = "the gem allowance is not an object";
        return false;
    }
    const std::pair<const char*, int32_t*> fields[] = {
        {"serverTime", &out.serverTime},
        {"gemsTaken", &out.gemsTaken},
        {"gemsTakenTimeStampReset", &out.gemsTakenTimeStampReset}};
    for (const auto& [name, into] : fields) {
        const auto v = a.find(name);
        if (v == a.end())
            continue;
        // The parser keeps non-negative numbers as unsigned, so the two kinds need their own test:
        // read as signed, 18446744073709551615 would become -1 and pass. A fraction such as 1.5 or
        // a null is not an integer and is refused.
        const bool fits = v->is_number_integer() &&
                          (v->is_number_unsigned()
                               ? v->template get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                               : v->template get<int64_t>() >= INT32_MIN &&
                                     v->template get<int64_t>() <= INT32_MAX);
        if (!fits) {
            error = std::string("the gem allowance's \"") + name + "\" is not a 32-bit number";
            return false;
        }
        *into = static_cast<int32_t>(v->template get<int64_t>());
    }
    return true;
}

}  // namespace

std::optional<InputRecording> InputRecording::parse(const std::string& text, std::string& error) {
    std::string why;
    const auto j = platform::parseJson(text, platform::JsonLimits{kMaxBytes, kMaxDepth}, &why);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object" + (why.empty() ? std::string() : " (" + why + ")");
        return std::nullopt;
    }
    // Every field is checked for its type before it is read: a wrong type is a refusal with
    // its name, never an exception.
    auto wrong = [&error](const char* field, const char* type) {
        error = std::string("\"") + field + "\" is not " + type;
        return std::nullopt;
    };
    const auto format = j.find("format");
    if (format == j.end() || !format->is_string() || format->get<std::string>() != kFormat) {
        error = "not a tobrin recording";
        return std::nullopt;
    }
    const auto version = j.find("version");
    const bool known = version != j.end() && version->is_number_integer() &&
                       (version->get<int64_t>() == 1 || version->get<int64_t>() == kVersion);
    if (!known) {
        error = "recording version is not 1 or " + std::to_string(kVersion);
        return std::nullopt;
    }
    const auto seed = j.find("seed");
    const auto frames = j.find("frames");
    if (seed == j.end() || frames == j.end()) {
        error = "recording lacks its seed or frames";
        return std::nullopt;
    }
    if (!seed->is_number_integer())
        return wrong("seed", "a whole number");
    if (!frames->is_array())
        return wrong("frames", "a list");
    InputRecording r;
    // The same split by sign as in readAllowance(): 2147483647 fits, 2147483648 does not, and a
    // huge unsigned value cannot wrap into range.
    const bool seedFits =
        seed->is_number_unsigned()
            ? seed->get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
            : seed->get<int64_t>() >= INT32_MIN && seed->get<int64_t>() <= INT32_MAX;
    if (!seedFits) {
        error = "seed out of range";
        return std::nullopt;
    }
    r.seed = static_cast<int32_t>(seed->get<int64_t>());
    // The session's frame numbers are kept as read, not converted, so whoever uses them needs this
    // flag to know where they count from.
    r.sessionFramesFromStart = version->get<int64_t>() == 1;
    if (const auto weekly = j.find("weekly"); weekly != j.end()) {
        if (!weekly->is_boolean())
            return wrong("weekly", "true or false");
        r.weekly = weekly->get<bool>();
    }
    if (const auto content = j.find("content"); content != j.end()) {
        if (!content->is_string())
            return wrong("content", "a text");
        r.contentVersion = content->get<std::string>();
    }
    if (const auto length = j.find("length"); length != j.end()) {
        // Both -1 and 1.5 are refused here, as neither is stored as an unsigned number.
        if (!length->is_number_unsigned())
            return wrong("length", "a frame count");
        if (length->get<uint64_t>() > kMaxFrames) {
            error = "the recording is longer than " + std::to_string(kMaxFrames) + " frames";
            return std::nullopt;
        }
        r.length = length->get<uint64_t>();
    }
    if (!readFrames(*frames, r.frames, error))
        return std::nullopt;
    if (const auto a = j.find("gemAllowance"); a != j.end()) {
        GemAllowance read;
        if (!readAllowance(*a, read, error))
            return std::nullopt;
        r.allowance = read;
    }
    if (const auto session = j.find("session"); session != j.end()) {
        if (!session->is_array())
            return wrong("session", "a list");
        if (session->size() > kMaxRuns) {
            error = "the session holds more than " + std::to_string(kMaxRuns) + " runs";
            return std::nullopt;
        }
        // after holds the previous run's Play frame, and the next Restart must lie beyond it.
        // After a run at 100 and 120, a Restart at 120 is refused and 121 passes; its Play may
        // fall on the same frame. Starting from 0 also refuses a Restart at frame 0.
        uint64_t after = 0;
        for (const auto& run : *session) {
            const bool ok = run.is_object() && run.contains("restartFrame") &&
                            run["restartFrame"].is_number_unsigned() && run.contains("playFrame") &&
                            run["playFrame"].is_number_unsigned() && run.contains("seed") &&
                            run["seed"].is_number_integer() && run.contains("frames") &&
                            run["frames"].is_array();
            if (!ok) {
                error = "a run of the session is malformed";
                return std::nullopt;
            }
            SessionRun s;
            s.restartFrame = run["restartFrame"].get<uint64_t>();
            s.playFrame = run["playFrame"].get<uint64_t>();
            // An unsigned value above the signed range wraps here, so the test below looks at the
            // unsigned value as well.
            const int64_t seedValue = run["seed"].get<int64_t>();
            if (s.restartFrame <= after || s.playFrame < s.restartFrame ||
                s.playFrame > kMaxFrames || seedValue < INT32_MIN || seedValue > INT32_MAX ||
                (run["seed"].is_number_unsigned() &&
                 run["seed"].get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))) {
                error = "a run of the session is out of order or range";
                return std::nullopt;
            }
            after = s.playFrame;
            s.seed = static_cast<int32_t>(seedValue);
            // Times are ordered within one run only: the check starts again from 0 for each run.
            if (!readFrames(run["frames"], s.frames, error))
                return std::nullopt;
            if (run.contains("gemAllowance")) {
                GemAllowance read;
                if (!readAllowance(run["gemAllowance"], read, error))
                    return std::nullopt;
                s.allowance = read;
            }
            r.session.push_back(std::move(s));
        }
    }
    return r;
}

bool InputRecording::save(const std::string& path, std::string& error) const {
    const std::string text = toText();
    return platform::Files::writeAtomic(path, std::vector<uint8_t>(text.begin(), text.end()),
                                        &error);
}

std::optional<InputRecording> InputRecording::load(const std::string& path, std::string& error) {
    // The file gets the same size limit as the text in parse().
    auto bytes = platform::Files::readAll(path, &error, kMaxBytes);
    if (!bytes)
        return std::nullopt;  // the reason names the file
    auto r = parse(std::string(bytes->begin(), bytes->end()), error);
    // parse() knows only the text, so the path is put in front of its reason here.
    if (!r)
        error = path + ": " + error;
    return r;
}

std::string InputRecording::currentContentVersion() {
    // FNV-1a over the sorted bundle files: packing is reproducible, so equal content hashes equal.
    std::vector<fs::path> files;
    std::error_code ec;
    // Opening with an error code does not throw: a folder that cannot be opened yields no files.
    for (const auto& e : fs::directory_iterator(platform::Paths::bundleFolder(), ec))
        if (e.is_regular_file())
            files.push_back(e.path());
    // Directory order is unspecified, so without the sort the same content could hash differently
    // on another machine.
    std::sort(files.begin(), files.end());
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](uint8_t b) {
        // The byte goes in before the multiplication, which is what makes this the 1a variant; the
        // unsigned product wraps at 64 bits.
        h ^= b;
        h *= 1099511628211ULL;
    };
    for (const fs::path& f : files) {
        // The file name alone goes in, not its folder, so where the game is installed does not
        // change the result.
        for (char c : f.filename().string())
            mix(static_cast<uint8_t>(c));
        if (auto bytes = platform::Files::readAll(f.string()))
            for (uint8_t b : *bytes)
                mix(b);
    }
    // Sixteen hex digits, padded with leading zeros, and the terminator.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace tobrin
