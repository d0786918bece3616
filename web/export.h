#pragma once

// A page's attempts for scripts, as scorebook --csv writes them (the same columns and
// rows, in the order they were stored) or as JSON objects with those columns as
// their keys. The attempts are read a part at a time, each part in a short read of
// its own, so that a download of a large record never holds the record open for
// long nor gathers it in memory.

#include "backend.h"

#include <string>
#include <vector>

namespace web {

enum class Format { Html, Csv, Json };

class Export {
public:
    // The attempts of `choices`: each a place, or a place and a trainee there.
    Export(Format format, std::vector<record::Choice> choices, shell::DrillList drills);

    // Appends the next part of the download to `out`; false once it is whole.
    bool next(record::Backend const& store, std::string& out);

    // How many ids a part looks through, and the most attempts it writes.
    static constexpr std::int64_t kIdsAPart = 20'000;
    static constexpr std::size_t kAttemptsAPart = 500;

private:
    bool wanted(std::string const& network, std::string const& channel, std::string const& nickname) const;
    void write(record::StoredAttempt const& stored, std::string& out);

    Format format_;
    std::vector<record::Choice> choices_;
    shell::DrillList drills_;
    bool begun_ = false;
    bool ended_ = false;
    bool first_ = true;
    std::int64_t after_ = 0;
    std::int64_t last_ = 0;
};

// One attempt as a JSON object with the CSV's columns as keys.
std::string jsonOf(record::StoredAttempt const& stored, shell::DrillList drills);

} // namespace web
