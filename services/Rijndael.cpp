/*
 * Encrypts and decrypts record text in two layers. The byte-key functions check their arguments,
 * run the platform cipher and throw on failure. The string-key functions convert the key to bytes,
 * supply the save-file IV and catch those exceptions, so a failure reaches their callers as an
 * empty result, with the message logged or handed back.
 */
#include "services/Rijndael.h"

#include <stdexcept>

#include "platform/base/Log.h"
#include "platform/io/AesCipher.h"
#include "services/SaveFileSettings.h"

namespace tobrin {
namespace {

void require(bool present, const char* name) {
    if (!present)
        throw std::invalid_argument(std::string("Value cannot be null or empty. (Parameter '") +
                                    name + "')");
}

}  // namespace

std::vector<uint8_t> Rijndael::EncryptStringToBytes(const std::string& plainText,
                                                    const std::vector<uint8_t>& Key,
                                                    const std::vector<uint8_t>& IV) {
    // The checks run before the cipher and in argument order, so with several empty arguments the
    // first one is named.
    require(!plainText.empty(), "plainText");
    require(!Key.empty(), "Key");
    require(!IV.empty(), "IV");
    std::string error;
    auto out = platform::AesCipher::encrypt(ascii(plainText), Key, IV, &error);
    // The cipher's own failure text becomes the exception message, which the string-key functions
    // pass on.
    if (!out)
        throw std::runtime_error(error);
    return *out;
}

std::string Rijndael::DecryptStringFromBytes(const std::vector<uint8_t>& cipherText,
                                             const std::vector<uint8_t>& Key,
                                             const std::vector<uint8_t>& IV) {
    require(!cipherText.empty(), "cipherText");
    require(!Key.empty(), "Key");
    require(!IV.empty(), "IV");
    std::string error;
    auto out = platform::AesCipher::decrypt(cipherText, Key, IV, &error);
    if (!out)
        throw std::runtime_error(error);
    std::string text(out->begin(), out->end());
    // compare stops at the end of the text, so a text under three bytes simply does not match.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);  // UTF-8 byte-order mark
    return text;
}

std::optional<std::vector<uint8_t>> Rijndael::Encrypt(const std::string& text,
                                                      const std::string& key) {
    try {
        // Empty text counts as a failure: the check throws and the caller gets nullopt, not an
        // encrypted empty record.
        return EncryptStringToBytes(text, ascii(key), ascii(savefile::kIv));
    } catch (const std::exception& e) {
        platform::Log::error(std::string("Error: ") + e.what());
        return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> Rijndael::Encrypt(const std::string& text,
                                                      const std::string& key, std::string& error) {
    try {
        return EncryptStringToBytes(text, ascii(key), ascii(savefile::kIv));
    } catch (const std::exception& e) {
        // Written only on failure; on success the caller's string keeps what it held.
        error = std::string("Error: ") + e.what();
        return std::nullopt;
    }
}

std::string Rijndael::Decrypt(const std::vector<uint8_t>& bytes, const std::string& key) {
    try {
        return DecryptStringFromBytes(bytes, ascii(key), ascii(savefile::kIv));
    } catch (const std::exception& e) {
        platform::Log::error(std::string("Error: ") + e.what());
        return {};
    }
}

}  // namespace tobrin
