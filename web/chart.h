#pragma once

// A drill's days as a chart a person would rather look at, and the same figures as a
// table a screen reader reads: attempts a day as bars with the success rate as a
// line over them, and the median reaction below, drawn as SVG by the host itself
// (so the page loads nothing from another site and runs no script to draw).

#include "store.h"

#include <string>
#include <vector>

namespace web {

// The chart of `days` (oldest first) from the day of `sinceMs` to that of `nowMs`.
// `id` makes the ids of its parts unique on the page; `title` names it.
std::string dayChart(std::vector<record::DayFigures> const& days, std::int64_t sinceMs, std::int64_t nowMs,
    std::string const& id, std::string const& title);
// The table of the same figures, newest first, named by `caption`.
std::string dayTable(std::vector<record::DayFigures> const& days, std::string const& id, std::string const& caption);

// "2026-12-22".
std::string dayText(record::Day day);

} // namespace web
