#pragma once

// The record's schema and its migrations. PRAGMA user_version names the schema a
// file has, and PRAGMA application_id says that the file is a practice record at
// all; each migration brings a file from one version to the next, all of them in
// one transaction, so that two programs that open an old file at once migrate it
// exactly once.

#include "drill_description.h"
#include "sqlite.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace record::schema {

// The version this build writes and reads.
inline constexpr int kCurrentVersion = 8;
// The day summaries count reaction times in buckets of 2^kBucketShift ms; attempts
// without a reaction time count in kUntimedBucket, below every bucket of one.
inline constexpr int kBucketShift = 5;
inline constexpr std::int64_t kUntimedBucket = -2147483648;
// "Prac": what the header of every practice record holds.
inline constexpr std::int32_t kApplicationId = 0x50726163;

// Creates the first schema the record ever had (version 1) in an empty database.
// Kept so that a test can migrate a file made by it.
void createFirstSchema(sqlite::Connection& connection);

// What a file is, read without writing to it.
struct Recognition {
    enum Kind {
        // An empty database, which becomes a practice record.
        Empty,
        // A practice record of `version`; one of the versions before the
        // application id may lack it.
        Record,
        // A database of another program, never to be written.
        Foreign,
    };
    Kind kind = Empty;
    int version = 0;
    // Why a foreign file is not a practice record.
    std::string why;
};
Recognition recognise(sqlite::Connection& connection);

// Brings a practice record (or an empty database) up to kCurrentVersion and gives it
// the application id. Throws sqlite::Error; a file from a newer build is left as it
// is and reported as NewerSchema.
void migrate(sqlite::Connection& connection);

// Forgets every session and attempt and all that sums them up, in the caller's
// transaction, without the triggers' work for each attempt. Only with the
// connection's foreign keys off does SQLite empty a table at once rather than row by
// row.
void forgetEverything(sqlite::Connection& connection);

// Whether the record keeps each trainee's `best` in each place, as attempts are
// written: a record of version 8 on, once a program that declares the best has opened
// it to write.
bool keepsBest(sqlite::Connection const& connection, shell::BestDescription const& best);
// Declares every best of `drills` that the record does not keep yet, and fills each
// from the attempts, once, in one transaction. Throws sqlite::Error.
void keepBests(sqlite::Connection& connection, shell::DrillList drills);

// Builds the summaries of version 3 as temporary tables of the connection, for a
// record of version 2 that cannot be written; the store's queries then read them as
// they read the stored ones.
void summariseInMemory(sqlite::Connection& connection);
// Gives the attempts of a record before version 4 that cannot be written the empty
// network and channel they would have gained, in a temporary view of the connection.
void placeInMemory(sqlite::Connection& connection);

class NewerSchema : public std::runtime_error {
public:
    explicit NewerSchema(int version);
    int version() const { return version_; }

private:
    int version_;
};

} // namespace record::schema
