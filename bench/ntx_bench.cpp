// Index file speed: bulk build, seeks, cursor steps, inserts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "storage/ntx.h"

namespace {

// Each process gets its own directory under the temporary directory, named by its pid, so that two
// runs at once do not share index files.
std::string bench_dir() {
    auto d = std::filesystem::temp_directory_path() / ("ntxbench" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
}

std::string key30(std::uint32_t v) {
    char b[32];
    // The format fills exactly 30 characters (1 + 9 + 1 + 8 + 4 + 7), matching key_length in
    // header30(); resize only pads if it comes out shorter. The multiplication wraps in 32-bit
    // unsigned arithmetic before the % 100000000u.
    std::snprintf(b, sizeof b, "C%09u-%08u-INV%07u", v % 1000000000u, v * 2654435761u % 100000000u, v % 10000000u);
    std::string s(b);
    s.resize(30, ' ');
    return s;
}

std::vector<storage::NtxEntry> entries(std::size_t n) {
    std::vector<storage::NtxEntry> v;
    v.reserve(n);
    std::mt19937 rng(1);
    // The fixed seed gives the same keys every run; record numbers run 1..n in generation order,
    // so the keys are not sorted by record number.
    for (std::size_t i = 0; i < n; ++i) v.push_back({key30(rng()), static_cast<std::uint32_t>(i + 1)});
    return v;
}

storage::NtxHeader header30() {
    storage::NtxHeader h;
    h.key_length = 30;
    h.key_expr = "KODE";
    return h;
}

void BM_Build(benchmark::State& st) {
    auto dir = bench_dir();
    auto src = entries(static_cast<std::size_t>(st.range(0)));
    for (auto _ : st) {
        // The copy happens outside the timed part, because build consumes the vector it is given
        // and each iteration needs a fresh one.
        st.PauseTiming();
        auto copy = src;
        st.ResumeTiming();
        storage::NtxIndex::build(dir + "/B.NTX", header30(), std::move(copy));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Build)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SeekAndStep(benchmark::State& st) {
    auto dir = bench_dir();
    auto src = entries(1000000);
    storage::NtxIndex::build(dir + "/S.NTX", header30(), src);
    auto ix = storage::NtxIndex::open(dir + "/S.NTX");
    std::mt19937 rng(2);
    for (auto _ : st) {
        const auto& e = src[rng() % src.size()];
        // Each iteration seeks the first 10 characters of a key known to be in the index, then
        // steps the cursor ten entries forward.
        benchmark::DoNotOptimize(ix->seek(e.key.substr(0, 10), false));
        for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(ix->next());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SeekAndStep)->Unit(benchmark::kMicrosecond);

void BM_Insert(benchmark::State& st) {
    auto dir = bench_dir();
    storage::NtxIndex::build(dir + "/I.NTX", header30(), entries(100000));
    auto ix = storage::NtxIndex::open(dir + "/I.NTX");
    std::mt19937 rng(3);
    // New record numbers start at 200001, above the 1..100000 the index was built with.
    std::uint32_t r = 200000;
    for (auto _ : st) ix->insert(key30(rng()), ++r);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Insert)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
