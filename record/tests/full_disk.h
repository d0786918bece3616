#pragma once

// A full disk for the record's tests, without a mount: while it is in place, every
// connection opened afterwards goes through a shim of SQLite's own file system that
// fails each write as a disk with no room left does, until full() is set false.

#include <sqlite3.h>

#include <atomic>
#include <utility>

namespace record::testing {

class FullDisk {
public:
    FullDisk()
    {
        real_ = sqlite3_vfs_find(nullptr);
        shim_ = *real_;
        shim_.zName = "practice-full-disk";
        shim_.pAppData = this;
        shim_.xOpen = open;
        fill(slots_, std::make_integer_sequence<int, kSlots>());
        sqlite3_vfs_register(&shim_, 1);
    }
    ~FullDisk()
    {
        sqlite3_vfs_unregister(&shim_);
        sqlite3_vfs_register(real_, 1);
    }
    FullDisk(FullDisk const&) = delete;
    FullDisk& operator=(FullDisk const&) = delete;

    void setFull(bool full) { full_ = full; }

private:
    static FullDisk& of(sqlite3_vfs* vfs) { return *static_cast<FullDisk*>(vfs->pAppData); }

    // The real file system gives the database and its WAL tables of methods of their
    // own; each gets a shim, kept in a slot of its own so that a write finds the
    // real method it stands for.
    static constexpr int kSlots = 4;
    struct Slot {
        sqlite3_io_methods const* real = nullptr;
        sqlite3_io_methods shim{};
    };

    template <int Index> static int write(sqlite3_file* file, void const* data, int amount, sqlite3_int64 offset)
    {
        if (current_->full_)
            return SQLITE_FULL;
        return current_->slots_[Index].real->xWrite(file, data, amount, offset);
    }

    template <int... Index> static void fill(Slot (&slots)[kSlots], std::integer_sequence<int, Index...>)
    {
        ((slots[Index].shim.xWrite = write<Index>), ...);
    }

    static int open(sqlite3_vfs* vfs, char const* name, sqlite3_file* file, int flags, int* outFlags)
    {
        FullDisk& self = of(vfs);
        current_ = &self;
        int const code = self.real_->xOpen(self.real_, name, file, flags, outFlags);
        if (code != SQLITE_OK || !file->pMethods)
            return code;
        // Each file stays the real one; only its table of methods changes, to one
        // whose every method but the write is the real one.
        for (Slot& slot : self.slots_) {
            if (!slot.real) {
                auto const write = slot.shim.xWrite;
                slot.real = file->pMethods;
                slot.shim = *file->pMethods;
                slot.shim.xWrite = write;
            }
            if (slot.real == file->pMethods) {
                file->pMethods = &slot.shim;
                break;
            }
        }
        return code;
    }

    sqlite3_vfs* real_;
    sqlite3_vfs shim_;
    Slot slots_[kSlots];
    std::atomic<bool> full_ = false;
    static inline FullDisk* current_ = nullptr;
};

} // namespace record::testing
