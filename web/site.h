#pragma once

// The team page's routes, apart from any socket: a request's method, path and
// format in, a response out. The HTTP server hands every request to answer(), on its
// own threads; answer() reads the record and the live state, and never the file
// system beyond the record.
//
//   /                                the community
//   /<network>/<channel>/            a shown channel
//   /<network>/<channel>/<trainee>/  a trainee's progress there
//   ...?format=csv, ?format=json     the page's attempts for scripts
//   /events/..., the same paths      the page's live stream (Server-Sent Events)
//   /page/<file>                     the page's style, script and icon
//
// Every segment of a path is percent-encoded ("#team" is "%23team"); a network is
// named as in the record, "host:port", so a first segment without ':' is never a
// network and may name the page's own parts.

#include "export.h"
#include "live.h"
#include "reading.h"
#include "records.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace web {

struct Request {
    std::string method;
    // As it came, still percent-encoded, without the query.
    std::string path;
    // The query's format, as it came; empty when it has none.
    std::string format;
};

struct Response {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    // Headers beside those every response has, such as Location and Allow.
    std::vector<std::pair<std::string, std::string>> headers;
    // A body written in parts, from the record.
    std::shared_ptr<Export> download;
    // A live stream of the events that `stream` names.
    std::optional<Interest> stream;
};

class Site {
public:
    // The wall clock, in milliseconds since the epoch.
    using WallClock = std::function<std::int64_t()>;
    // Says a line in the host's log.
    using Log = std::function<void(std::string const&)>;

    Site(Live& live, Records& records, shell::DrillList drills, WallClock wallMs = {}, Log log = {});

    Response answer(Request const& request);

    Live& live() { return live_; }
    Records& records() { return records_; }

private:
    Response page(std::vector<std::string> const& path, Format format);
    Response stream(std::vector<std::string> const& path);
    Response failed(std::string const& why);

    Live& live_;
    Records& records_;
    shell::DrillList const drills_;
    WallClock const wallMs_;
    Log const log_;
    std::mutex logged_;
    std::string lastLogged_;
};

// The page's own files, by name ("team.css"): their type and their text, or null.
struct PageFile {
    char const* type;
    std::string_view text;
};
PageFile const* pageFile(std::string_view name);

} // namespace web
