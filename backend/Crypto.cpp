/*
 * Wraps OpenSSL calls so that they take and return byte strings, and builds a self-describing
 * password record on top of them. A new record carries its scrypt parameters, salt and hash;
 * verification splits it, decodes it and repeats the derivation with those stored parameters, so
 * records made at another cost still verify. Digests come back as raw bytes, to be passed through
 * hex or base64 where text is needed. The functions share no state.
 */
#include "backend/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <vector>

namespace backend {
namespace {

// Block size and parallelism are written into each record, so changing them affects new records
// only.
constexpr int scryptBlockSize = 8;
constexpr int scryptParallel = 1;
// This length is not in the record. Verification derives this many bytes again, so after a change
// the existing hashes would differ in size and no longer match.
constexpr size_t scryptKeyBytes = 32;
constexpr size_t saltBytes = 16;

std::string scrypt(std::string_view password, std::string_view salt, uint64_t n, uint64_t r,
                   uint64_t p) {
    std::string out(scryptKeyBytes, '\0');
    // scrypt needs about 128 * r * n bytes, and OpenSSL refuses to run above its limit, 32 MiB by
    // default. With n = 32768, r = 8 and p = 1 the product is 32 MiB, and the extra 8 MiB leaves
    // room for the working blocks.
    const uint64_t maxMem = 128 * r * n * p + (1u << 20) * 8;
    // OpenSSL also refuses bad parameters, such as an n that is not a power of two. The empty
    // result means failure and must not be taken for a hash.
    if (EVP_PBE_scrypt(password.data(), password.size(),
                       reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), n, r, p,
                       maxMem, reinterpret_cast<unsigned char*>(out.data()), out.size()) != 1)
        return {};
    return out;
}

// Empty parts are kept, so the number of parts is the number of separators plus one; empty text
// gives one empty part.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

}  // namespace

std::string Crypto::randomBytes(size_t count) {
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        return {};
    return out;
}

std::string Crypto::sha1(std::string_view data) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    // The explicit length matters: a digest may contain zero bytes, which would cut a C string
    // short.
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

std::string Crypto::sha256(std::string_view data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

std::string Crypto::hmacSha256(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length);
    return std::string(reinterpret_cast<char*>(digest), length);
}

std::string Crypto::base64(std::string_view data) {
    // EVP_EncodeBlock also writes a closing zero byte, hence the extra 1. For 16 bytes the buffer
    // is 25 long and is cut to 24 characters.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size()));
    out.resize(n);
    return out;
}

std::string Crypto::base64Url(std::string_view data) {
    std::string out = base64(data);
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    for (char& c : out) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return out;
}

// Takes unpadded text, in the URL alphabet or the standard one; a "=" is refused.
std::optional<std::string> Crypto::base64UrlDecode(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        else if (!(isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'))
            return std::nullopt;
    }
    // The padding follows from the length: 22 characters need 2, 43 need 1. A remainder of 1 would
    // need 3, which no encoded data produces.
    size_t pad = (4 - s.size() % 4) % 4;
    if (pad == 3)
        return std::nullopt;
    s.append(pad, '=');
    std::string out(3 * s.size() / 4 + 1, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(s.data()),
                            static_cast<int>(s.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes: 22 characters plus 2 pads give 18, and
    // taking off the 2 leaves the real 16.
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string Crypto::hex(std::string_view data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    // Unsigned, so that bytes above 127 do not shift to a negative index.
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A difference in length returns at once; for equal lengths the time does not depend on where the
// bytes differ.
bool Crypto::equalConstantTime(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Crypto::hashPassword(std::string_view password, int costLog2) {
    std::string salt = randomBytes(saltBytes);
    // A cost of 15 gives n = 32768. The shift needs a cost from 0 to 63.
    uint64_t n = uint64_t(1) << costLog2;
    std::string hash = scrypt(password, salt, n, scryptBlockSize, scryptParallel);
    // An empty salt would still produce a hash, so both are tested. The caller must check for an
    // empty result before storing it.
    if (salt.empty() || hash.empty())
        return {};
    return "scrypt$" + std::to_string(n) + "$" + std::to_string(scryptBlockSize) + "$" +
           std::to_string(scryptParallel) + "$" + base64(salt) + "$" + base64(hash);
}

bool Crypto::verifyPassword(std::string_view password, const std::string& stored) {
    std::vector<std::string> parts = split(stored, '$');
    // The base64 alphabet has no "$", so a well-formed record always splits into exactly six
    // parts.
    if (parts.size() != 6 || parts[0] != "scrypt")
        return false;
    try {
        uint64_t n = std::stoull(parts[1]), r = std::stoull(parts[2]), p = std::stoull(parts[3]);
        // The record holds padded standard base64, while base64UrlDecode refuses padding, so the
        // text is converted first.
        auto decode = [](const std::string& b64) {
            std::string s = b64;
            for (char& c : s) {
                if (c == '+')
                    c = '-';
                else if (c == '/')
                    c = '_';
            }
            while (!s.empty() && s.back() == '=')
                s.pop_back();
            return base64UrlDecode(s);
        };
        auto salt = decode(parts[4]);
        auto expected = decode(parts[5]);
        if (!salt || !expected)
            return false;
        std::string actual = scrypt(password, *salt, n, r, p);
        return !actual.empty() && equalConstantTime(actual, *expected);
    } catch (const std::exception&) {
        // Reached when a parameter in the record is not a number or is too large.
        return false;
    }
}

}  // namespace backend
