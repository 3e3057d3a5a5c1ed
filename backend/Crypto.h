#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace backend {

// OpenSSL-backed helpers: random bytes, digests, HMAC, base64 and the slow password hash.
class Crypto {
public:
    // Cryptographically strong random bytes; empty on failure.
    static std::string randomBytes(size_t count);
    static std::string sha1(std::string_view data);
    static std::string sha256(std::string_view data);
    static std::string hmacSha256(std::string_view key, std::string_view data);
    static std::string base64(std::string_view data);
    static std::string base64Url(std::string_view data);
    static std::optional<std::string> base64UrlDecode(std::string_view text);
    static std::string hex(std::string_view data);
    static bool equalConstantTime(std::string_view a, std::string_view b);

    // "scrypt$N$r$p$salt$hash" for a fresh random salt.
    static std::string hashPassword(std::string_view password, int costLog2);
    static bool verifyPassword(std::string_view password, const std::string& stored);
};

}  // namespace backend
