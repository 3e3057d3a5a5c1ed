#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace backend {

// Signs and checks ID tokens (JWT, HS256) with a key generated on first start and kept in a
// file only its owner can read.
class TokenSigner {
public:
    enum class Check { Valid, Expired, Invalid };

    // Reads the key file, creating it (mode 0600) with a fresh random key when missing.
    bool openKeyFile(const std::string& file);
    std::string sign(const nlohmann::json& claims) const;
    // The claims of a well-signed token; `result` tells an expired token from a bad one.
    std::optional<nlohmann::json> verify(const std::string& token, int64_t nowSeconds,
                                         Check& result) const;

private:
    std::string key_;
};

}  // namespace backend
