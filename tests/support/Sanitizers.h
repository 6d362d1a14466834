// Which sanitizer a test binary was built with, for the few tests that cannot run under one.
// GCC says __SANITIZE_THREAD__ and __SANITIZE_ADDRESS__, clang __has_feature(...).
#pragma once

#if defined(__SANITIZE_THREAD__)
#define TESTS_UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESTS_UNDER_THREAD_SANITIZER 1
#endif
#endif
#ifndef TESTS_UNDER_THREAD_SANITIZER
#define TESTS_UNDER_THREAD_SANITIZER 0
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TESTS_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTS_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TESTS_UNDER_ADDRESS_SANITIZER
#define TESTS_UNDER_ADDRESS_SANITIZER 0
#endif

namespace testing_support {
constexpr bool kUnderThreadSanitizer = TESTS_UNDER_THREAD_SANITIZER;
constexpr bool kUnderAddressSanitizer = TESTS_UNDER_ADDRESS_SANITIZER;
} // namespace testing_support
