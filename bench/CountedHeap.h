// The heap counted, for the benchmarks that report memory: each block
// carries its size before it, so the bytes in use and their peak are known
// at every moment. Included by one source of a benchmark program only.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> HeapInUse{0};
std::atomic<std::size_t> HeapPeak{0};
constexpr std::size_t HeapHead = 16;

void* Counted(std::size_t n) {
    void* p = std::malloc(n + HeapHead);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    const std::size_t now = HeapInUse += n;
    std::size_t peak = HeapPeak.load();
    while (now > peak && !HeapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + HeapHead;
}
void Uncounted(void* q) noexcept {
    if (!q) return;
    void* p = static_cast<char*>(q) - HeapHead;
    HeapInUse -= *static_cast<std::size_t*>(p);
    std::free(p);
}
} // namespace

void* operator new(std::size_t n) {
    return Counted(n);
}
void* operator new[](std::size_t n) {
    return Counted(n);
}
void operator delete(void* p) noexcept {
    Uncounted(p);
}
void operator delete[](void* p) noexcept {
    Uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Uncounted(p);
}
