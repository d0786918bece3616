#include "qt/display.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace shell::qt {
namespace {

// The environment that chooses a display, set for one case and put back after it.
class DisplayTest : public ::testing::Test {
protected:
    static constexpr char const* kVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"};

    void SetUp() override
    {
        for (char const* variable : kVariables) {
            char const* const value = std::getenv(variable);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < saved_.size(); ++i)
            set(kVariables[i], saved_[i]);
    }
    static void set(char const* variable, std::optional<std::string> const& value)
    {
        if (value)
            ::setenv(variable, value->c_str(), 1);
        else
            ::unsetenv(variable);
    }

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(DisplayTest, AWindowProgramKnowsWhetherItHasADisplayBeforeQtLooks)
{
    using Value = std::optional<std::string>;
    // A runtime folder of the test's own, with no Wayland socket in it.
    std::filesystem::path const runtime =
        std::filesystem::temp_directory_path() / ("display-test-" + std::to_string(::getpid()));
    std::filesystem::create_directory(runtime);
    struct Case {
        Value display;
        Value wayland;
        Value platform;
        std::vector<std::string> arguments;
        // What the line says, or empty for a display that is there.
        std::string missing;
    };
    Case const cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, {}, "(DISPLAY and WAYLAND_DISPLAY are unset)"},
        {"", "", "", {}, "(DISPLAY and WAYLAND_DISPLAY are unset)"},
        {":0", std::nullopt, std::nullopt, {}, ""},
        {std::nullopt, "wayland-1", std::nullopt, {}, ""},
        {std::nullopt, std::nullopt, "offscreen", {}, ""},
        {std::nullopt, std::nullopt, "minimal:enable_fonts", {}, ""},
        {std::nullopt, std::nullopt, "xcb", {}, "(QT_QPA_PLATFORM is xcb and DISPLAY is unset)"},
        {std::nullopt, std::nullopt, "wayland", {}, "WAYLAND_DISPLAY is unset"},
        {std::nullopt, "wayland-1", "wayland-egl", {}, ""},
        {std::nullopt, "wayland-1", "xcb", {}, "DISPLAY is unset"},
        {std::nullopt, "wayland-1", "xcb;wayland", {}, ""},
        // Qt's own options stand above the environment.
        {std::nullopt, std::nullopt, "xcb", {"orbhunt", "-platform", "offscreen"}, ""},
        {":0", std::nullopt, std::nullopt, {"orbhunt", "-platform", "wayland"}, "WAYLAND_DISPLAY is unset"},
        {std::nullopt, std::nullopt, "xcb", {"orbhunt", "-display", ":1"}, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.display.value_or("-") + " " + c.wayland.value_or("-") + " " + c.platform.value_or("-") + " " +
            ::testing::PrintToString(c.arguments));
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.wayland);
        set("QT_QPA_PLATFORM", c.platform);
        set("XDG_RUNTIME_DIR", runtime.string());
        std::string const why = missingDisplay(c.arguments);
        if (c.missing.empty()) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_THAT(why, ::testing::StartsWith("no display to open a window on "));
            EXPECT_THAT(why, ::testing::HasSubstr(c.missing));
            EXPECT_EQ(why.find('\n'), std::string::npos);
        }
    }
    std::filesystem::remove(runtime);
}

} // namespace
} // namespace shell::qt
