/*
 * Encrypts and decrypts whole buffers in memory with OpenSSL. Both public calls go through one
 * routine that checks sizes, sets up a cipher context, feeds in all the input and then finishes
 * the padding. Failures come back as nullopt, with a reason if the caller gave a string for it.
 */
#include "platform/io/AesCipher.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace platform {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Takes the oldest entry from OpenSSL's error queue for this thread. An empty queue gives the
// label alone.
std::string opensslError(const char* what) {
    unsigned long code = ERR_get_error();
    char buf[256];
    if (code == 0)
        return what;
    ERR_error_string_n(code, buf, sizeof buf);
    return std::string(what) + ": " + buf;
}

std::optional<std::vector<uint8_t>> run(bool encrypt, const std::vector<uint8_t>& in,
                                        const std::vector<uint8_t>& key,
                                        const std::vector<uint8_t>& iv, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<uint8_t>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // OpenSSL gets bare pointers and reads as many bytes as the cipher needs, so the lengths must
    // be checked before set-up.
    if (key.size() != AesCipher::kKeySize)
        return fail("the key must be 32 bytes");
    if (iv.size() != AesCipher::kBlockSize)
        return fail("the IV must be 16 bytes");
    // Padding adds at least one byte, so even empty plain text encrypts to one full block and
    // valid ciphertext is never empty.
    if (!encrypt && (in.empty() || in.size() % AesCipher::kBlockSize != 0))
        return fail("the ciphertext length is not a whole number of blocks");
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return fail("cannot create a cipher context");
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                          encrypt ? 1 : 0) != 1)
        return fail(opensslError("cipher set-up failed"));
    // One spare block leaves room for the padding. Encrypting 20 bytes reserves 36: the update
    // writes 16, the final call 16 more, and the result is cut to 32.
    std::vector<uint8_t> out(in.size() + AesCipher::kBlockSize);
    int len = 0, total = 0;
    if (!in.empty() &&
        EVP_CipherUpdate(ctx.get(), out.data(), &len, in.data(), static_cast<int>(in.size())) != 1)
        return fail(opensslError("cipher failed"));
    total = len;
    // Writes after the update's output. When decrypting, the last block is held back until here,
    // where its padding is checked and removed.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + total, &len) != 1)
        return fail(
            opensslError(encrypt ? "cipher failed" : "bad padding (wrong key or damaged data)"));
    total += len;
    out.resize(static_cast<size_t>(total));
    return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> AesCipher::encrypt(const std::vector<uint8_t>& plain,
                                                       const std::vector<uint8_t>& key,
                                                       const std::vector<uint8_t>& iv,
                                                       std::string* error) {
    return run(true, plain, key, iv, error);
}

std::optional<std::vector<uint8_t>> AesCipher::decrypt(const std::vector<uint8_t>& cipher,
                                                       const std::vector<uint8_t>& key,
                                                       const std::vector<uint8_t>& iv,
                                                       std::string* error) {
    return run(false, cipher, key, iv, error);
}

}  // namespace platform
