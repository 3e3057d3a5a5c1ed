#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// Bounds for any JSON read from a file or the network. Parsing itself is iterative, but
// copying, comparing and writing a value recurse, so a deep value must never be built.
struct JsonLimits {
    size_t maxBytes = 16u << 20;
    int maxDepth = 64;
};

namespace detail {

// Walks the text once without building anything and stops at the first nesting level too deep.
template <class Json>
class DepthCheck : public nlohmann::json_sax<Json> {
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    explicit DepthCheck(int maxDepth) : maxDepth_(maxDepth) {}
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t at, const std::string&,
                     const nlohmann::detail::exception&) override {
        error = "malformed JSON at byte " + std::to_string(at);
        return false;
    }
    std::string error;

private:
    bool enter() {
        if (++depth_ <= maxDepth_)
            return true;
        error = "JSON nested deeper than " + std::to_string(maxDepth_);
        return false;
    }
    bool leave() {
        --depth_;
        return true;
    }
    int maxDepth_;
    int depth_ = 0;
};

}  // namespace detail

// Parses `text` within `limits`. On malformed, too large or too deep input the answer is a
// discarded value (`is_discarded()`) and `error`, when given, says why.
template <class Json = nlohmann::json>
Json parseJson(std::string_view text, const JsonLimits& limits = {}, std::string* error = nullptr,
               bool allowComments = false) {
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return Json(nlohmann::detail::value_t::discarded);
    };
    if (text.size() > limits.maxBytes)
        return fail("JSON larger than " + std::to_string(limits.maxBytes) + " bytes");
    detail::DepthCheck<Json> check(limits.maxDepth);
    if (!Json::sax_parse(text, &check, nlohmann::json::input_format_t::json, true, allowComments))
        return fail(check.error.empty() ? "malformed JSON" : check.error);
    Json value = Json::parse(text, nullptr, false, allowComments);
    if (value.is_discarded())
        return fail("malformed JSON");
    return value;
}

template <class Json = nlohmann::json>
Json parseJson(const std::vector<uint8_t>& bytes, const JsonLimits& limits = {},
               std::string* error = nullptr) {
    return parseJson<Json>(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), limits, error);
}

}  // namespace platform
