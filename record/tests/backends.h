#pragma once

// What the tests that run against both back ends share: a fresh record kept in a
// file, or in a database of its own on a PostgreSQL server that the test process
// starts once and stops as it ends. Where PostgreSQL is not installed, the tests of
// that back end are skipped and say why.

#include "drill_list.h"
#include "pg_store.h"
#include "store.h"
#include "testing/postgres_server.h"
#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace record::testing {

enum class Kept { InAFile, InPostgres };

inline std::string nameOf(::testing::TestParamInfo<Kept> const& info)
{
    return info.param == Kept::InAFile ? "File" : "Postgres";
}

// The tests' server, started at its first use; none when it cannot be.
inline PostgresServer* sharedPostgres()
{
    static PostgresServer server;
    static bool const started = PostgresServer::available() && server.start();
    return started ? &server : nullptr;
}

// Why a test of the database is skipped, when it is.
inline std::string withoutPostgres()
{
    if (!PostgresServer::available())
        return PostgresServer::kSkipped;
    if (!sharedPostgres())
        return "the tests' PostgreSQL server does not start";
    return {};
}

// The password of every test's login, which no line may show.
inline constexpr char kPassword[] = "correct horse 'battery\" staple";

// A database of its own on the tests' server, and its address.
inline postgres::Address newDatabase()
{
    static int made = 0;
    std::string const name = "record_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    std::string error;
    std::optional<postgres::Address> address =
        postgres::parseAddress(sharedPostgres()->addDatabase(name, kPassword), error);
    if (!address)
        throw std::runtime_error(error);
    return *address;
}

// A fresh record, in a file or in a database.
class KeptRecord {
public:
    explicit KeptRecord(Kept kept) : kept_(kept)
    {
        if (kept_ == Kept::InPostgres && withoutPostgres().empty())
            address_ = newDatabase();
    }

    // Why the record cannot be had here, when it cannot.
    std::string unavailable() const { return kept_ == Kept::InPostgres ? withoutPostgres() : std::string(); }
    Kept kept() const { return kept_; }
    std::filesystem::path file() const { return folder_ / "record.sqlite3"; }
    postgres::Address const& address() const { return address_; }

    // The record opened as its writer opens it, making it as needed.
    std::unique_ptr<Backend> open() const
    {
        if (kept_ == Kept::InAFile)
            return std::make_unique<Store>(Store::open(file(), practice::drills()));
        return postgres::PgStore::open(address_, {.drills = practice::drills(), .password = kPassword});
    }
    // The record opened as its readers open it.
    std::unique_ptr<Backend> openToRead() const
    {
        if (kept_ == Kept::InAFile)
            return std::make_unique<Store>(Store::openToRead(file(), practice::drills()));
        return postgres::PgStore::open(
            address_, {.drills = practice::drills(), .ownRecord = false, .password = kPassword});
    }

private:
    Kept kept_;
    TempFolder folder_;
    postgres::Address address_;
};

} // namespace record::testing
