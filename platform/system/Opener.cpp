/*
 * Checks a web address and, if it passes, hands it to a replaceable launcher or starts xdg-open on
 * it as a child process. openWebAddress runs the check first, and neither path is reached when it
 * refuses. The children are not waited for: their ids stay in a list, and each later start goes
 * through it to collect those that have ended.
 */
#include "platform/system/Opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/Log.h"

extern char** environ;

namespace platform {
namespace {

constexpr size_t kMaxAddressLength = 2048;

bool hostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// Openers that were started: reaped without waiting whenever another one starts.
std::vector<pid_t>& children() {
    static std::vector<pid_t> list;
    return list;
}

// With WNOHANG, waitpid returns 0 while the child still runs, so only those entries stay. A
// collected child, or an error such as an unknown pid, drops the entry. Without this, ended
// openers would remain as zombies.
void reapChildren() {
    auto& list = children();
    for (auto it = list.begin(); it != list.end();) {
        int status = 0;
        if (waitpid(*it, &status, WNOHANG) != 0)
            it = list.erase(it);
        else
            ++it;
    }
}

bool spawnOpener(const std::string& address) {
    reapChildren();
    std::string program = "xdg-open";
    std::string arg = address;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // Looks the program up in PATH. The error number is the return value, not errno, which is why
    // rc goes to strerror.
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::warning("Opener: could not start xdg-open: " + std::string(std::strerror(rc)));
        return false;
    }
    children().push_back(pid);
    return true;
}

Opener::Launcher& launcher() {
    static Opener::Launcher l;
    return l;
}

}  // namespace

bool Opener::isSafeWebAddress(std::string_view address, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (address.size() > kMaxAddressLength)
        return refuse("too long");
    // The cast matters where char is signed: bytes of 0x80 and above would be negative and count
    // as below 0x20. They pass here, and hostChar turns them away in the host part.
    for (char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return refuse("holds a space or a control character");
    constexpr std::string_view kScheme = "https://";
    if (address.size() < kScheme.size())
        return refuse("not an https address");
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(address[i])) != kScheme[i])
            return refuse("not an https address");
    const std::string_view rest = address.substr(kScheme.size());
    // Without a path, query or fragment this is npos and substr takes the whole rest. For
    // "host:8080/a" the authority is "host:8080", the port "8080" and the host "host".
    const size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    if (authority.find('@') != std::string_view::npos)
        return refuse("carries a user name");
    std::string_view host = authority;
    if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5)
            return refuse("has a malformed port");
        for (char c : port)
            if (c < '0' || c > '9')
                return refuse("has a malformed port");
        host = authority.substr(0, colon);
    }
    if (host.empty())
        return refuse("has no host");
    if (host.front() == '.' || host.front() == '-' || host.back() == '.')
        return refuse("has a malformed host");
    for (char c : host)
        if (!hostChar(c))
            return refuse("has a malformed host");
    return true;
}

bool Opener::openWebAddress(const std::string& address) {
    std::string why;
    if (!isSafeWebAddress(address, &why)) {
        // The address itself may hold control characters: it is not written out.
        Log::warning("Opener: refused to open a web address (" + why + ")");
        return false;
    }
    if (const Launcher& l = launcher())
        return l(address);
    return spawnOpener(address);
}

void Opener::setLauncher(Launcher l) {
    launcher() = std::move(l);
}

}  // namespace platform
