#include "records.h"

#include <sys/stat.h>

namespace web {

namespace {

std::optional<record::Store::Identity> identityOf(std::filesystem::path const& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return record::Store::Identity{
        static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace

Records::Records(std::filesystem::path database, shell::DrillList drills, Opener open)
    : database_(std::move(database)),
      open_(open ? std::move(open)
                 : Opener([path = database_, drills] { return record::Store::openToRead(path, drills); }))
{
}

Records::Lease::~Lease()
{
    if (records_ && store_)
        records_->giveBack(std::move(store_));
}

std::optional<Records::Lease> Records::lease()
{
    std::optional<record::Store::Identity> const now = identityOf(database_);
    if (!now)
        return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        while (!idle_.empty()) {
            std::unique_ptr<record::Store> store = std::move(idle_.back());
            idle_.pop_back();
            if (store->identity() == *now && store->current())
                return Lease(*this, std::move(store));
        }
    }
    return Lease(*this, std::make_unique<record::Store>(open_()));
}

void Records::giveBack(std::unique_ptr<record::Store> store)
{
    std::lock_guard lock(mutex_);
    if (idle_.size() < kKept)
        idle_.push_back(std::move(store));
}

} // namespace web
