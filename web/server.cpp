/*
 * Serves the site over HTTP with libmicrohttpd. A request reaches ServerCalls::answer, which asks
 * the Site for a Response and turns it into a plain body, a download read piece by piece from the
 * record, or a live stream that stays open. Callback responses own a heap state that the library
 * hands to the reader and then to the matching end function. A separate thread pings the live
 * streams, sharing mutex_, wake_ and stopping_ with the request and shutdown paths. Shutdown has a
 * fixed order: pinger first, then streams, then the daemon.
 */
#include "server.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>

namespace web {

namespace {

// The headers of every response: nothing but the page's own files may load, nothing
// is sniffed as another type, and no address leaves with a link.
void secure(MHD_Response* response)
{
    MHD_add_response_header(response, "Content-Security-Policy", "default-src 'self'");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    // The browser may store a page but must ask again before it reuses it.
    MHD_add_response_header(response, "Cache-Control", "no-cache");
}

// What the library said last while the server started, for the reason it could not.
thread_local std::string startMessage;

// Keeps only the last message, cut to 511 characters, and strips line ends and full stops so that
// it can close the sentence built in Server::start: "Failed to bind.\n" becomes "Failed to bind".
// As the variable is thread_local, messages logged on the library's own threads do not reach the
// starting thread's copy.
void logMessage(void*, char const* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    startMessage = text;
    while (!startMessage.empty() && (startMessage.back() == '\n' || startMessage.back() == '.'))
        startMessage.pop_back();
}

// The path as it came: the library decodes it otherwise, and a nickname holding
// "%2F" would then split the path. The routes decode each segment themselves.
std::size_t leaveEncoded(void*, MHD_Connection*, char* text)
{
    // The library takes the returned value as the length of the text, which is left unchanged.
    return std::strlen(text);
}

// A download's state: its export and the connection to the record it reads.
struct Download {
    std::shared_ptr<Export> export_;
    std::optional<Records::Lease> lease;
    // Text fetched from the export but not yet fully sent; `at` counts the bytes of it already
    // sent, so the two being equal means more must be fetched.
    std::string waiting;
    std::size_t at = 0;
};

// Hands the library the next bytes of the export, at most max at a time. A piece of 10000 bytes
// with a max of 4096 goes out as 4096, 4096 and 1808, and only then is the next one fetched.
ssize_t readDownload(void* state, std::uint64_t, char* buffer, std::size_t max)
{
    auto& download = *static_cast<Download*>(state);
    try {
        // A loop and not a single test, because the export may succeed yet add no text, and
        // returning zero bytes would only make the library ask again.
        while (download.at == download.waiting.size()) {
            download.waiting.clear();
            download.at = 0;
            // Without a lease there is no record yet, and the download ends at once as an empty
            // one.
            if (!download.lease || !download.export_->next(download.lease->store(), download.waiting))
                return MHD_CONTENT_READER_END_OF_STREAM;
        }
    } catch (std::exception const&) {
        // A record that cannot be read halfway ends the download as a failure, so
        // that a script does not take half of it for the whole.
        return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    std::size_t const bytes = std::min(max, download.waiting.size() - download.at);
    std::memcpy(buffer, download.waiting.data() + download.at, bytes);
    download.at += bytes;
    return static_cast<ssize_t>(bytes);
}

void endDownload(void* state)
{
    // Runs when the library drops the response, whether the download finished or the client left;
    // deleting the state also gives the leased connection back.
    delete static_cast<Download*>(state);
}

struct Streaming {
    Live& live;
    std::shared_ptr<Stream> stream;
    MHD_Connection* connection = nullptr;
};

ssize_t readStream(void* state, std::uint64_t, char* buffer, std::size_t max)
{
    auto& streaming = *static_cast<Streaming*>(state);
    // The stream is given the means to suspend its connection, the counterpart of the resume
    // callback passed to live.open. A suspended connection is not polled again until it is
    // resumed, so a quiet stream costs no busy loop.
    Stream::Taken const taken = streaming.stream->take(
        buffer, max, [connection = streaming.connection] { MHD_suspend_connection(connection); });
    if (taken.ended)
        return MHD_CONTENT_READER_END_OF_STREAM;
    return static_cast<ssize_t>(taken.bytes);
}

void endStream(void* state)
{
    auto* const streaming = static_cast<Streaming*>(state);
    // Closed before the delete, since both the Live reference and the stream are reached through
    // the state.
    streaming->live.close(*streaming->stream);
    delete streaming;
}

MHD_Response* bodyOf(std::string const& text)
{
    // The library must copy the text, because the Response it belongs to is gone once answer
    // returns, possibly before the bytes are sent.
    return MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
}

} // namespace

struct ServerCalls {
    static MHD_Result answer(void* state, MHD_Connection* connection, char const* url, char const* method, char const*,
        char const*, std::size_t* uploaded, void** request)
    {
        auto& server = *static_cast<Server*>(state);
        // A body is never read: a request that sends one is answered at its headers.
        (void)uploaded;
        *request = &server;
        // Null when the query has no format, or has one without a value; both become an empty
        // string for the site.
        char const* const format = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "format");
        Response const response = server.site_.answer({.method = method, .path = url, .format = format ? format : ""});
        MHD_Response* reply = nullptr;
        if (response.stream) {
            reply = stream(server, connection, *response.stream);
            if (!reply)
                return queue(connection, 503, bodyOf("Too many pages are open; try again later.\n"),
                    "text/plain; charset=utf-8", {});
        } else if (response.download) {
            std::optional<Records::Lease> lease;
            try {
                // Leased before the response is made, so a record that cannot be opened still gets
                // a proper 503; once the download has started, a failure can only break it off.
                lease = server.site_.records().lease();
            } catch (std::exception const&) {
                return queue(
                    connection, 503, bodyOf("The record cannot be read now.\n"), "text/plain; charset=utf-8", {});
            }
            auto* const download = new Download{response.download, std::move(lease), {}, 0};
            // The length is not known ahead, so the end is marked by the reader's return value.
            // From here the response owns the state and frees it through endDownload.
            reply = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, readDownload, download, endDownload);
        } else {
            reply = bodyOf(response.body);
        }
        return queue(connection, static_cast<unsigned>(response.status), reply, response.contentType, response.headers);
    }

    // Opens a stream for the interest and wraps it in a response, or returns null when live.open
    // refuses one, which answer reports as 503.
    static MHD_Response* stream(Server& server, MHD_Connection* connection, Interest const& interest)
    {
        Live& live = server.site_.live();
        std::shared_ptr<Stream> opened = live.open(
            interest, [connection] { MHD_resume_connection(connection); }, server.options_.streams);
        if (!opened)
            return nullptr;
        {
            // The empty lock closes a gap. The pinger counts the streams while holding this mutex
            // and lets go of it only by waiting, so after this lock it has either seen the new
            // stream or is already waiting, and the notification cannot be lost between its check
            // and its sleep.
            std::lock_guard lock(server.mutex_);
        }
        server.wake_.notify_one();
        auto* const streaming = new Streaming{live, std::move(opened), connection};
        return MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 1024, readStream, streaming, endStream);
    }

    // The common end of every answer: adds the headers, queues the response and lets go of it. A
    // null reply returns MHD_NO, which makes the library close the connection.
    static MHD_Result queue(MHD_Connection* connection, unsigned status, MHD_Response* reply, std::string const& type,
        std::vector<std::pair<std::string, std::string>> const& headers)
    {
        if (!reply)
            return MHD_NO;
        secure(reply);
        MHD_add_response_header(reply, "Content-Type", type.c_str());
        for (auto const& [name, value] : headers)
            MHD_add_response_header(reply, name.c_str(), value.c_str());
        MHD_Result const queued = MHD_queue_response(connection, status, reply);
        // Queueing takes a reference of its own, so this drops only ours. If queueing failed, it
        // was the last one, and the end callback frees the state here.
        MHD_destroy_response(reply);
        return queued;
    }
};

std::unique_ptr<Server> Server::start(ServerOptions options, Site& site, std::string& error)
{
    std::unique_ptr<Server> server(new Server(std::move(options), site));
    ServerOptions const& o = server->options_;
    sockaddr_in four{};
    sockaddr_in6 six{};
    sockaddr const* address = nullptr;
    if (o.address.ipv6) {
        six.sin6_family = AF_INET6;
        six.sin6_port = htons(o.address.port);
        inet_pton(AF_INET6, o.address.host.c_str(), &six.sin6_addr);
        address = reinterpret_cast<sockaddr const*>(&six);
    } else {
        four.sin_family = AF_INET;
        four.sin_port = htons(o.address.port);
        inet_pton(AF_INET, o.address.host.c_str(), &four.sin_addr);
        address = reinterpret_cast<sockaddr const*>(&four);
    }
    // Suspending must be allowed when the daemon starts, or readStream could not park its
    // connection.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (o.address.ipv6)
        flags |= MHD_USE_IPv6;
    // Clears what an earlier start on this thread left behind, so that its reason is not reported
    // for this one.
    startMessage.clear();
    // The socket address given in the options decides where the daemon listens, ahead of the port
    // argument. The raw server pointer becomes the state that answer receives.
    server->daemon_ = MHD_start_daemon(flags, o.address.port, nullptr, nullptr, &ServerCalls::answer, server.get(),
        MHD_OPTION_SOCK_ADDR, address, MHD_OPTION_CONNECTION_LIMIT, o.connections, MHD_OPTION_CONNECTION_TIMEOUT,
        o.timeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, o.requestBytes, MHD_OPTION_THREAD_POOL_SIZE, o.threads,
        MHD_OPTION_UNESCAPE_CALLBACK, &leaveEncoded, nullptr, MHD_OPTION_EXTERNAL_LOGGER, &logMessage, nullptr,
        MHD_OPTION_END);
    if (!server->daemon_) {
        error = "cannot serve the page on " + o.address.text() + ": " +
            (startMessage.empty() ? std::string(std::strerror(errno)) : startMessage);
        return nullptr;
    }
    // Started only once the daemon runs, so a failed start leaves no thread to join. The raw
    // pointer stays valid because the destructor joins the thread.
    server->pinger_ = std::thread([raw = server.get()] { raw->pings(); });
    return server;
}

Server::~Server()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the pinger cannot test the flag and then fall asleep past the
        // notification.
        stopping_ = true;
    }
    wake_.notify_one();
    if (pinger_.joinable())
        pinger_.join();
    // A stream that waits is woken to end, since the library must not stop with one
    // parked.
    site_.live().endAll();
    MHD_stop_daemon(daemon_);
}

std::uint16_t Server::port() const
{
    // Asks the daemon rather than the options, since a configured port of 0 lets the system choose
    // one.
    MHD_DaemonInfo const* const info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : 0;
}

// Runs on the pinger thread until stopping_ is set. The mutex is held except while waiting, so
// opening a stream or stopping may wait for a ping to finish. A newly opened stream also wakes a
// timed wait, which brings the next ping forward; an early wake costs no more than an extra ping.
void Server::pings()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // With no stream open there is nothing to keep, and the thread sleeps until
        // one opens.
        if (site_.live().streams() == 0)
            wake_.wait(lock);
        else
            wake_.wait_for(lock, options_.ping);
        // Tested again because stopping_ may have been set during the wait.
        if (!stopping_)
            site_.live().ping();
    }
}

} // namespace web
