/*
 * Turns text into a JSON value in two passes over the same characters: a SAX pass that counts open
 * containers and keeps nothing, then the real parse, reached only when the first succeeds. A
 * failure in either pass comes back as an empty result, not as an exception.
 */
#include "backend/JsonInput.h"

namespace backend {

using nlohmann::json;

namespace {

// Checks only nesting: every value event is accepted, an open beyond the limit stops the pass.
struct DepthCheck : nlohmann::json_sax<json> {
    explicit DepthCheck(size_t limit) : limit(limit) {}
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // The container is counted before the test, so with a limit of 1 "[1]" passes and "[[1]]"
    // stops at the second bracket; a bare scalar passes at any limit.
    bool start_object(std::size_t) override { return ++depth <= limit; }
    bool key(string_t&) override { return true; }
    bool end_object() override {
        --depth;
        return true;
    }
    bool start_array(std::size_t) override { return ++depth <= limit; }
    bool end_array() override {
        --depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
    size_t limit;
    size_t depth = 0;
};

}  // namespace

std::optional<json> JsonInput::parse(std::string_view text, size_t depth) {
    DepthCheck check(depth);
    // The last argument asks for strict parsing: text left over after the first value is a
    // failure.
    if (!json::sax_parse(text.begin(), text.end(), &check, json::input_format_t::json, true))
        return std::nullopt;
    json value = json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

}  // namespace backend
