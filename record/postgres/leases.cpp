/*
 * Keeps this host's rows in the leases table from one thread, which alone uses the database
 * connection. want(), release() and abandon() set flags under mutex_ and write to the eventfd
 * wake_; work() reads the flags, runs renew() or hands the leases back, reports through changed_,
 * then sleeps until the next renewal is due, a flag changes or another host notifies. A fault
 * drops the connection, and the next round opens a new one after a growing delay.
 */
#include "leases.h"

#include "pg_schema.h"
#include "pg_store.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace record::postgres {

namespace {

// LISTEN and NOTIFY take this name as part of the statement, not as a parameter.
constexpr char const* kNotice = "practice_leases";

// The database holds no record yet.
struct NotMadeYet {};

std::string drawnHolder()
{
    // Each draw gives 32 bits, written as 8 hexadecimal digits: four draws make 32 characters, and
    // the 33rd place is for the closing zero.
    std::random_device device;
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", device(), device(), device(), device());
    return text;
}

} // namespace

Leases::Leases(Options options, std::function<void(State const&)> changed)
    : options_(std::move(options)), changed_(std::move(changed)), holder_(drawnHolder()),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // The thread starts in the body, once every member that work() reads is initialised.
    thread_ = std::thread([this] { work(); });
}

Leases::~Leases()
{
    // The leases are handed back while the thread still runs, as only work() talks to the
    // database; stopping_ set first would end both the wait in release() and the thread too early.
    release();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    giveUp_ = true;
    std::uint64_t const one = 1;
    (void)::write(wake_, &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
    ::close(wake_);
}

void Leases::want(std::vector<Channel> channels)
{
    {
        std::lock_guard lock(mutex_);
        wanted_ = std::move(channels);
        // Set together with the list, so that the thread ends its wait and renews with the new
        // channels at once.
        dirty_ = true;
    }
    std::uint64_t const one = 1;
    (void)::write(wake_, &one, sizeof one);
}

void Leases::release()
{
    std::unique_lock lock(mutex_);
    // After abandon() no thread is left to answer, and a second release() has nothing to hand
    // back.
    if (abandoned_ || released_)
        return;
    releasing_ = true;
    std::uint64_t const one = 1;
    (void)::write(wake_, &one, sizeof one);
    // The wait lets go of mutex_, which work() needs to see releasing_ and to set released_.
    done_.wait_for(lock, std::chrono::seconds(1), [this] { return released_ || stopping_; });
    // Whatever the database answered, this host holds nothing from now on.
    released_ = true;
}

void Leases::abandon()
{
    {
        std::lock_guard lock(mutex_);
        // work() returns on this flag before it asks the database anything more, so the rows stay
        // until they lapse.
        abandoned_ = true;
        stopping_ = true;
    }
    giveUp_ = true;
    std::uint64_t const one = 1;
    (void)::write(wake_, &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
}

Leases::State Leases::renew(pq::Connection const& connection, std::vector<Channel> const& wanted)
{
    if (wanted.empty()) {
        // Notified only when a row went: each notice makes the listening hosts renew, so a notice
        // on every renewal would set off renewals without end.
        if (connection
                .run("WITH gone AS (DELETE FROM leases WHERE holder = $1 RETURNING 1) SELECT count(*) FROM gone",
                    {holder_})
                .integer(0, 0) > 0)
            connection.run(std::string("NOTIFY ") + kNotice);
        return State{.reached = true};
    }
    // Two lists of equal length, which unnest pairs by position into rows of network and channel.
    std::vector<std::string> networks;
    std::vector<std::string> channels;
    for (Channel const& each : wanted) {
        networks.push_back(each.network);
        channels.push_back(each.channel);
    }
    // The term counts from before the question, so that this host's end of it comes
    // before the database's.
    Clock::time_point const asked = Clock::now();
    // Each lease in the order of its key, so that two hosts' renewals never wait on
    // each other in a circle; a lease of this host's, or one that has lapsed, is taken.
    pq::Result const rows = connection.run(
        "WITH wanted AS (SELECT * FROM unnest($1::text[], $2::text[]) AS w (network, channel)), "
        "taken AS (INSERT INTO leases AS l (network, channel, holder, host_name, expires) "
        "SELECT network, channel, $3, $4, now() + $5 * interval '1 millisecond' FROM wanted "
        "ORDER BY network, channel "
        "ON CONFLICT (network, channel) DO UPDATE SET holder = excluded.holder, host_name = excluded.host_name, "
        "expires = excluded.expires WHERE l.holder = excluded.holder OR l.expires < now() "
        "RETURNING network, channel), "
        "gone AS (DELETE FROM leases l WHERE l.holder = $3 AND NOT EXISTS "
        "(SELECT 1 FROM wanted w WHERE w.network = l.network AND w.channel = l.channel) RETURNING 1) "
        "SELECT w.network, w.channel, t.network IS NOT NULL, l.host_name, (SELECT count(*) FROM gone) "
        "FROM wanted w LEFT JOIN taken t USING (network, channel) LEFT JOIN leases l USING (network, channel)",
        {pq::arrayOf(networks), pq::arrayOf(channels), holder_, options_.hostName,
            std::to_string(options_.term.count())});
    // With a term of 10,000 ms the margin is 2,500 ms, so a renewal asked at 0 holds until 7,500
    // ms, while the database lets the lease lapse no earlier than 10,000 ms. The next renewal is
    // due about 3,333 ms after this one, which leaves time for another try.
    State state{.heldUntil = asked + options_.term - margin(), .reached = true};
    bool handedBack = false;
    // Each wanted channel gives one row. The host's name is read from the table as it was before
    // this statement, so a channel that another host took meanwhile can have none, and is then in
    // neither list until a later renewal.
    for (int row = 0; row < rows.rows(); ++row) {
        Channel channel{rows.text(row, 0), rows.text(row, 1)};
        if (rows.boolean(row, 2))
            state.held.push_back(std::move(channel));
        else if (!rows.isNull(row, 3))
            state.elsewhere.emplace_back(std::move(channel), rows.text(row, 3));
        // The count of deleted rows is repeated on every row, and there is at least one row, since
        // an empty list returned above.
        handedBack = handedBack || rows.integer(row, 4) > 0;
    }
    // The others hear at once of a lease handed back.
    if (handedBack)
        connection.run(std::string("NOTIFY ") + kNotice);
    return state;
}

void Leases::work()
{
    std::optional<pq::Connection> connection;
    State last;
    bool down = false;
    auto retry = std::chrono::milliseconds(250);
    Clock::time_point next = Clock::now();
    for (;;) {
        std::vector<Channel> wanted;
        bool release = false;
        {
            std::unique_lock lock(mutex_);
            // A stop waits for a release still under way; an abandoned run does not.
            if (abandoned_ || (stopping_ && (!releasing_ || released_)))
                return;
            release = releasing_ && !released_;
            // Once a release has begun the list is empty, so a later want() takes no channel
            // again.
            wanted = released_ || releasing_ ? std::vector<Channel>() : wanted_;
            // Cleared before the renewal, not after it, so that a want() arriving meanwhile brings
            // another round at once.
            dirty_ = false;
        }
        try {
            if (!connection) {
                connection.emplace(PgStore::keywordsOf(options_.address,
                                       {.password = options_.password, .application = "drillhost leases"}),
                    &giveUp_, pq::Connection::Bounds{.connect = std::chrono::seconds(5), .statement = options_.term});
                // Looked at before the leases table is touched, which does not exist yet in an
                // empty database.
                if (schema::recognise(*connection).kind == schema::Recognition::Empty)
                    throw NotMadeYet{};
                connection->run(std::string("LISTEN ") + kNotice);
            }
            if (release) {
                connection->run("DELETE FROM leases WHERE holder = $1", {holder_});
                connection->run(std::string("NOTIFY ") + kNotice);
                // Told before release() returns, so that the host knows it holds nothing.
                last = State{.reached = true};
                changed_(last);
                {
                    std::lock_guard lock(mutex_);
                    released_ = true;
                }
                done_.notify_all();
                std::lock_guard lock(mutex_);
                // Without a stop the thread goes on with an empty list, which finds nothing more
                // to delete.
                if (stopping_)
                    return;
                continue;
            }
            last = renew(*connection, wanted);
            if (down) {
                std::string const line = "the leases of the channels are renewed again in " + options_.address.text;
                if (options_.tell)
                    options_.tell(line);
                else if (options_.say)
                    options_.say(line);
            }
            down = false;
            retry = std::chrono::milliseconds(250);
            // Called without mutex_ held, so that the callback can call want().
            changed_(last);
            next = Clock::now() + renewal();
        } catch (NotMadeYet const&) {
            // The host's writer makes the record as the host starts: the leases wait
            // for it without a word.
            connection.reset();
            next = Clock::now() + retry;
            // The waits run 250, 500, 1,000 and 2,000 ms, then stay at a third of the term.
            retry = std::min(retry * 2, renewal());
            if (release) {
                // No lease is held where no record is.
                {
                    std::lock_guard lock(mutex_);
                    released_ = true;
                }
                done_.notify_all();
            }
        } catch (pq::Error const& error) {
            // The new connection has to LISTEN again, since listening ends with the session.
            connection.reset();
            if (!down && options_.say)
                options_.say("the leases of the channels cannot be renewed: " +
                    std::string(PgStore::faultOf(error, options_.address.text).what()) +
                    "; trying again, and leaving each channel once its lease may lapse");
            down = true;
            // What this host holds stays as the last renewal left it, until its end.
            last.reached = false;
            last.why = PgStore::faultOf(error, options_.address.text).what();
            last.elsewhere.clear();
            changed_(last);
            next = Clock::now() + retry;
            retry = std::min(retry * 2, renewal());
            // The rows may still be in the table, where they lapse by themselves; release() need
            // not wait any longer for a database that does not answer.
            if (release) {
                {
                    std::lock_guard lock(mutex_);
                    released_ = true;
                }
                done_.notify_all();
            }
        }
        // Until the next renewal, a change of the channels wanted, or a lease that
        // another host handed back.
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (dirty_ || stopping_ || (releasing_ && !released_))
                    break;
            }
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
            if (left.count() <= 0)
                break;
            // Without a connection only the first entry is polled, so the thread still wakes for
            // its flags and its next try.
            pollfd ready[2] = {
                {.fd = wake_, .events = POLLIN}, {.fd = connection ? connection->socket() : -1, .events = POLLIN}};
            ::poll(ready, connection ? 2 : 1, static_cast<int>(left.count()));
            // Reading sets the eventfd's counter back to zero; left unread, it would end every
            // later poll at once. The flags, not the count, tell what changed.
            if (ready[0].revents & POLLIN) {
                std::uint64_t count = 0;
                (void)::read(wake_, &count, sizeof count);
            }
            if (connection && (ready[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                try {
                    if (connection->takeNotifications())
                        break;
                } catch (pq::Error const&) {
                    // The next round connects anew at once, and only if that fails does it wait.
                    connection.reset();
                    break;
                }
            }
        }
    }
}

} // namespace record::postgres
