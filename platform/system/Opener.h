#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Opens a web address in the desktop's browser. Only plain https addresses with a host are
// opened (no other scheme, no spaces or control characters), and the desktop's opener is
// started directly, without a shell, so the address can never become a command.
class Opener {
public:
    // Whether `address` may be opened; when not, `why` (if given) says why in a few words.
    static bool isSafeWebAddress(std::string_view address, std::string* why = nullptr);
    // Opens `address`; false, with a log line, when it is refused or the opener cannot start.
    static bool openWebAddress(const std::string& address);

    // What runs a checked address. The default starts "xdg-open"; tests and headless runs put
    // one that records the address. An empty function restores the default.
    using Launcher = std::function<bool(const std::string& address)>;
    static void setLauncher(Launcher launcher);
};

}  // namespace platform
