/*
 * Judges from environment variables and Qt's own options whether a window could open, without
 * calling Qt. missingDisplay first notes which displays seem present, then takes the platform
 * setting, the option before the variable, and walks its list until an entry can run. An empty
 * result means go ahead; otherwise the text names what is unset.
 */
#include "qt/display.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace shell::qt {

namespace {

constexpr char kWhatToDo[] =
    "start it on a desktop, or with QT_QPA_PLATFORM=offscreen to run it with no window in sight";

// A variable set to the empty string counts as unset.
bool isSet(char const* variable)
{
    char const* const value = std::getenv(variable);
    return value && *value;
}

// The value of Qt's own option `name` given last, or nothing.
char const* optionValue(std::vector<std::string> const& qtArguments, std::string_view name)
{
    char const* value = nullptr;
    // Stops one short of the end, so that an option standing last, without a value, is passed
    // over.
    for (std::size_t i = 1; i + 1 < qtArguments.size(); ++i)
        if (qtArguments[i] == name)
            value = qtArguments[i + 1].c_str();
    return value;
}

} // namespace

std::string missingDisplay(std::vector<std::string> const& qtArguments)
{
    bool const x11 = isSet("DISPLAY") || optionValue(qtArguments, "-display");
    // Without WAYLAND_DISPLAY a Wayland client connects to the compositor's first
    // socket, where there is one.
    char const* const runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    bool const wayland = isSet("WAYLAND_DISPLAY") ||
        (runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "wayland-0", ignored));
    char const* platform = optionValue(qtArguments, "-platform");
    if (!platform)
        platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) {
        // The wayland-0 socket does not count here: with no platform named, only the two variables
        // do.
        if (x11 || isSet("WAYLAND_DISPLAY"))
            return {};
        return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); " + std::string(kWhatToDo);
    }
    // A list of platforms is tried in its order, each with its options after a ':'.
    std::string_view rest = platform;
    std::string needs;
    while (!rest.empty()) {
        std::string_view const entry = rest.substr(0, rest.find(';'));
        // For "wayland;xcb" the entry has 7 characters and 8 go, the semicolon with them; the last
        // entry has none, so the count is capped at what is left.
        rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        std::string_view const name = entry.substr(0, entry.find(':'));
        if (name == "xcb") {
            if (x11)
                return {};
            needs = needs.empty() ? "DISPLAY is unset" : needs + ", DISPLAY is unset";
        } else if (name.starts_with("wayland")) {
            if (wayland)
                return {};
            needs = needs.empty() ? "WAYLAND_DISPLAY is unset" : needs + ", WAYLAND_DISPLAY is unset";
        } else if (!name.empty()) {
            return {};
        }
    }
    if (needs.empty())
        return {};
    return "no display to open a window on (QT_QPA_PLATFORM is " + std::string(platform) + " and " + needs + "); " +
        kWhatToDo;
}

} // namespace shell::qt
