/*
 * Renders a record's daily figures as HTML text: an SVG chart and a table with the same numbers.
 * The chart first derives its scales from the range of days and the largest and smallest figures,
 * then writes the grid and labels, and last turns each day into a bar and up to two line points.
 * Small helpers build the single SVG elements, and all coordinates are in the drawing's own units,
 * with y growing downwards.
 */
#include "chart.h"

#include "escape.h"
#include "wording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace web {

namespace {

// The drawing's own units: the width of the page's column at its widest.
constexpr double kWidth = 640;
// Both sides leave 44 units for the axis labels (640 - 596 = 44), so the panels are 552 wide.
constexpr double kLeft = 44;
constexpr double kRight = 596;
// The upper panel (attempts and success rate) and the lower (median reaction).
constexpr double kUpperTop = 28;
constexpr double kUpperBottom = 128;
constexpr double kLowerTop = 156;
constexpr double kLowerBottom = 214;
constexpr double kHeight = 238;

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = text;
    // Whole numbers lose their decimal: 50 is printed as "50.0" and becomes "50", while 78.9
    // stays.
    if (out.ends_with(".0"))
        out.resize(out.size() - 2);
    return out;
}

// A round bound at or above `value` for an axis: 1, 2 or 5 times a power of ten.
double niceCeiling(double value)
{
    // The logarithm below has no finite value for zero or less; a bound of 1 also keeps callers
    // from dividing by zero.
    if (value <= 0)
        return 1;
    // The power of ten at or below the value: for 37 it is 10, the steps 10 and 20 are too small,
    // and 50 is returned.
    double const power = std::pow(10.0, std::floor(std::log10(value)));
    for (double const step : {1.0, 2.0, 5.0, 10.0})
        if (step * power >= value)
            return step * power;
    // Reached only if rounding in the logarithm or the power leaves even the last step below the
    // value.
    return 10 * power;
}

// Only the words are escaped. The anchor and the kind go into the markup as they stand, so they
// must come from code, not from data.
std::string text(double x, double y, std::string const& anchor, std::string const& words, char const* kind = "axis")
{
    return "<text class=\"" + std::string(kind) + "\" x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" +
        anchor + "\">" + html(words) + "</text>";
}

std::string line(double x1, double y1, double x2, double y2, char const* kind)
{
    return "<line class=\"" + std::string(kind) + "\" x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" +
        number(x2) + "\" y2=\"" + number(y2) + "\"/>";
}

// A series as a line, with a dot where a point stands alone.
std::string series(std::vector<std::pair<double, double>> const& points, char const* kind)
{
    if (points.empty())
        return {};
    // A polyline of one point draws nothing, hence the dot.
    if (points.size() == 1)
        return "<circle class=\"" + std::string(kind) + "\" cx=\"" + number(points[0].first) + "\" cy=\"" +
            number(points[0].second) + "\" r=\"3\"/>";
    std::string out = "<polyline class=\"" + std::string(kind) + "\" points=\"";
    for (std::size_t at = 0; at < points.size(); ++at)
        out += (at > 0 ? " " : "") + number(points[at].first) + "," + number(points[at].second);
    return out + "\"/>";
}

} // namespace

std::string dayText(record::Day day)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
        static_cast<unsigned>(day.day()));
    return text;
}

// The days are expected oldest first and within the range from sinceMs to nowMs: the lines join
// them in the order given, and a day outside the range would land outside the panels. The id is
// written unescaped and also forms the ids of the title and description, so it must be plain and
// unique in the page.
std::string dayChart(std::vector<record::DayFigures> const& days, std::int64_t sinceMs, std::int64_t nowMs,
    std::string const& id, std::string const& title)
{
    std::chrono::sys_days const first{record::localDayOf(sinceMs)};
    std::chrono::sys_days const last{record::localDayOf(nowMs)};
    // Both end days count, hence the + 1: the 1st to the 7th gives 6 + 1 = 7 slots of about 78.9
    // units. The lower limit of 1 keeps the division below valid if the range is reversed.
    double const slots = static_cast<double>(std::max<long>(1, (last - first).count() + 1));
    double const slot = (kRight - kLeft) / slots;
    auto const xOf = [&](record::Day day) {
        // The half slot puts a day in the middle of its slot; the first of 7 days lies at 44 +
        // 39.4 = 83.4.
        return kLeft + (static_cast<double>((std::chrono::sys_days(day) - first).count()) + 0.5) * slot;
    };

    int most = 0;
    std::optional<double> slowest;
    std::optional<double> fastest;
    for (record::DayFigures const& day : days) {
        most = std::max(most, day.attempts);
        if (day.medianReactionMs) {
            // With nothing seen yet, value_or() falls back on the day's own median, so the first
            // one sets both extremes.
            slowest = std::max(slowest.value_or(*day.medianReactionMs), *day.medianReactionMs);
            fastest = std::min(fastest.value_or(*day.medianReactionMs), *day.medianReactionMs);
        }
    }
    double const attemptsTop = niceCeiling(most);
    double const reactionTop = niceCeiling(slowest.value_or(1));
    // The lower axis need not start at 0: its bottom is the fastest median rounded down to a tenth
    // of the top. Medians from 430 to 870 give a top of 1000, a bottom of 400 and a span of 600.
    double const reactionBottom = fastest ? std::floor(*fastest / reactionTop * 10) * reactionTop / 10 : 0;
    // If all medians equal a round bound, such as 500, top and bottom coincide; the minimum of 1
    // prevents a division by zero.
    double const reactionSpan = std::max(1.0, reactionTop - reactionBottom);

    std::string svg = "<svg class=\"chart\" id=\"" + id + "\" viewBox=\"0 0 " + number(kWidth) + " " + number(kHeight) +
        "\" role=\"img\" aria-labelledby=\"" + id + "-title " + id + "-desc\"><title id=\"" + id + "-title\">" +
        html(title) + "</title><desc id=\"" + id + "-desc\">" +
        html(std::to_string(days.size()) + (days.size() == 1 ? " day" : " days") +
            " with attempts; the table beside the chart holds the figures of each day.") +
        "</desc>";
    // The grid and the axes' words.
    for (double const share : {0.0, 0.5, 1.0}) {
        // The two upper scales share these three lines, at y 128, 78 and 28, so half the attempts
        // bound and 50% are at the same height.
        double const y = kUpperBottom - share * (kUpperBottom - kUpperTop);
        svg += line(kLeft, y, kRight, y, "grid");
        svg += text(kLeft - 6, y + 4, "end", number(attemptsTop * share));
        svg += text(kRight + 6, y + 4, "start", number(share * 100) + "%");
    }
    for (double const share : {0.0, 1.0}) {
        double const y = kLowerBottom - share * (kLowerBottom - kLowerTop);
        svg += line(kLeft, y, kRight, y, "grid");
        svg += text(kLeft - 6, y + 4, "end", number(reactionBottom + share * reactionSpan));
    }
    svg += text(kLeft, 14, "start", "attempts a day", "key attempts");
    svg += text(kLeft + 130, 14, "start", "success rate", "key rate");
    svg += text(kLeft, kLowerTop - 8, "start", "median reaction, ms", "key median");
    // The dates are the ends of the requested range, even when those days have no attempts.
    svg += text(kLeft, kHeight - 6, "start", dayText(record::Day(first)));
    svg += text(kRight, kHeight - 6, "end", dayText(record::Day(last)));

    std::string bars = "<g class=\"bars\">";
    std::vector<std::pair<double, double>> rates;
    std::vector<std::pair<double, double>> medians;
    // Bars fill 70% of a slot but never get thinner than one unit, which takes effect from 387
    // days on (552 * 0.7 / 387 is just below 1).
    double const barWidth = std::max(1.0, slot * 0.7);
    for (record::DayFigures const& day : days) {
        double const x = xOf(day.day);
        double const height = day.attempts / attemptsTop * (kUpperBottom - kUpperTop);
        bars += "<rect x=\"" + number(x - barWidth / 2) + "\" y=\"" + number(kUpperBottom - height) + "\" width=\"" +
            number(barWidth) + "\" height=\"" + number(height) + "\"/>";
        // A day without attempts has no rate, and dividing by its count must be avoided. It adds
        // no point, so the line runs straight from the day before to the day after.
        if (day.attempts > 0)
            rates.emplace_back(
                x, kUpperBottom - static_cast<double>(day.successes) / day.attempts * (kUpperBottom - kUpperTop));
        // On an axis from 400 to 1000, a median of 700 is halfway up the panel: 214 - 300 / 600 *
        // 58 = 185.
        if (day.medianReactionMs)
            medians.emplace_back(
                x, kLowerBottom - (*day.medianReactionMs - reactionBottom) / reactionSpan * (kLowerBottom - kLowerTop));
    }
    // SVG paints in document order, so the lines come after the bars to stay visible on top of
    // them.
    svg += bars + "</g>" + series(rates, "rate") + series(medians, "median");
    return svg + "</svg>";
}

std::string dayTable(std::vector<record::DayFigures> const& days, std::string const& id, std::string const& caption)
{
    // The id ties the scrolling region to the table's caption, which gives the region its name,
    // and tabindex lets the keyboard reach and scroll it.
    std::string table = "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-labelledby=\"" + id +
        "\"><table><caption id=\"" + id + "\">" + html(caption) +
        "</caption><thead><tr><th scope=\"col\">Day</th><th scope=\"col\">Attempts</th>"
        "<th scope=\"col\">Successes</th><th scope=\"col\">Rate</th>"
        "<th scope=\"col\">Median</th></tr></thead><tbody>";
    // Walks backwards, so days given oldest first are listed newest first. With no days only the
    // caption and the head remain.
    for (auto day = days.rbegin(); day != days.rend(); ++day)
        table += "<tr><th scope=\"row\">" + dayText(day->day) + "</th><td>" + std::to_string(day->attempts) +
            "</td><td>" + std::to_string(day->successes) + "</td><td>" +
            scorebook::rateText(day->successes, day->attempts) + "</td><td>" +
            scorebook::millisecondsText(day->medianReactionMs) + "</td></tr>";
    return table + "</tbody></table></div>";
}

} // namespace web
