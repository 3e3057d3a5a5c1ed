#pragma once
#include <regex>
#include <string>
#include <string_view>

// Header-only, with nothing else of platform/: the backend server masks its log lines with the
// same list as the game without linking the engine layer.
namespace platform {

// Masks the values of secret-bearing fields in a line: query or form fields ("auth=...") and
// JSON text fields ("\"idToken\":\"...\""). One list for the game's log and the server's.
inline std::string redactSecrets(std::string_view text) {
    static const std::regex query(
        R"re(((?:auth|token|access_token|id_token|refresh_token|password|key|idToken|refreshToken|oobCode|secret)=)[^&\s"]+)re",
        std::regex::icase);
    static const std::regex jsonField(
        R"re(("(?:idToken|refreshToken|refresh_token|id_token|access_token|password|oldPassword|newPassword|oobCode|token|secret|key)"\s*:\s*")[^"]*("))re",
        std::regex::icase);
    std::string out(text);
    if (out.find('=') != std::string::npos)
        out = std::regex_replace(out, query, "$1***");
    if (out.find('"') != std::string::npos)
        out = std::regex_replace(out, jsonField, "$1***$2");
    return out;
}

}  // namespace platform
