#pragma once
// Counts heap allocations while QELTest::allocations.counting is set, C
// (malloc and friends) and C++ (operator new) apart. It replaces the
// allocator of the whole program, so exactly one source file of a test
// program includes it.
//
// Under AddressSanitizer (scripts/run_sanitized_tests.sh) the sanitizer owns
// the allocator, and on Windows malloc lives in the C runtime's DLL: nothing
// is replaced there, and the counting tests skip through
// QEL_REQUIRE_ALLOCATION_COUNTING, while the rest of their program runs.
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(QEL_ADDRESS_SANITIZER) || defined(_WIN32)
#define QEL_NO_ALLOCATOR_REPLACEMENT 1
#endif

namespace QELTest {
struct AllocationCounts {
    bool counting = false;
    long c = 0;   // malloc, calloc, realloc
    long cpp = 0; // operator new and new[]
};
inline AllocationCounts allocations;
#ifdef QEL_NO_ALLOCATOR_REPLACEMENT
constexpr bool kCountingAllocations = false;
#else
constexpr bool kCountingAllocations = true;
#endif
#ifdef _WIN32
constexpr const char* kNotCountedBecause = "the C runtime's DLL owns malloc: allocations are not counted";
#else
constexpr const char* kNotCountedBecause = "AddressSanitizer owns the allocator: allocations are not counted";
#endif
} // namespace QELTest

// Skips the current test when allocations are not counted.
#define QEL_REQUIRE_ALLOCATION_COUNTING()                                                  \
    do {                                                                                   \
        if (!QELTest::kCountingAllocations)                                                \
            GTEST_SKIP() << QELTest::kNotCountedBecause;                                   \
    } while (0)

#ifndef QEL_NO_ALLOCATOR_REPLACEMENT
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

extern "C" void* malloc(std::size_t size)
{
    if (QELTest::allocations.counting)
        ++QELTest::allocations.c;
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    if (QELTest::allocations.counting)
        ++QELTest::allocations.c;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, std::size_t size)
{
    if (QELTest::allocations.counting)
        ++QELTest::allocations.c;
    return __libc_realloc(pointer, size);
}

extern "C" void free(void* pointer)
{
    __libc_free(pointer);
}

void* operator new(std::size_t size)
{
    if (QELTest::allocations.counting)
        ++QELTest::allocations.cpp;
    if (void* p = __libc_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* pointer) noexcept
{
    __libc_free(pointer);
}

void operator delete[](void* pointer) noexcept
{
    __libc_free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    __libc_free(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    __libc_free(pointer);
}
#endif
