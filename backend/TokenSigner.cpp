/*
 * Turns JSON claims into HS256 tokens and checks such tokens again, both with the one symmetric
 * key in key_. openKeyFile() has to succeed first, since verify() refuses tokens while key_ is
 * empty. sign() computes its MAC over the encoded header and payload text, and verify() recomputes
 * it over that text as received before it parses either part as JSON.
 */
#include "backend/TokenSigner.h"

#include "backend/Crypto.h"
#include "backend/ServerLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backend {

namespace {
constexpr size_t keyBytes = 32;
}

bool TokenSigner::openKeyFile(const std::string& file) {
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) {
        std::string key = Crypto::randomBytes(keyBytes);
        if (key.size() != keyBytes) {
            ServerLog::error("signing key: no random source");
            return false;
        }
        // O_EXCL makes this fail when the file exists but could not be opened above, so a key
        // already in use is not overwritten by a new one.
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            ServerLog::error("signing key: cannot create " + file);
            return false;
        }
        std::string text = Crypto::base64(key) + "\n";
        // 32 key bytes give 44 base64 characters and a newline, 45 bytes in one write. The fsync
        // comes before the key is used, so no token is signed with a key that a crash could lose.
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                  ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) {
            ServerLog::error("signing key: cannot write " + file);
            return false;
        }
        ServerLog::info("signing key: created " + file);
        fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077)) {
        ServerLog::warning("signing key: " + file +
                           " was readable by others; restricting it to its owner");
        ::fchmod(fd, 0600);
    }
    std::string text(256, '\0');
    ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (n <= 0) {
        ServerLog::error("signing key: cannot read " + file);
        return false;
    }
    text.resize(static_cast<size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // The file holds standard base64 but the decoder takes the URL form, so the alphabet is mapped
    // and the padding dropped: 44 characters ending in one '=' become 43.
    std::string urlForm = text;
    for (char& c : urlForm) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    while (!urlForm.empty() && urlForm.back() == '=')
        urlForm.pop_back();
    std::optional<std::string> key = Crypto::base64UrlDecode(urlForm);
    if (!key || key->size() < 16) {
        ServerLog::error("signing key: " + file + " does not hold a usable key");
        return false;
    }
    key_ = *key;
    return true;
}

std::string TokenSigner::sign(const nlohmann::json& claims) const {
    static const std::string header =
        Crypto::base64Url(R"({"alg":"HS256","kid":"tobrin-backend","typ":"JWT"})");
    std::string body = header + "." + Crypto::base64Url(claims.dump());
    return body + "." + Crypto::base64Url(Crypto::hmacSha256(key_, body));
}

std::optional<nlohmann::json> TokenSigner::verify(const std::string& token, int64_t nowSeconds,
                                                  Check& result) const {
    // Set first so that the early returns below all report Invalid.
    result = Check::Invalid;
    size_t first = token.find('.');
    size_t second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos || key_.empty())
        return std::nullopt;
    // For "aaa.bbb.ccc" the dots are at 3 and 7: the signed text is "aaa.bbb", the header is the
    // first 3 characters and the payload the 3 from position 4.
    std::string body = token.substr(0, second);
    std::optional<std::string> signature = Crypto::base64UrlDecode(token.substr(second + 1));
    if (!signature || !Crypto::equalConstantTime(*signature, Crypto::hmacSha256(key_, body)))
        return std::nullopt;
    std::optional<std::string> header = Crypto::base64UrlDecode(token.substr(0, first));
    std::optional<std::string> payload =
        Crypto::base64UrlDecode(token.substr(first + 1, second - first - 1));
    if (!header || !payload)
        return std::nullopt;
    nlohmann::json h = nlohmann::json::parse(*header, nullptr, false);
    nlohmann::json claims = nlohmann::json::parse(*payload, nullptr, false);
    if (!h.is_object() || h.value("alg", "") != "HS256" || !claims.is_object() ||
        !claims.contains("exp") || !claims["exp"].is_number_integer())
        return std::nullopt;
    // A token ends at its exp second: with exp 1000 it passes at 999 and is expired at 1000. The
    // signature has matched by now, so Expired is reported only for a token made with this key.
    if (claims["exp"].get<int64_t>() <= nowSeconds) {
        result = Check::Expired;
        return std::nullopt;
    }
    result = Check::Valid;
    return claims;
}

}  // namespace backend
