#pragma once

// The record as the pages read it, on the server's threads and never on the host's
// event loop, opened so that nothing is ever written to it or beside it: each
// request borrows a connection of its own, which is kept for the next request while
// it still reads the record as it is (a damaged record kept aside is replaced by a
// new file).

#include "backend.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace web {

class Records {
public:
    // Opens the record to read it, given the flag that ends every wait at once;
    // nothing while there is no record yet. Throws record::StoreError.
    using Opener = std::function<std::unique_ptr<record::Backend>(std::atomic<bool> const* giveUp)>;

    // The record at `database`, opened by `open` (the file, for reading, by default).
    Records(std::filesystem::path database, shell::DrillList drills, Opener open = {});

    class Lease {
    public:
        Lease(Records& records, std::unique_ptr<record::Backend> store) : records_(&records), store_(std::move(store))
        {
        }
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&& other) noexcept = default;
        ~Lease();
        record::Backend& store() const { return *store_; }

    private:
        Records* records_;
        std::unique_ptr<record::Backend> store_;
    };

    // A connection to the record, or none while there is no record yet. Throws
    // record::StoreError when the record cannot be read.
    std::optional<Lease> lease();

    // From now on no read waits for another program's lock: the host is stopping.
    void stop() { giveUp_ = true; }

    // How many connections are kept for later requests.
    static constexpr std::size_t kKept = 4;

private:
    void giveBack(std::unique_ptr<record::Backend> store);

    std::atomic<bool> giveUp_ = false;
    Opener const open_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<record::Backend>> idle_;
};

} // namespace web
