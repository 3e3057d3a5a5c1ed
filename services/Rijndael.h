#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tobrin {

// The save files' cipher: AES-256-CBC with PKCS#7 padding over the UTF-8 text of a record.
class Rijndael {
public:
    // Ciphertext of `text` under the ASCII key and the save-file IV; on any failure logs
    // "Error: {0}" and returns nothing.
    static std::optional<std::vector<uint8_t>> Encrypt(const std::string& text,
                                                       const std::string& key);
    // The same without logging, for other threads: the reason goes to `error`.
    static std::optional<std::vector<uint8_t>> Encrypt(const std::string& text,
                                                       const std::string& key, std::string& error);
    // Text of `bytes` (a leading byte-order mark is skipped); on any failure logs "Error: {0}"
    // and returns the empty text.
    static std::string Decrypt(const std::vector<uint8_t>& bytes, const std::string& key);

    // The byte-key forms. Each throws std::invalid_argument naming an empty argument
    // ("plainText" or "cipherText", "Key", "IV") and std::runtime_error when the cipher fails.
    static std::vector<uint8_t> EncryptStringToBytes(const std::string& plainText,
                                                     const std::vector<uint8_t>& Key,
                                                     const std::vector<uint8_t>& IV);
    static std::string DecryptStringFromBytes(const std::vector<uint8_t>& cipherText,
                                              const std::vector<uint8_t>& Key,
                                              const std::vector<uint8_t>& IV);

    static std::vector<uint8_t> ascii(const std::string& text) {
        return {text.begin(), text.end()};
    }
};

}  // namespace tobrin
