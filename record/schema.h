#pragma once

// The record's schema and its migrations. PRAGMA user_version names the schema a
// file has; each migration brings a file from one version to the next, all of them
// in one transaction, so that two programs that open an old file at once migrate
// it exactly once.

#include "sqlite.h"

namespace record::schema {

// The version this build writes and reads.
inline constexpr int kCurrentVersion = 2;

// Creates the first schema the record ever had (version 1) in an empty database.
// Kept so that a test can migrate a file made by it.
void createFirstSchema(sqlite::Connection& connection);

// Brings the database up to kCurrentVersion. Throws sqlite::Error; a file from a
// newer build is left as it is and reported as NewerSchema.
void migrate(sqlite::Connection& connection);

class NewerSchema : public std::runtime_error {
public:
    explicit NewerSchema(int version);
    int version() const { return version_; }

private:
    int version_;
};

} // namespace record::schema
