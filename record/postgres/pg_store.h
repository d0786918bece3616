#pragma once

// The practice record in PostgreSQL, which many hosts share: the same sessions,
// attempts and per-day summaries as in a file, one connection a store. Attempts
// carry the keys their writers made, so that a write retried after a lost answer
// stores each once; the summaries are kept by the database in the statement that
// adds the attempts. A store opened to read never makes the record, and writes only
// when asked to clear it.

#include "address.h"
#include "backend.h"
#include "drill_description.h"
#include "pq.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace record::postgres {

class PgStore final : public Backend {
public:
    struct Options {
        // The drills whose attempts the store writes and reads, as for a file's store;
        // a list that outlives the store.
        shell::DrillList drills;
        // Whether opening may make the record's schema and bring it up to date: a
        // host's writer may; its readers, scorebook and the page may not.
        bool ownRecord = true;
        // Once this is set, no wait for the database goes on.
        std::atomic<bool> const* giveUp = nullptr;
        // The password; none for libpq's own ways (PGPASSFILE, ~/.pgpass).
        std::optional<std::string> password;
        // How the program names itself to the database, for its operators.
        std::string application = "practice-suite";
        pq::Connection::Bounds bounds;
    };

    // Connects to the record at `address` and, for its own record, makes it or brings
    // it up to date. Throws StoreError: Unreachable while the server cannot be
    // reached, Refused for a login it refuses, Newer, Foreign, and Empty where a
    // store only reads a database that holds no record yet.
    static std::unique_ptr<PgStore> open(Address const& address, Options options);

    // The keywords the store connects with: the address's, and those it adds.
    static std::vector<std::pair<std::string, std::string>> keywordsOf(Address const& address, Options const& options);

    // A fault of the database as a StoreError that names it.
    static StoreError faultOf(pq::Error const& error, std::string const& name);

    pq::Connection const& connection() const { return connection_; }

    std::string name() const override { return name_; }
    bool reusable() const override { return connection_.up() && !connection_.inTransaction(); }

    using Backend::beginSession;
    Session beginSession(std::string_view program, std::int64_t startedMs, std::string_view key) override;
    std::int64_t append(Session const& session, shell::Attempt const& attempt) override;
    // Many attempts in one statement, with their sessions should the record have
    // been cleared since they began.
    void appendHanded(std::vector<Handed> const& handed) override;
    std::size_t batchLimit() const override { return kBatch; }
    void appendAll(Session const& session, std::vector<shell::Attempt> const& attempts) override;
    bool appendWaiting(WaitingAttempts const& waiting) override;
    void clear() override;

    void beginReading() const override;
    void endReading() const override;

    std::int64_t count(std::optional<std::string_view> program = std::nullopt) const override;
    std::int64_t countIn(shell::AttemptKind kind, Choice const& choice) const override;
    std::vector<DayFigures> days(
        shell::AttemptKind kind, std::int64_t sinceMs, Choice const& choice = {}) const override;
    std::optional<Extreme> extreme(
        shell::AttemptKind kind, Column column, bool highest, bool namedGoalOnly) const override;
    std::optional<Extreme> extreme(
        shell::AttemptKind kind, Column column, bool highest, bool namedGoalOnly, Choice const& choice) const override;
    std::vector<Standing> standings(Place const& place, shell::BestDescription const& best, int limit) const override;
    std::optional<Standing> standingOf(
        Place const& place, shell::BestDescription const& best, std::string_view trainee) const override;
    std::optional<Session> latestSession(std::string_view program) const override;
    std::optional<std::int64_t> latestSessionIn(shell::AttemptKind kind, Choice const& choice) const override;
    KindFigures sessionFigures(shell::AttemptKind kind, std::int64_t sessionId) const override;
    KindFigures sessionFiguresIn(shell::AttemptKind kind, std::int64_t sessionId, Choice const& choice) const override;
    KindFigures figuresBefore(shell::AttemptKind kind, std::int64_t sessionId) const override;
    KindFigures figuresBefore(shell::AttemptKind kind, std::int64_t sessionId, Choice const& choice) const override;
    std::optional<double> medianAttemptsPerSessionBefore(
        std::string_view program, shell::AttemptKind kind, std::int64_t sessionId) const override;
    std::int64_t sessionsBefore(std::string_view program, std::int64_t sessionId) const override;
    std::vector<StoredAttempt> latest(
        std::optional<std::string_view> program, int limit, int offset = 0) const override;
    std::vector<StoredAttempt> latestIn(
        std::vector<shell::AttemptKind> const& kinds, Choice const& choice, int limit) const override;
    void forEach(std::optional<std::string_view> program, std::function<void(StoredAttempt const&)> const& each,
        Choice const& choice = {}) const override;
    std::vector<PlaceFigures> figuresSince(
        std::int64_t sinceMs, std::vector<shell::AttemptKind> const& kinds) const override;
    std::int64_t lastId() const override;
    std::vector<Whose> whoseBetween(std::int64_t after, std::int64_t until) const override;
    std::vector<Place> places() const override;
    std::vector<std::string> trainees(std::optional<Place> const& place = std::nullopt) const override;
    std::vector<ChosenAttempt> chosen(shell::AttemptKind kind, Choice const& choice) const override;
    std::vector<StoredAttempt> attempts(std::vector<std::int64_t> const& ids) const override;
    std::optional<Session> session(std::int64_t id) const override;

    // The most attempts one statement writes: a round trip costs more than many rows.
    static constexpr std::size_t kBatch = 500;

private:
    struct Row;

    PgStore(pq::Connection connection, std::string name, shell::DrillList drills);
    // Runs a statement, a fault of the database becoming a StoreError.
    pq::Result run(std::string const& sql, std::vector<pq::Value> const& values = {}) const;
    // Writes `rows` in one statement, with their sessions as the record should hold
    // them; returns the ids of the rows written when `ids` is set.
    pq::Result insert(std::vector<Row> const& rows, bool ids);
    // Runs `body` in a transaction, which a fault ends unmade.
    void inTransaction(std::function<void()> const& body);
    KindFigures figures(pq::Result const& rows, shell::AttemptKind kind) const;
    std::vector<Standing> standingsOf(Place const& place, shell::BestDescription const& best,
        std::optional<std::string_view> trainee, int limit) const;
    // Whether the record keeps the bests of `name` as they come.
    bool keepsBest(std::string const& name) const;

    pq::Connection connection_;
    std::string name_;
    mutable int readings_ = 0;
    mutable bool readingBegun_ = false;
    mutable std::optional<std::vector<std::string>> bestsKept_;
};

} // namespace record::postgres
