#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// AES-256 in CBC mode with PKCS#7 padding (OpenSSL): the published cipher of the save files.
class AesCipher {
public:
    static constexpr size_t kKeySize = 32;
    static constexpr size_t kBlockSize = 16;

    // nullopt with `error` set when the key or IV has the wrong size or the cipher fails.
    static std::optional<std::vector<uint8_t>> encrypt(const std::vector<uint8_t>& plain,
                                                       const std::vector<uint8_t>& key,
                                                       const std::vector<uint8_t>& iv,
                                                       std::string* error = nullptr);
    // nullopt with `error` set on a bad key, IV, length or padding.
    static std::optional<std::vector<uint8_t>> decrypt(const std::vector<uint8_t>& cipher,
                                                       const std::vector<uint8_t>& key,
                                                       const std::vector<uint8_t>& iv,
                                                       std::string* error = nullptr);
};

}  // namespace platform
