/*
 * Lends out read connections to the record and keeps a few idle ones for reuse. A lease takes an
 * idle connection or opens a new one, and its destructor hands the connection back through
 * giveBack. The mutex guards only the idle list.
 */
#include "records.h"

#include "store.h"

namespace web {

Records::Records(std::filesystem::path database, shell::DrillList drills, Opener open)
    : open_(open
              ? std::move(open)
              : Opener([path = std::move(database), drills](
                           std::atomic<bool> const* giveUp) -> std::unique_ptr<record::Backend> {
                    std::error_code error;
                    if (!std::filesystem::exists(path, error))
                        return nullptr;
                    return std::make_unique<record::Store>(record::Store::openToRead(path, drills, {.giveUp = giveUp}));
                }))
{
}

Records::Lease::~Lease()
{
    // A lease that was moved from has a null store_, so a connection is given back once, by its
    // last holder.
    if (records_ && store_)
        records_->giveBack(std::move(store_));
}

std::optional<Records::Lease> Records::lease()
{
    {
        std::lock_guard lock(mutex_);
        while (!idle_.empty()) {
            std::unique_ptr<record::Backend> store = std::move(idle_.back());
            idle_.pop_back();
            // A connection that is no longer reusable is closed as it leaves the loop body, and
            // the next idle one is tried.
            if (store->reusable())
                return Lease(*this, std::move(store));
        }
    }
    // Opened after the lock is released, so a slow open does not hold up other requests.
    std::unique_ptr<record::Backend> store = open_(&giveUp_);
    if (!store)
        return std::nullopt;
    return Lease(*this, std::move(store));
}

void Records::giveBack(std::unique_ptr<record::Backend> store)
{
    std::lock_guard lock(mutex_);
    // With four already idle, a fifth is closed instead of kept.
    if (idle_.size() < kKept)
        idle_.push_back(std::move(store));
}

} // namespace web
