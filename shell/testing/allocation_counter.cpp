#include "testing/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> live{0};

void* allocate(std::size_t size)
{
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        live.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    throw std::bad_alloc();
}

void release(void* block) noexcept
{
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
