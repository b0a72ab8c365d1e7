// kestrin (ours): the first include of every C++ compile of the card
// toolchain. Debian's C++ headers describe glibc; this corrects them for
// the card's uClibc-ng 1.0.35.
#pragma once
#include <bits/c++config.h>

// uClibc has none of these; <cstdlib> and <ctime> would name them.
#undef _GLIBCXX_HAVE_AT_QUICK_EXIT
#undef _GLIBCXX_HAVE_QUICK_EXIT
#undef _GLIBCXX_HAVE_TIMESPEC_GET

// The headers' locale model names glibc's locale handle. The card's uClibc
// is built without locales and the C++ locale library is never linked, so
// the handle is only a name here.
typedef struct __locale_struct* __locale_t;
