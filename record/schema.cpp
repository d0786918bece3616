#include "schema.h"

#include <string>

namespace record::schema {

namespace {

// Version 1: a session is one run of a program; an attempt keeps every field of the
// drill's value, with its kind and outcome by their stable names.
constexpr char const* kVersion1 = R"(
CREATE TABLE sessions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    program TEXT NOT NULL,
    started_ms INTEGER NOT NULL
);
CREATE TABLE attempts (
    id INTEGER PRIMARY KEY,
    session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    outcome TEXT NOT NULL,
    reaction_ms INTEGER,
    second_ms INTEGER,
    move TEXT NOT NULL DEFAULT '',
    streak INTEGER,
    named_goal INTEGER,
    wall_ms INTEGER NOT NULL,
    period_ms INTEGER NOT NULL,
    time_option INTEGER NOT NULL,
    nickname TEXT NOT NULL
);
)";

// Version 2: what scorebook asks for. Whether an attempt succeeded is kept beside
// its outcome, so that success rates add up in SQL, and the queries by kind, day,
// session and best have indexes that hold what they read.
constexpr char const* kVersion2 = R"(
ALTER TABLE attempts ADD COLUMN success INTEGER NOT NULL DEFAULT 0;
UPDATE attempts SET success = 1 WHERE (kind = 'follow' AND outcome = 'followed')
    OR (kind = 'catch' AND outcome = 'caught') OR (kind = 'hit' AND outcome = 'hits')
    OR (kind = 'attack' AND outcome = 'scores') OR (kind = 'save' AND outcome IN ('blocked', 'pass'));
CREATE INDEX attempts_by_kind_and_time ON attempts (kind, wall_ms, reaction_ms, success);
CREATE INDEX attempts_by_kind_and_session ON attempts (kind, session_id, reaction_ms, success);
CREATE INDEX attempts_by_session ON attempts (session_id, kind);
CREATE INDEX attempts_by_reaction ON attempts (kind, success, reaction_ms);
CREATE INDEX attempts_by_second ON attempts (kind, success, second_ms);
CREATE INDEX attempts_by_streak ON attempts (kind, success, streak);
CREATE INDEX sessions_by_program ON sessions (program, id);
)";

constexpr char const* kSteps[] = {kVersion1, kVersion2};
static_assert(std::size(kSteps) == kCurrentVersion);

int versionOf(sqlite::Connection const& connection)
{
    return static_cast<int>(connection.integer("PRAGMA user_version").value_or(0));
}

} // namespace

NewerSchema::NewerSchema(int version)
    : std::runtime_error(
          "the record was written by a newer version of the practice suite (schema " + std::to_string(version) + ")"),
      version_(version)
{
}

void createFirstSchema(sqlite::Connection& connection)
{
    sqlite::Transaction transaction(connection);
    connection.exec(kVersion1);
    connection.exec("PRAGMA user_version = 1");
    transaction.commit();
}

void migrate(sqlite::Connection& connection)
{
    // Most opens find the file up to date and take no write lock at all.
    int version = versionOf(connection);
    if (version == kCurrentVersion)
        return;
    if (version > kCurrentVersion)
        throw NewerSchema(version);
    sqlite::Transaction transaction(connection);
    // Another program may have migrated the file since the first look.
    version = versionOf(connection);
    if (version > kCurrentVersion)
        throw NewerSchema(version);
    for (int step = version; step < kCurrentVersion; ++step)
        connection.exec(kSteps[step]);
    connection.exec("PRAGMA user_version = " + std::to_string(kCurrentVersion));
    transaction.commit();
}

} // namespace record::schema
