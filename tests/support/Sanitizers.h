// Whether this test program runs under AddressSanitizer or ThreadSanitizer: gcc and clang say so
// differently.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEZU_BUILT_WITH_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEZU_BUILT_WITH_SANITIZER 1
#endif
#endif

#ifndef VEZU_BUILT_WITH_SANITIZER
#define VEZU_BUILT_WITH_SANITIZER 0
#endif
