// The little of the C++ library the card's programs use. The card build has
// no libstdc++ (Debian's armel one is ARMv5TE code on glibc): it compiles
// against Debian's C++ headers with -fno-exceptions -fno-rtti, and this file
// supplies what those headers leave to the library: std::string's members,
// the helpers that would throw (here they say why on stdout and abort, as
// the game does on a fault), new and delete over malloc, and the ARM EABI's
// guards of function-local statics.
#include <bits/functexcept.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

// The headers declare std::string's members extern; their one instance.
template class std::basic_string<char>;

namespace {

[[noreturn]] void card_fault(const char* what, const char* detail) {
    printf("fatal: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    fflush(stdout);
    abort();
}

void* card_alloc(std::size_t size) {
    void* p = malloc(size ? size : 1);
    if (!p) card_fault("out of memory", nullptr);
    return p;
}

}  // namespace

namespace std {

void __throw_bad_alloc() { card_fault("out of memory", nullptr); }
void __throw_bad_array_new_length() { card_fault("bad array length", nullptr); }
void __throw_bad_function_call() { card_fault("empty std::function called", nullptr); }
void __throw_length_error(const char* what) { card_fault("length error", what); }
void __throw_logic_error(const char* what) { card_fault("logic error", what); }
void __throw_out_of_range(const char* what) { card_fault("out of range", what); }
void __throw_invalid_argument(const char* what) { card_fault("invalid argument", what); }

void __throw_out_of_range_fmt(const char* format, ...) {
    char text[160];
    va_list args;
    va_start(args, format);
    // libstdc++'s format knows only %s, %zu and %lu, which vsnprintf reads alike.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    card_fault("out of range", text);
}

}  // namespace std

void* operator new(std::size_t size) { return card_alloc(size); }
void* operator new[](std::size_t size) { return card_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }

// The ARM EABI's guard is a 32-bit word whose bit 0 says "constructed". The
// game runs on one thread (SDL's audio thread calls none of our code), so a
// guard needs no lock.
extern "C" int __cxa_guard_acquire(int* guard) { return !(*guard & 1); }
extern "C" void __cxa_guard_release(int* guard) { *guard = 1; }
extern "C" void __cxa_guard_abort(int*) {}
extern "C" void __cxa_pure_virtual() { card_fault("pure virtual function called", nullptr); }
