/*
 * Replaces the global operator new and operator delete so that a test can read how many blocks are
 * in use. Every form here goes through allocate or release, which keep one shared count: two
 * allocations and one deletion leave it one higher.
 */
#include "testing/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Relaxed order is enough throughout, since the count guards no other memory.
std::atomic<std::int64_t> live{0};

void* allocate(std::size_t size)
{
    // malloc may return null for zero bytes, which would look like a failure, so one byte is
    // requested instead. Only a block that was obtained is counted.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        live.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    throw std::bad_alloc();
}

void release(void* block) noexcept
{
    // Deleting null is allowed and must not lower the count.
    if (!block)
        return;
    live.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
// GoogleTest allocates some blocks with the nothrow forms (since 1.15, in Debian 13),
// and every block goes back to the allocator that handed it out.
void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    try {
        return allocate(size);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::nothrow_t const& nothrow) noexcept
{
    return operator new(size, nothrow);
}
void operator delete(void* block, std::nothrow_t const&) noexcept
{
    release(block);
}
void operator delete[](void* block, std::nothrow_t const&) noexcept
{
    release(block);
}
void operator delete(void* block) noexcept
{
    release(block);
}
void operator delete[](void* block) noexcept
{
    release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}

namespace shell::testing {

std::int64_t liveAllocations()
{
    return live.load(std::memory_order_relaxed);
}

} // namespace shell::testing
