/*
 * Runs Chromium as a child process and talks to it in JSON messages over two pipes. start() makes
 * the profile and the pipes, spawns the browser and attaches to one page, whose session id then
 * goes with every call(). call() sends a numbered message and reads until its answer comes,
 * handing the events met on the way to noted(), which keeps them for open() and collects errors.
 * There is no reading thread: events are taken in only while a call or open() waits. start() must
 * have succeeded before the page is used, and the destructor ends the process and removes the
 * profile.
 */
#include "browser.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawn() below passes it on, so the browser
// inherits the tests' environment.
extern char** environ;

namespace web::testing {

namespace {

QString qText(std::string const& text)
{
    return QString::fromStdString(text);
}

} // namespace

std::optional<std::filesystem::path> Browser::executable()
{
    // A name given this way is taken as it is, without looking whether it can be run.
    if (char const* named = std::getenv("PRACTICE_CHROMIUM"); named && *named)
        return std::filesystem::path(named);
    char const* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin";
    // With "/a:/b" the folders start at 0 and 3, and `at` is then 6, past the size of 5. The "<="
    // lets an empty last entry have its turn, which stands for the current folder.
    for (std::size_t at = 0; at <= folders.size();) {
        std::size_t const end = std::min(folders.find(':', at), folders.size());
        std::filesystem::path const candidate = std::filesystem::path(folders.substr(at, end - at)) / "chromium";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return std::nullopt;
}

Browser::~Browser()
{
    // Nothing was spawned when `pid_` is not positive, and then only the profile may be left to
    // remove.
    if (pid_ > 0) {
        // Sent without a session, as it is meant for the browser and not the page, and with send()
        // because no answer is awaited.
        if (!session_.empty())
            send({{"id", nextId_++}, {"method", "Browser.close"}});
        ::close(toBrowser_);
        // The browser closes its end of the pipe as it ends; one that does not in time
        // is killed.
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // What still arrives is read and dropped, so that the browser is not held up by a full
        // pipe as it ends. Each poll lasts a second at most, which keeps the deadline in view.
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < until) {
            pollfd ready{fromBrowser_, POLLIN, 0};
            char buffer[4096];
            if (::poll(&ready, 1, 1000) > 0 && ::read(fromBrowser_, buffer, sizeof buffer) <= 0)
                ended = true;
        }
        if (!ended)
            ::kill(pid_, SIGKILL);
        // Collects the exit status, so that no zombie stays behind, and makes sure the process is
        // gone before its profile is removed.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(fromBrowser_);
    }
    // The overload with an error code does not throw on a file it cannot remove, as a destructor
    // must not.
    std::error_code ignored;
    if (!profile_.empty())
        std::filesystem::remove_all(profile_, ignored);
}

bool Browser::start(std::string& error, int width, int height)
{
    std::optional<std::filesystem::path> const program = executable();
    if (!program) {
        error = "chromium is not installed; ./practice test installs it";
        return false;
    }
    // mkdtemp() writes the folder's real name over the X's, so it needs a string of our own to
    // change.
    std::string pattern = (std::filesystem::temp_directory_path() / "practice-browser-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error = "no profile folder";
        return false;
    }
    // Set as soon as the folder exists, so that the destructor removes it whichever later step
    // fails.
    profile_ = pattern;
    // Named from the browser's side: it reads from `in` and writes to `out`. Both are
    // close-on-exec, so the browser does not inherit our ends; holding those, it would keep the
    // pipes from ever reporting their end.
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        error = "no pipe";
        return false;
    }
    std::vector<std::string> arguments{program->string(), "--headless", "--disable-gpu", "--disable-quic",
        "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", "--user-data-dir=" + profile_.string(),
        "--remote-debugging-pipe", "--window-size=" + std::to_string(width) + "," + std::to_string(height),
        "--hide-scrollbars", "--force-color-profile=srgb", "--lang=en-US", "about:blank"};
    // Chromium refuses to run as root with its sandbox; nobody else loses it.
    if (::geteuid() == 0)
        arguments.insert(arguments.begin() + 1, "--no-sandbox");
    // The pointers lead into the strings of `arguments`, so this comes after the last insertion,
    // which may move them. The list must end with a null.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The protocol's pipe is the browser's descriptors 3 (what it reads) and 4.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 3);
    posix_spawn_file_actions_adddup2(&actions, out[1], 4);
    int const devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devNull, 1);
    posix_spawn_file_actions_adddup2(&actions, devNull, 2);
    int const spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    // The browser has its own copies by now. Were our copy of its writing end left open, reading
    // would never report that the browser has gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(devNull);
    ::close(in[0]);
    ::close(out[1]);
    toBrowser_ = in[1];
    fromBrowser_ = out[0];
    // posix_spawn() returns its error instead of setting errno. The pid is put back to -1 so that
    // the destructor neither waits for nor kills a process that was never ours.
    if (spawned != 0) {
        pid_ = -1;
        error = "chromium could not be started";
        return false;
    }
    // Until `session_` is set, calls go to the browser itself, which is what these two need. A
    // failed call gives an empty object, so a failure of either ends in an empty session id and
    // the one test below catches both.
    QJsonObject const target = call("Target.createTarget", {{"url", "about:blank"}});
    QString const targetId = target.value("targetId").toString();
    QJsonObject const attached = call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}});
    session_ = attached.value("sessionId").toString().toStdString();
    if (session_.empty()) {
        error = "chromium answered no page";
        return false;
    }
    // Chromium sends a domain's events only once it is enabled: Page brings the load event open()
    // waits for, Runtime and Log the errors noted() collects.
    for (char const* domain : {"Page.enable", "Runtime.enable", "Log.enable"})
        call(domain);
    // Fixes the page's own area at this size and one device pixel to each CSS pixel, whatever the
    // window or the screen would give.
    call("Emulation.setDeviceMetricsOverride",
        {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
    return true;
}

// On the pipe a zero byte ends each message. A write may take only part of the bytes, so the loop
// goes on from where the last one stopped.
void Browser::send(QJsonObject const& message)
{
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\0');
    for (qsizetype at = 0; at < bytes.size();) {
        ssize_t const written =
            ::write(toBrowser_, bytes.constData() + at, static_cast<std::size_t>(bytes.size() - at));
        if (written <= 0)
            return;
        at += written;
    }
}

// Nothing is returned when the time is up and also when the pipe has ended. A message already held
// whole is handed out even past `until`.
std::optional<QJsonObject> Browser::receive(std::chrono::steady_clock::time_point until)
{
    for (;;) {
        if (std::size_t const end = pending_.find('\0'); end != std::string::npos) {
            QByteArray const text = QByteArray::fromStdString(pending_.substr(0, end));
            // One read may bring part of a message or several; what follows the zero byte stays
            // for the next call.
            pending_.erase(0, end + 1);
            return QJsonDocument::fromJson(text).object();
        }
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd ready{fromBrowser_, POLLIN, 0};
        // A timeout and an interrupted poll both go round again, where the time left decides.
        if (::poll(&ready, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[65536];
        ssize_t const got = ::read(fromBrowser_, buffer, sizeof buffer);
        if (got <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

// Errors are copied out as they pass because open() clears `events_` but not `errors_`: they add
// up over all the pages a test opens.
void Browser::noted(QJsonObject const& event)
{
    QString const method = event.value("method").toString();
    QJsonObject const params = event.value("params").toObject();
    if (method == "Runtime.consoleAPICalled" && params.value("type").toString() == "error") {
        std::string text;
        // Only arguments with a plain value give text; an object logged without one adds just a
        // space.
        for (QJsonValue const argument : params.value("args").toArray())
            text += argument.toObject().value("value").toVariant().toString().toStdString() + " ";
        errors_.push_back("console: " + text);
    } else if (method == "Runtime.exceptionThrown") {
        errors_.push_back(
            "exception: " + params.value("exceptionDetails").toObject().value("text").toString().toStdString());
    } else if (method == "Log.entryAdded") {
        QJsonObject const entry = params.value("entry").toObject();
        if (entry.value("level").toString() == "error")
            errors_.push_back("log: " + entry.value("text").toString().toStdString() + " " +
                entry.value("url").toString().toStdString());
    }
    events_.push_back(event);
}

// Gives the answer's "result", or an empty object when the browser refused, ended or did not
// answer within kWait; callers see a failure only as missing values.
QJsonObject Browser::call(std::string const& method, QJsonObject params)
{
    int const id = nextId_++;
    QJsonObject message{{"id", id}, {"method", qText(method)}, {"params", params}};
    if (!session_.empty())
        message.insert("sessionId", qText(session_));
    send(message);
    auto const until = std::chrono::steady_clock::now() + kWait;
    while (std::optional<QJsonObject> const got = receive(until)) {
        // An event has no id and reads as 0, which no call uses, as ids start at 1. An answer to
        // an earlier call that was given up matches neither test and is dropped.
        if (got->value("id").toInt() == id)
            return got->value("result").toObject();
        if (got->contains("method"))
            noted(*got);
    }
    return {};
}

bool Browser::open(std::string const& url)
{
    // Cleared before navigating, so that the load event of a page opened earlier does not count
    // for this one.
    events_.clear();
    call("Page.navigate", {{"url", qText(url)}});
    auto const loaded = [this] {
        return std::any_of(events_.begin(), events_.end(),
            [](QJsonObject const& event) { return event.value("method").toString() == "Page.loadEventFired"; });
    };
    auto const until = std::chrono::steady_clock::now() + kWait;
    // The events are searched before more is read, since the load event may have come while call()
    // still waited for the answer to the navigation.
    while (!loaded())
        if (std::optional<QJsonObject> const got = receive(until))
            noted(*got);
        else
            return false;
    return true;
}

// The value comes back as JSON. A script that throws leaves its expression in errors(), and a call
// that failed gives an undefined value, which toBool() reads as false.
QJsonValue Browser::evaluate(std::string const& expression)
{
    QJsonObject const result =
        call("Runtime.evaluate", {{"expression", qText(expression)}, {"returnByValue", true}, {"awaitPromise", true}});
    if (result.contains("exceptionDetails"))
        errors_.push_back("evaluate: " + expression);
    return result.value("result").toObject().value("value");
}

bool Browser::waitFor(std::string const& condition)
{
    // The condition is tested at once and again after each change of nodes, text or attributes;
    // one that throws, say on an element not there yet, counts as not holding. It must be a single
    // expression, and must come true along with a change to the document, as nothing else has it
    // tested again.
    std::string const watch = "new Promise((resolve) => { const holds = () => { try { return !!(" + condition +
        "); } catch (e) { return false; } }; if (holds()) { resolve(true); return; } "
        "const watcher = new MutationObserver(() => { if (holds()) { watcher.disconnect(); resolve(true); } }); "
        "watcher.observe(document, {subtree: true, childList: true, characterData: true, attributes: true}); })";
    // The promise never resolves to false: when the condition stays unmet, call() gives up after
    // kWait and its empty result reads as false.
    if (evaluate(watch).toBool())
        return true;
    // A bound reached fails the test; this tells what the page showed instead.
    std::string const shown = evaluate("document.body ? document.body.innerText : ''").toString().toStdString();
    std::fprintf(stderr, "the page did not come to hold %s within %lld s; it shows:\n%s\n", condition.c_str(),
        static_cast<long long>(kWait.count()), shown.c_str());
    return false;
}

// A press is a key down and a key up, each answered before the next step. Modifiers are a set of
// bits in the protocol, where Shift is 8.
void Browser::pressTab(bool shift)
{
    int const modifiers = shift ? 8 : 0;
    for (char const* type : {"rawKeyDown", "keyUp"})
        call("Input.dispatchKeyEvent",
            {{"type", type}, {"key", "Tab"}, {"code", "Tab"}, {"windowsVirtualKeyCode", 9}, {"modifiers", modifiers}});
}

bool Browser::screenshot(std::filesystem::path const& file)
{
    // Takes only the part in view. The image comes as base64 text, and a failed call leaves it
    // empty, in which case no file is written.
    QJsonObject const shot = call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", false}});
    QByteArray const png = QByteArray::fromBase64(shot.value("data").toString().toLatin1());
    if (png.isEmpty())
        return false;
    std::ofstream(file, std::ios::binary).write(png.constData(), png.size());
    return true;
}

} // namespace web::testing
