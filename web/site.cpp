/*
 * Answers requests by refusing early and reading late. answer() checks the method, cuts and
 * decodes the path, sends the page's own files and streams on their way by the first segment, then
 * settles the format and the closing '/'; what is left reaches page(). There the live snapshot
 * decides which channels are shown, and a lease on the record supplies the figures. A download
 * leaves with an Export in place of a body, and a StoreError thrown in page() ends in failed().
 * The one member that changes here is the last logged reason, kept under a lock of its own.
 */
#include "site.h"

#include "escape.h"
#include "pages.h"

#include <chrono>

namespace web {

namespace {

Response plain(int status, std::string text)
{
    return {.status = status, .contentType = "text/plain; charset=utf-8", .body = std::move(text) + "\n"};
}

Response notFound(std::string const& why)
{
    return {.status = 404, .body = messagePage("Not found", why)};
}

// The segments of `path` decoded, and whether it ended with '/'; nothing when a
// segment is malformed or empty.
struct Split {
    std::vector<std::string> segments;
    bool slash = false;
};
std::optional<Split> split(std::string_view path)
{
    // The whole path is searched for "//" because the loop below would miss it at the end: "/a//"
    // loses its last '/', then the one after "a", and would pass as "/a/".
    if (!path.starts_with('/') || path.find("//") != std::string_view::npos)
        return std::nullopt;
    Split split;
    path.remove_prefix(1);
    // "/" has nothing left here and counts as ending with '/', with no segments. "/a/b/" gives a
    // and b with slash true, "/a/b" the same two with slash false.
    split.slash = path.empty() || path.ends_with('/');
    if (split.slash && !path.empty())
        path.remove_suffix(1);
    while (!path.empty()) {
        std::size_t const end = std::min(path.find('/'), path.size());
        // Decoding comes after cutting, so an encoded '/' cannot add a segment.
        std::optional<std::string> segment = decodedSegment(path.substr(0, end));
        if (!segment || segment->empty())
            return std::nullopt;
        split.segments.push_back(std::move(*segment));
        // For the last segment `end` is the size already, and remove_prefix() must not be given
        // more than the view holds.
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return split;
}

// The reverse of split(): segments a and b become "/a/b/", each encoded again, and none at all
// gives "/".
std::string pathOfSegments(std::vector<std::string> const& segments)
{
    std::string path = "/";
    for (std::string const& segment : segments)
        path += pathSegment(segment) + "/";
    return path;
}

// No format and "html" both mean the page itself. A malformed or unknown name gives nothing, which
// answer() turns into a 400.
std::optional<Format> formatNamed(std::string const& raw)
{
    std::optional<std::string> const name = decodedSegment(raw);
    if (!name || name->empty() || *name == "html")
        return name ? std::optional(Format::Html) : std::nullopt;
    if (*name == "csv")
        return Format::Csv;
    if (*name == "json")
        return Format::Json;
    return std::nullopt;
}

Response download(Format format, std::vector<record::Choice> choices, shell::DrillList drills)
{
    return {.contentType =
                format == Format::Csv ? "text/csv; charset=utf-8; header=present" : "application/json; charset=utf-8",
        .download = std::make_shared<Export>(format, std::move(choices), drills)};
}

std::int64_t systemMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// `live` and `records` are kept by reference and must outlive the site. An empty `wallMs` is
// replaced here, so page() calls the clock without a test; an empty `log` stays empty and is
// tested in failed().
Site::Site(Live& live, Records& records, shell::DrillList drills, WallClock wallMs, Log log)
    : live_(live), records_(records), drills_(drills), wallMs_(wallMs ? std::move(wallMs) : WallClock(systemMs)),
      log_(std::move(log))
{
}

Response Site::answer(Request const& request)
{
    if (request.method != "GET" && request.method != "HEAD") {
        Response refused = plain(405, "The page is only read: GET and HEAD.");
        refused.headers.emplace_back("Allow", "GET, HEAD");
        return refused;
    }
    std::optional<Split> const path = split(request.path);
    if (!path)
        return notFound("No page has this address.");
    std::vector<std::string> const& segments = path->segments;
    if (!segments.empty() && segments.front() == "page") {
        // A file's address has exactly two segments and no closing '/'. Anything else under "page"
        // ends as not found here and is never looked up as a channel.
        PageFile const* const file = segments.size() == 2 && !path->slash ? pageFile(segments[1]) : nullptr;
        if (!file)
            return notFound("No page has this address.");
        return {.contentType = file->type, .body = std::string(file->text)};
    }
    // Streams branch off before the format and the closing '/' are looked at, so neither matters
    // to them.
    if (!segments.empty() && segments.front() == "events")
        return stream({segments.begin() + 1, segments.end()});
    // A network on IRC's own port is named without it, so the first segment may hold no
    // ':'; one that names no shown channel is answered below as not found.
    if (segments.size() > 3)
        return notFound("No page has this address.");
    // An unknown format is refused before the redirect below, which can then spell the format from
    // the parsed value.
    std::optional<Format> const format = formatNamed(request.format);
    if (!format)
        return plain(400, "A page's figures come as ?format=csv or ?format=json.");
    // The address of a channel or a trainee ends with '/', as their pages' links do.
    if (!path->slash) {
        // The size is tested first because find() needs two segments. Only the channel is checked:
        // an unknown trainee is still redirected, and page() then answers not found.
        if (segments.size() < 2 || !live_.now()->find({segments[0], segments[1]}))
            return notFound("No channel of this name is shown here.");
        Response moved = plain(308, "The page is at the same address with '/' at its end.");
        moved.headers.emplace_back("Location",
            pathOfSegments(segments) +
                (*format == Format::Csv           ? "?format=csv"
                        : *format == Format::Json ? "?format=json"
                                                  : ""));
        return moved;
    }
    return page(segments, *format);
}

Response Site::page(std::vector<std::string> const& path, Format format)
{
    // The clock is read once, so all the figures of one page are reckoned from the same moment.
    ReadRange const range{.nowMs = wallMs_()};
    try {
        // The record first, then the channels as they stand once it can be read, so
        // that a page shows them as fresh as it can.
        std::optional<Records::Lease> lease = format == Format::Html ? records_.lease() : std::nullopt;
        // Held until the response is built, since `channel` below is a pointer got from this
        // snapshot.
        std::shared_ptr<Community const> const now = live_.now();
        if (path.empty()) {
            if (format != Format::Html) {
                std::vector<record::Choice> choices;
                for (ChannelNow const& channel : now->channels)
                    choices.push_back({.place = channel.place()});
                return download(format, std::move(choices), drills_);
            }
            // Without a lease the page is still built, from the live channels alone; the channel's
            // page below does the same.
            CommunityView view{.now = *now};
            if (lease)
                view = readCommunity(lease->store(), *now, range, drills_);
            return {.body = communityPage(view)};
        }
        // A single segment names no channel, so it ends as not found like an unknown name.
        ChannelNow const* const channel = path.size() >= 2 ? now->find({path[0], path[1]}) : nullptr;
        if (!channel)
            return notFound("No channel of this name is shown here.");
        if (path.size() == 2) {
            if (format != Format::Html)
                return download(format, {{.place = channel->place()}}, drills_);
            ChannelView view{.now = *channel};
            if (lease)
                view = readChannel(lease->store(), *channel, range, drills_);
            return {.body = channelPage(view)};
        }
        // A trainee's download needs the record at once, to find out whether the trainee exists;
        // the other downloads take no lease here.
        if (format != Format::Html)
            lease = records_.lease();
        std::optional<TraineeView> view =
            lease ? readTrainee(lease->store(), channel->place(), path[2], range, drills_) : std::nullopt;
        if (!view)
            return notFound("Nobody of this name has trained in " + channel->channel + " yet.");
        // The download is given the trainee as the view names them, not as the address spelled
        // them.
        if (format != Format::Html)
            return download(format, {{.place = channel->place(), .trainee = view->trainee}}, drills_);
        return {.body = traineePage(*view, drills_)};
    } catch (record::StoreError const& error) {
        return failed(error.what());
    }
}

Response Site::stream(std::vector<std::string> const& path)
{
    std::shared_ptr<Community const> const now = live_.now();
    if (path.empty())
        return {.contentType = "text/event-stream", .stream = Interest{}};
    // Two segments follow a channel and three a trainee there; one, or more than three, is not
    // found.
    ChannelNow const* const channel = path.size() >= 2 && path.size() <= 3 ? now->find({path[0], path[1]}) : nullptr;
    if (!channel)
        return notFound("No channel of this name is shown here.");
    Interest interest{.place = channel->place()};
    // The name is not looked up in the record: a stream opens for any trainee of a shown channel.
    if (path.size() == 3)
        interest.trainee = path[2];
    return {.contentType = "text/event-stream", .stream = std::move(interest)};
}

Response Site::failed(std::string const& why)
{
    {
        // Said once for each new reason, so that a broken record does not fill the
        // log as pages are asked for.
        std::lock_guard lock(logged_);
        // Only the last reason is compared, so A, A, B, A logs A, B, A. The lock covers the log
        // call too, as requests are answered on several threads; `log_` must therefore not come
        // back into failed().
        if (why != lastLogged_ && log_)
            log_("the team page cannot read the record: " + why);
        lastLogged_ = why;
    }
    // The client gets a general sentence; the reason itself goes to the log alone.
    return {.status = 503,
        .body = messagePage("The record cannot be read", "The record cannot be read now; try again later.")};
}

} // namespace web
