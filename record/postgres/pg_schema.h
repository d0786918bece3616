#pragma once

// The record's schema in PostgreSQL, in a schema of the database's own named
// "practice": the same sessions, attempts and per-day summaries as in a file, and
// beside them each trainee's bests in each place, the channels' leases and the
// batches taken. Its table "record" names the application and the version; a
// migration brings a record from one version to the next, all in one transaction
// under a lock of its own, so that hosts that start at once migrate it once.

#include "drill_description.h"
#include "pq.h"

#include <string>

namespace record::postgres::schema {

// The version this build writes and reads.
inline constexpr int kCurrentVersion = 1;
inline constexpr char kApplication[] = "practice-suite";
inline constexpr char kSchema[] = "practice";

struct Recognition {
    enum Kind {
        // No schema "practice", or an empty one: a record begins there.
        Empty,
        Record,
        // Tables of another program under that name, never to be written.
        Foreign,
    };
    Kind kind = Empty;
    int version = 0;
    std::string why;
};
Recognition recognise(pq::Connection const& connection);

// Makes the record, or brings it up to kCurrentVersion. Throws pq::Error, and
// record::schema::NewerSchema for a record of a newer version, which it leaves as it
// is.
void migrate(pq::Connection const& connection);

// The name under which the bests of `best` are kept.
std::string bestName(shell::AttemptKind kind, shell::BestColumn column, bool highest, bool namedGoalOnly);

// Tells the record the bests of `drills`, so that it keeps them as attempts come;
// a best it did not know is worked out from the attempts it holds.
void knowBests(pq::Connection const& connection, shell::DrillList drills);

} // namespace record::postgres::schema
