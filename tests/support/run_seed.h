#pragma once
// The slow tier and the seed of its randomized runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace testsupport {

// The slow tier runs when PIUTANG_SLOW_TESTS is set to anything but "0".
inline bool slow_tier() {
    const char* e = std::getenv("PIUTANG_SLOW_TESTS");
    return e && *e && std::string_view(e) != "0";
}

// A new seed for every run, or PIUTANG_TEST_SEED's to repeat one; printed (and kept
// in the test's record) so that a failed run can be repeated.
inline unsigned run_seed() {
    const char* e = std::getenv("PIUTANG_TEST_SEED");
    const unsigned seed = e && *e ? static_cast<unsigned>(std::strtoul(e, nullptr, 10)) : std::random_device{}();
    std::printf("seed: %u (PIUTANG_TEST_SEED=%u repeats this run)\n", seed, seed);
    std::fflush(stdout);  // before any fork, or a child prints it again
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

}  // namespace testsupport
