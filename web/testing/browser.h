#pragma once

// A real browser for the page's tests: Debian's headless Chromium, driven through
// the DevTools protocol on a pipe of its own (no port, no download, no library
// beyond Qt Core's JSON). It is kept on loopback: no background traffic, every
// host name but 127.0.0.1 unresolved, and a new empty profile each time. Every wait
// is for what the test asserts, bounded, and never a sleep.

#include <QJsonObject>
#include <QJsonValue>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace web::testing {

class Browser {
public:
    // Chromium as $PRACTICE_CHROMIUM names it, else `chromium` on the path; none when
    // neither is there.
    static std::optional<std::filesystem::path> executable();

    Browser() = default;
    ~Browser();
    Browser(Browser const&) = delete;
    Browser& operator=(Browser const&) = delete;

    // Starts the browser with one empty page of `width` by `height` pixels.
    bool start(std::string& error, int width = 1280, int height = 1000);
    // Opens `url` and waits until the page has loaded.
    bool open(std::string const& url);
    // The value of a JavaScript expression on the page, promises awaited.
    QJsonValue evaluate(std::string const& expression);
    // Waits until `condition` (JavaScript) holds on the page, watching its changes.
    bool waitFor(std::string const& condition);
    void pressTab(bool shift = false);
    // Writes what the page shows as a PNG.
    bool screenshot(std::filesystem::path const& file);
    // Errors written to the console, scripts' exceptions and failed loads so far.
    std::vector<std::string> const& errors() const { return errors_; }

    static constexpr std::chrono::seconds kWait{30};

private:
    QJsonObject call(std::string const& method, QJsonObject params = {});
    void send(QJsonObject const& message);
    // Reads the next message, or nothing when none came in time.
    std::optional<QJsonObject> receive(std::chrono::steady_clock::time_point until);
    void noted(QJsonObject const& event);

    int pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    std::filesystem::path profile_;
    std::string session_;
    std::string pending_;
    int nextId_ = 1;
    std::vector<QJsonObject> events_;
    std::vector<std::string> errors_;
};

} // namespace web::testing
