// A drill's days drawn and tabled: one bar and one point for each day with attempts,
// placed by its day in the range, and the same figures in the table, newest first.

#include "chart.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::size_t count(std::string const& text, std::string const& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

constexpr std::int64_t kDay = 24 * 3600 * 1000;

record::DayFigures dayAt(std::int64_t wallMs, int attempts, int successes, std::optional<double> median)
{
    return {
        .day = record::localDayOf(wallMs), .attempts = attempts, .successes = successes, .medianReactionMs = median};
}

TEST(Chart, EachDayIsABarAndAPointInTheRangeAndARowOfTheTable)
{
    std::int64_t const now =
        record::startOfLocalDay(record::Day{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{22}}) +
        12 * 3600 * 1000;
    std::int64_t const since = now - 9 * kDay;
    std::vector<record::DayFigures> const days{
        dayAt(since, 10, 5, 700.0), dayAt(now - 2 * kDay, 20, 20, 650.5), dayAt(now, 4, 0, std::nullopt)};
    std::string const svg = web::dayChart(days, since, now, "orbhunt", "orbhunt <in> #team");

    EXPECT_EQ(count(svg, "<rect "), 3u);
    EXPECT_THAT(svg, HasSubstr("<title id=\"orbhunt-title\">orbhunt &lt;in&gt; #team</title>"));
    EXPECT_THAT(svg, HasSubstr("aria-labelledby=\"orbhunt-title orbhunt-desc\""));
    // The rate is a line through all three days, the median through the two that have one.
    EXPECT_THAT(svg, HasSubstr("<polyline class=\"rate\""));
    EXPECT_THAT(svg, HasSubstr("<polyline class=\"median\""));
    std::string const median = svg.substr(svg.find("class=\"median\" points="));
    EXPECT_EQ(count(median.substr(0, median.find("/>")), ","), 2u);
    // Ten days from the first to today: the first bar sits in the first slot, the last in the last.
    EXPECT_THAT(svg, HasSubstr("2026-12-13"));
    EXPECT_THAT(svg, HasSubstr("2026-12-22"));
    std::string const firstBar = svg.substr(svg.find("<rect x=\"") + 9);
    double const x = std::stod(firstBar);
    EXPECT_GT(x, 44);
    EXPECT_LT(x, 44 + 552.0 / 10);

    std::string const table = web::dayTable(days, "orbhunt-days", "orbhunt each day");
    EXPECT_EQ(count(table, "<tr><th scope=\"row\">"), 3u);
    EXPECT_LT(table.find("2026-12-22"), table.find("2026-12-13"));
    EXPECT_THAT(table, HasSubstr("<td>20</td><td>20</td><td>100%</td><td>650.5 ms</td>"));
    EXPECT_THAT(table, HasSubstr("<td>4</td><td>0</td><td>0%</td><td>-</td>"));
    EXPECT_THAT(table, HasSubstr("tabindex=\"0\""));
    EXPECT_THAT(table, HasSubstr("<caption id=\"orbhunt-days\">orbhunt each day</caption>"));
}

TEST(Chart, ASingleDayIsADotNotALineOfOnePoint)
{
    std::int64_t const now = 1'800'000'000'000;
    std::string const svg = web::dayChart({dayAt(now, 3, 1, 500.0)}, now - 5 * kDay, now, "c", "c");
    EXPECT_THAT(svg, Not(HasSubstr("<polyline")));
    EXPECT_EQ(count(svg, "<circle"), 2u);
}

} // namespace
