/*
 * Builds the site's pages as HTML strings from views that were gathered beforehand. Each page
 * function puts its sections together into one string and hands it to a common frame, which adds
 * the head, the trail of links and the footer. Text is escaped where it enters the markup, in the
 * small helpers for cells, links, attributes and table heads, and their results are then joined as
 * they are. A table is opened by tableHead and must be closed with kTableEnd. Ids are built from a
 * section's id and a suffix, which keeps them apart on the page.
 */
#include "pages.h"

#include "chart.h"
#include "escape.h"
#include "wording.h"

namespace web {

namespace {

struct Crumb {
    std::string text;
    std::string path;
};

// The page's frame: its head, where the reader is, and a note on the figures as CSV
// and JSON. `stream` is where the page's script hears of new attempts; `data` are the
// attributes that tell the script which page it is on.
std::string framed(std::string const& title, std::vector<Crumb> const& crumbs, std::string const& stream,
    std::string const& data, std::string const& main)
{
    // `title`, `stream` and the crumbs are plain text and are escaped here. `data` and `main` are
    // markup already and go in unchanged, so the caller must have escaped what they hold.
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
        html(title) +
        "</title><link rel=\"stylesheet\" href=\"/page/team.css\">"
        "<link rel=\"icon\" href=\"/page/icon.svg\" type=\"image/svg+xml\">"
        "<script src=\"/page/team.js\" defer></script></head><body data-stream=\"" +
        html(stream) + "\"" + data + "><a class=\"skip\" href=\"#main\">Skip to the figures</a><header>";
    page += "<nav aria-label=\"Where you are\"><ol class=\"crumbs\">";
    for (std::size_t at = 0; at < crumbs.size(); ++at) {
        // The last crumb is the page itself, marked with aria-current for screen readers.
        bool const last = at + 1 == crumbs.size();
        page += "<li>";
        page += last ? "<a href=\"" + html(crumbs[at].path) + "\" aria-current=\"page\">"
                     : "<a href=\"" + html(crumbs[at].path) + "\">";
        page += html(crumbs[at].text) + "</a></li>";
    }
    page += "</ol></nav></header><main id=\"main\">" + main + "</main><footer>";
    // A page with no stream, such as a message page, has no figures either, so it gets neither the
    // links nor the live line. The links are only a query, so they lead to the same path in
    // another format.
    if (!stream.empty())
        page += "<p>The figures of this page for scripts: <a href=\"?format=csv\">CSV</a>, "
                "<a href=\"?format=json\">JSON</a>. New attempts appear while the page is open.</p>"
                "<p id=\"live\" class=\"live\" role=\"status\"></p>";
    return page + "</footer></body></html>\n";
}

std::string attribute(char const* name, std::string const& value)
{
    // Begins with a space, so that it can follow a tag's name or another attribute directly. Only
    // the value is escaped; the name must be a fixed word.
    return std::string(" ") + name + "=\"" + html(value) + "\"";
}

// A table's opening, in a region that Tab reaches and that scrolls when it is wide.
std::string tableHead(std::string const& id, std::string const& caption, std::vector<std::string> const& columns,
    std::string const& tableId = {})
{
    // `id` goes to the caption, and the scrolling region takes its name from it, so it must be
    // unique on the page and have no spaces: aria-labelledby reads a space as the start of another
    // id. `tableId` is for a table that must itself be found, and is left out when empty.
    std::string out = "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-labelledby=\"" + id + "\"><table" +
        (tableId.empty() ? std::string() : attribute("id", tableId)) + "><caption id=\"" + id + "\">" + html(caption) +
        "</caption><thead><tr>";
    for (std::string const& column : columns)
        out += "<th scope=\"col\">" + html(column) + "</th>";
    return out + "</tr></thead><tbody>";
}

// Closes what tableHead opened, the scrolling region included.
constexpr char const* kTableEnd = "</tbody></table></div>";

std::string placeName(record::Place const& place)
{
    return place.channel + " on " + place.network;
}

std::string link(std::string const& path, std::string const& text)
{
    // html() leaves a path from pathOf as it is, since percent-encoding has already removed the
    // characters it would change.
    return "<a href=\"" + html(path) + "\">" + html(text) + "</a>";
}

std::string cell(std::string const& text, char const* kind = nullptr)
{
    // `kind` is written as it stands and must be a fixed class name; the text is escaped, so a
    // cell cannot hold a link. Cells with links are put together by hand where they are needed.
    return std::string("<td") + (kind ? std::string(" class=\"") + kind + "\"" : "") + ">" + html(text) + "</td>";
}

std::string queueText(std::vector<std::string> const& queue)
{
    std::string text;
    for (std::size_t at = 0; at < queue.size(); ++at)
        text += (at > 0 ? ", " : "") + queue[at];
    return text.empty() ? "nobody" : text;
}

std::string drillNow(ChannelNow const& now)
{
    // "drill at delay", or the drill alone when no delay is set.
    return now.delay.empty() ? now.drill : now.drill + " at " + now.delay;
}

// The latest attempts, newest first; the page's script adds new ones at the top.
std::string latestTable(std::vector<AttemptRow> const& latest, bool withTrainee, std::string const& caption)
{
    std::vector<std::string> columns{"Time"};
    if (withTrainee)
        columns.push_back("Trainee");
    for (char const* column : {"Drill", "Attempt", "Outcome", "Reaction", "Detail"})
        columns.push_back(column);
    // The ids here are fixed, so a page can hold one such table.
    std::string out = tableHead("latest-caption", caption, columns, "latest");
    for (AttemptRow const& row : latest) {
        out += std::string("<tr class=\"") + (row.success ? "success" : "miss") + "\">" + cell(row.time);
        // The path takes the nickname as the row has it, percent-encoded by pathOf, while the
        // link's text shows it plainly.
        if (withTrainee)
            out += "<td>" + link(pathOf(row.place, row.nickname), row.nickname) + "</td>";
        out +=
            cell(row.program) + cell(row.attempt) + cell(row.outcome) + cell(row.reaction) + cell(row.detail) + "</tr>";
    }
    out += kTableEnd;
    // The empty table stays above this note, so there is a body to add the first attempt to.
    if (latest.empty())
        out += "<p class=\"none\">No attempts here yet.</p>";
    return out;
}

std::string bestValue(shell::BestDescription const& best, int value)
{
    // A best without a unit is the bare number, with no space after it.
    return std::to_string(value) + (best.unit.empty() ? "" : " " + std::string(best.unit));
}

std::string daysSection(std::vector<record::DayFigures> const& days, std::int64_t sinceMs, std::int64_t nowMs,
    std::string const& id, std::string const& what)
{
    std::string out = "<h3>Each day</h3>";
    // The wording names 12 weeks whatever `sinceMs` is, so the views must be gathered over that
    // span for it to be true.
    if (days.empty())
        return out + "<p class=\"none\">No attempts in the last 12 weeks.</p>";
    return out + "<div class=\"days\">" +
        dayChart(days, sinceMs, nowMs, id + "-chart", what + ": attempts, success rate and median reaction each day") +
        dayTable(days, id + "-days", what + " each day, newest first") + "</div>";
}

std::string drillId(shell::DrillDescription const& drill)
{
    // Percent-encoding keeps spaces and quotes out of the id, which is written into attributes
    // unescaped and named in aria-labelledby.
    return "drill-" + pathSegment(drill.program);
}

// The coach's advice at a drill, and the figures of each of its spots beside it.
std::string coachSection(shell::DrillDescription const& drill, coach::Advice const& advice, std::string const& id)
{
    std::string out = "<h3>Coach</h3>";
    // Either sentence may be empty when there is nothing to say, and then leaves no empty
    // paragraph behind.
    for (std::string const& sentence : {coach::weakestText(drill, advice), coach::paceText(drill, advice)})
        if (!sentence.empty())
            out += "<p>" + html(sentence) + "</p>";
    shell::WeakSpotsDescription const& spots = drill.weakSpots;
    // A drill without spots has no table to show, only the sentences above.
    if (spots.spots.empty())
        return out;
    auto const capitalised = [](std::string_view text) {
        std::string word(text);
        // Only a to z are raised; another first character, a byte of a longer UTF-8 sequence
        // included, stays as it is.
        if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        return word;
    };
    // The drill's own word for a success heads the column, with "Succeeded" for a drill that names
    // none.
    std::string const succeeded = capitalised(spots.success.empty() ? "succeeded" : spots.success);
    std::string const spot = capitalised(spots.singular);
    out += tableHead(id + "-spots",
        "Each " + std::string(spots.singular) + " over the latest " + coach::attemptsText(drill, advice.attempts) +
            ". Slow: " + std::string(spots.slowMeans) + ". Wrong: " + std::string(spots.wrongMeans) + ".",
        {spot, "Attempts", succeeded, "Median reaction", "Slow", "Wrong"});
    for (coach::SpotFigures const& each : advice.spots) {
        out += "<tr><th scope=\"row\">" + html(each.spot) + "</th>" + cell(std::to_string(each.attempts));
        // Below enough() attempts the row still shows how many there are, but a rate or median
        // from so few is held back. Both branches write four cells, to match the six columns
        // together with the spot and its attempts.
        if (each.enough())
            out += cell(coach::percentText(each.successes, each.attempts)) +
                cell(scorebook::millisecondsText(each.medianReactionMs)) + cell(std::to_string(each.slow)) +
                cell(std::to_string(each.wrong));
        else
            out += cell("not enough yet") + cell("-") + cell("-") + cell("-");
        out += "</tr>";
    }
    return out + kTableEnd;
}

} // namespace

std::string pathOf(record::Place const& place)
{
    // Each name is encoded as one segment, so a slash within a name becomes %2F and cannot split
    // the path: "#team" on "net" gives "/net/%23team/". The closing slash lets a trainee's segment
    // be added directly.
    return "/" + pathSegment(place.network) + "/" + pathSegment(place.channel) + "/";
}

std::string pathOf(record::Place const& place, std::string const& trainee)
{
    return pathOf(place) + pathSegment(trainee) + "/";
}

std::string communityPage(CommunityView const& view)
{
    std::string main = "<h1>The practice community</h1><p class=\"lead\">Who trains where now, and the attempts "
                       "of today in each channel.</p>";
    // The networks in the order in which their first channel appears, each once. The channels of
    // one network need not stand together in the view.
    std::vector<std::string> networks;
    for (ChannelNow const& channel : view.now.channels)
        if (std::find(networks.begin(), networks.end(), channel.network) == networks.end())
            networks.push_back(channel.network);
    if (networks.empty())
        main += "<p class=\"none\">No channel is shown here.</p>";
    int index = 0;
    for (std::string const& network : networks) {
        // Numbered rather than named after the network, so the id is valid whatever characters the
        // name has.
        std::string const id = "network-" + std::to_string(++index);
        main += "<section aria-labelledby=\"" + id + "\"><h2 id=\"" + id + "\">" + html(network) + "</h2>";
        main += tableHead(id + "-caption", "Channels on " + network,
            {"Channel", "Drill", "Trainee now", "Queue", "Attempts today", "Successes today"});
        // Goes through the whole list for each network, because `at` is also the channel's place
        // in view.today; a filtered list would lose that match.
        for (std::size_t at = 0; at < view.now.channels.size(); ++at) {
            ChannelNow const& channel = view.now.channels[at];
            if (channel.network != network)
                continue;
            // view.today runs parallel to the channels. Where it is shorter, the channel shows a
            // default Today instead of reading past the end.
            Today const today = at < view.today.size() ? view.today[at] : Today{};
            // The row carries its network and channel as attributes, the same two names that a
            // state event carries, and the cells' classes tell its figures apart.
            main += "<tr" + attribute("data-network", channel.network) + attribute("data-channel", channel.channel) +
                "><th scope=\"row\">" + link(pathOf(channel.place()), channel.channel) + "</th>" +
                cell(drillNow(channel), "drill") +
                cell(channel.trainee.empty() ? "nobody" : channel.trainee, "trainee") +
                cell(queueText(channel.queue), "queue") + cell(std::to_string(today.attempts), "attempts") +
                cell(std::to_string(today.successes), "successes") + "</tr>";
        }
        main += std::string(kTableEnd) + "</section>";
    }
    // The stream's path is "/events" followed by the page's own path, here "/"; the other pages
    // follow the same pattern.
    return framed("The practice community", {{"The community", "/"}}, "/events/", "", main);
}

std::string channelPage(ChannelView const& view)
{
    record::Place const place = view.now.place();
    std::string const name = placeName(place);
    std::string main =
        "<h1>" + html(view.now.channel) + " <span class=\"network\">on " + html(view.now.network) + "</span></h1>";
    // The three values have ids of their own, so that each can be found and changed by itself
    // while the page is open.
    main += "<section aria-labelledby=\"now\" class=\"now\"><h2 id=\"now\">Now</h2><dl>"
            "<dt>Drill</dt><dd id=\"now-drill\">" +
        html(drillNow(view.now)) + "</dd><dt>Trainee</dt><dd id=\"now-trainee\">" +
        html(view.now.trainee.empty() ? "nobody" : view.now.trainee) + "</dd><dt>Queue</dt><dd id=\"now-queue\">" +
        html(queueText(view.now.queue)) + "</dd></dl></section>";
    for (DrillView const& shown : view.drills) {
        // Not checked: each DrillView must point at a drill, and each Standings below at its best.
        shell::DrillDescription const& drill = *shown.drill;
        std::string const id = drillId(drill);
        std::string const caption = scorebook::drillCaption(drill);
        main += "<section aria-labelledby=\"" + id + "\"><h2 id=\"" + id + "\">" + html(caption) + "</h2>";
        main += "<p>" + html(scorebook::countText(shown.attempts)) +
            (shown.attempts == 1 ? " attempt here." : " attempts here.") + "</p>";
        // A drill with no kinds of best gets no heading. One that has a kind but no holder yet
        // gets an empty table with a note under it.
        if (!shown.standings.empty()) {
            main += "<h3>Standings</h3><div class=\"standings\">";
            int index = 0;
            for (Standings const& standings : shown.standings) {
                shell::BestDescription const& best = *standings.best;
                // The number keeps the ids apart when a drill has several bests: "-best-1",
                // "-best-2".
                main += tableHead(id + "-best-" + std::to_string(++index),
                    std::string(best.label) + " at " + std::string(drill.program), {"Rank", "Trainee", "Best", "Day"});
                // The rank is the row's position, so the rows must come sorted with the best
                // first, and equal values get successive ranks.
                int rank = 0;
                for (Standing const& standing : standings.rows)
                    main += "<tr><td>" + std::to_string(++rank) + "</td><td>" +
                        link(pathOf(place, standing.nickname), standing.nickname) + "</td>" +
                        cell(bestValue(best, standing.value)) +
                        cell(scorebook::localTimeText(standing.wallMs).substr(0, 10)) + "</tr>";
                main += kTableEnd;
                if (standings.rows.empty())
                    main += "<p class=\"none\">Nobody has a best here yet.</p>";
            }
            main += "</div>";
        }
        // The caption names the channel as well as the drill, because the figures are those of
        // everybody who trained there.
        main += daysSection(shown.days, view.sinceMs, view.nowMs, id, std::string(drill.program) + " in " + name);
        main += "</section>";
    }
    main += "<section aria-labelledby=\"latest-heading\"><h2 id=\"latest-heading\">Latest attempts</h2>" +
        latestTable(view.latest, true, "Latest attempts in " + name) + "</section>";
    // The data attributes hold the plain names and the stream's path the encoded ones.
    return framed(name, {{"The community", "/"}, {view.now.channel, pathOf(place)}}, "/events" + pathOf(place),
        attribute("data-network", place.network) + attribute("data-channel", place.channel), main);
}

std::string traineePage(TraineeView const& view, shell::DrillList drills)
{
    std::string const name = placeName(view.place);
    std::string main = "<h1>" + html(view.trainee) + " <span class=\"network\">in " + html(name) + "</span></h1>";
    for (std::size_t at = 0; at < view.reports.size(); ++at) {
        record::DrillReport const& report = view.reports[at];
        shell::DrillDescription const* const drill = shell::drillNamed(drills, report.program);
        // A report whose program is not among the drills known here is passed over, since its
        // caption and advice need the description. `at` still moves on, which keeps the later
        // reports matched with their advice.
        if (!drill)
            continue;
        std::string const id = drillId(*drill);
        main += "<section aria-labelledby=\"" + id + "\"><h2 id=\"" + id + "\">" +
            html(scorebook::drillCaption(*drill)) + "</h2><p>" + html(scorebook::countText(report.attempts)) +
            (report.attempts == 1 ? " attempt here." : " attempts here.") + "</p>";
        main += daysSection(report.days, view.sinceMs, view.nowMs, id, std::string(drill->program));
        if (!report.bests.empty()) {
            main += "<h3>Personal bests</h3>" +
                tableHead(id + "-bests", "Personal bests at " + std::string(drill->program), {"Best", "Value", "Day"});
            // A best not reached yet keeps its row, with "none yet" and an empty day, so the table
            // lists every kind the report names.
            for (record::Best const& best : report.bests)
                main += "<tr><th scope=\"row\">" + html(best.kind.label) + "</th>" +
                    cell(best.value ? bestValue(best.kind, best.value->value) : "none yet") +
                    cell(best.value ? scorebook::localTimeText(best.value->wallMs).substr(0, 10) : "") + "</tr>";
            main += kTableEnd;
        }
        // The advice runs parallel to the reports and may be shorter; a report without advice gets
        // no Coach section.
        if (at < view.advice.size())
            main += coachSection(*drill, view.advice[at], id);
        // The general caption stands when the report has no latest session to date the table by.
        std::string caption = "The latest session beside the usual";
        if (report.latestSession)
            caption = "Session of " + scorebook::localTimeText(report.latestSession->startedMs).substr(0, 16) +
                " beside the " +
                (report.earlierSessions == 1 ? std::string("one before it")
                                             : scorebook::countText(report.earlierSessions) + " sessions before it");
        main += "<h3>Latest session</h3>" + tableHead(id + "-session", caption, {"Figure", "This session", "Usual"});
        // Each kind takes two or three rows: how many attempts, how many succeeded, and the
        // reaction. The middle column is the latest session, the last one the usual figures.
        for (record::KindComparison const& kind : report.sessions) {
            std::string const kinds = scorebook::kindsCaption(kind.kind, drills);
            main += "<tr><th scope=\"row\">" + html(kinds) + "</th>" + cell(std::to_string(kind.latest.attempts)) +
                cell(scorebook::perSessionText(kind.usualAttemptsPerSession)) + "</tr>";
            main += "<tr><th scope=\"row\">" + html(kinds + " succeeded") + "</th>" +
                cell(scorebook::rateText(kind.latest.successes, kind.latest.attempts)) +
                cell(scorebook::rateText(kind.usual.successes, kind.usual.attempts)) + "</tr>";
            // Shown when either side has a median. If only one has, the row stays and the other
            // cell is whatever millisecondsText gives for a missing value.
            if (kind.latest.medianReactionMs || kind.usual.medianReactionMs)
                main += "<tr><th scope=\"row\">Median reaction</th>" +
                    cell(scorebook::millisecondsText(kind.latest.medianReactionMs)) +
                    cell(scorebook::millisecondsText(kind.usual.medianReactionMs)) + "</tr>";
        }
        main += std::string(kTableEnd) + "</section>";
    }
    // No Trainee column, since the page is about one trainee.
    main += "<section aria-labelledby=\"latest-heading\"><h2 id=\"latest-heading\">Latest attempts</h2>" +
        latestTable(view.latest, false, "Latest attempts of " + view.trainee + " in " + name) + "</section>";
    // The trail has three steps here, from the community through the channel to the trainee. The
    // stream's path ends in the trainee too, which narrows the events to that person's attempts.
    return framed(view.trainee + " in " + name,
        {{"The community", "/"}, {view.place.channel, pathOf(view.place)},
            {view.trainee, pathOf(view.place, view.trainee)}},
        "/events" + pathOf(view.place, view.trainee),
        attribute("data-network", view.place.network) + attribute("data-channel", view.place.channel) +
            attribute("data-trainee", view.trainee),
        main);
}

std::string messagePage(std::string const& title, std::string const& why)
{
    // Both texts are escaped, so they may quote what the reader asked for. The empty stream makes
    // the frame leave out the links to the figures, and the sentence at the end gives the reader a
    // way back.
    return framed(title, {{"The community", "/"}}, "", "",
        "<h1>" + html(title) + "</h1><p>" + html(why) +
            "</p><p><a href=\"/\">The community</a> lists the channels shown here.</p>");
}

} // namespace web
