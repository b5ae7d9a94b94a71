// Index builds gathered in sorted runs on disk and merged: the same file as a build in
// memory, in every order and with unique keys; the runs are removed, also on failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "storage/error.h"
#include "storage/file.h"
#include "storage/ntx.h"
#include "storage/replace.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
using namespace storage;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != ".piutang-journal.state") v.push_back(e.path().filename().string());  // kept for good
    std::sort(v.begin(), v.end());
    return v;
}

// Keys with many duplicates, in a shuffled order, some given short (padded).
std::vector<NtxEntry> shuffled_entries(std::size_t n) {
    std::mt19937 rng(11);
    std::vector<NtxEntry> v;
    for (std::size_t i = 0; i < n; ++i) {
        char b[16];
        std::snprintf(b, sizeof b, "K%05u", static_cast<unsigned>(rng() % (n / 3 + 1)));
        v.push_back({i % 5 == 0 ? std::string(b) : std::string(b) + "   ", static_cast<std::uint32_t>(i + 1)});
    }
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

}  // namespace

// Runs of twenty entries (3000 entries: 150 runs) against the same build in one run.
TEST(NtxBuilder, MergedRunsWriteTheSameFileAsOneRun) {
    testsupport::TempDir dir;
    auto entries = shuffled_entries(3000);
    for (bool descending : {false, true})
        for (bool unique : {false, true}) {
            SCOPED_TRACE(std::string(descending ? "descending" : "ascending") + (unique ? " unique" : ""));
            NtxHeader h;
            h.key_length = 9;
            h.key_expr = "KODE";
            h.descending = descending;
            h.unique = unique;
            NtxIndex::build(dir.file("ONE.NTX"), h, entries);
            {
                NtxBuilder b(dir.file("RUNS.NTX"), h, 64 * 13);
                for (const auto& e : entries) b.add(e.key, e.recno);
                b.finish();
            }
            EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"ONE.NTX", "RUNS.NTX"}));
            EXPECT_TRUE(slurp(dir.file("RUNS.NTX")) == slurp(dir.file("ONE.NTX")));

            // Sound, in order, and for a unique index the lowest record of each key.
            auto ix = NtxIndex::open(dir.file("RUNS.NTX"));
            EXPECT_TRUE(ix->check().empty());
            std::vector<std::pair<std::string, std::uint32_t>> got;
            ix->walk([&](const NtxEntry& e) { got.emplace_back(e.key, e.recno); });
            std::vector<std::pair<std::string, std::uint32_t>> want;
            for (const auto& e : entries) {
                std::string k = e.key;
                k.resize(9, ' ');
                want.emplace_back(k, e.recno);
            }
            std::sort(want.begin(), want.end());
            if (unique) {
                std::vector<std::pair<std::string, std::uint32_t>> u;
                for (const auto& w : want)
                    if (u.empty() || u.back().first != w.first) u.push_back(w);
                want = u;
            }
            if (descending) std::reverse(want.begin(), want.end());
            EXPECT_EQ(got, want);
            fs::remove(dir.file("ONE.NTX"));
            fs::remove(dir.file("RUNS.NTX"));
        }
}

TEST(NtxBuilder, FailuresLeaveNoRunsAndTheOldIndexWhole) {
    testsupport::TempDir dir;
    NtxHeader h;
    h.key_length = 9;
    h.key_expr = "KODE";
    auto entries = shuffled_entries(2000);
    NtxIndex::build(dir.file("X.NTX"), h, {{"OLD", 1}});
    const std::string before = slurp(dir.file("X.NTX"));

    // A key too long for the index, after runs were written.
    try {
        NtxBuilder b(dir.file("X.NTX"), h, 64 * 13);
        for (std::size_t i = 0; i < 1000; ++i) b.add(entries[i].key, entries[i].recno);
        b.add("MUCH TOO LONG", 5000);
        ADD_FAILURE() << "long key accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Usage);
    }
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"X.NTX"});

    // A write of the third run cut short, then the last write of the merged file.
    for (auto [part, nth] : {std::pair<const char*, int>{".run", 3}, {".NTX.tmp", 2}}) {
        SCOPED_TRACE(part);
        int writes = 0;
        set_write_fault_hook([&, part = part, nth = nth](const std::string& path, std::size_t n) -> std::size_t {
            return path.find(part) != std::string::npos && ++writes == nth ? n / 2 : n;
        });
        try {
            NtxBuilder b(dir.file("X.NTX"), h, 64 * 13);
            for (const auto& e : entries) b.add(e.key, e.recno);
            b.finish();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Io);
        }
        set_write_fault_hook({});
        EXPECT_EQ(writes, nth);
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"X.NTX"});
        EXPECT_TRUE(slurp(dir.file("X.NTX")) == before);
    }
}

// The sorted runs of a big build are held while they exist: another workstation's
// start-up clean-up leaves a live build's files alone and removes a killed one's.
TEST(NtxBuilder, RunsOfALiveBuildAreLeftAloneAndThoseOfAKilledOneRemoved) {
    // I3: a writer is known alive by its locks.
    testsupport::TempDir dir;
    NtxHeader h;
    h.key_length = 8;
    h.key_expr = "NOTA";
    auto count_files = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) n += e.path().filename() != "K.NTX" && e.path().filename() != ".piutang-journal.state";  // the state file is kept for good
        return n;
    };
    for (bool kill : {false, true}) {
        testsupport::Channel spilled, go;
        const pid_t child = testsupport::spawn([&] {
            NtxBuilder b(dir.file("K.NTX"), h, 4096);
            for (std::uint32_t r = 1; r <= 3000; ++r) b.add(std::to_string(10000000 + (r * 7919) % 3000), r);
            spilled.send();
            go.recv();
            b.finish();
            return 0;
        });
        spilled.recv();
        EXPECT_GT(count_files(), 1);
        if (kill) {
            ::kill(child, SIGKILL);
            testsupport::wait_exit(child);
            EXPECT_EQ(remove_stale_temporaries(dir.path()), count_files());
            EXPECT_EQ(count_files(), 0);
        } else {
            EXPECT_EQ(remove_stale_temporaries(dir.path()), 0);
            go.send();
            EXPECT_EQ(testsupport::wait_exit(child), 0);
            EXPECT_EQ(count_files(), 0);
            std::uint32_t n = 0;
            NtxIndex::open(dir.file("K.NTX"))->walk([&](const NtxEntry&) { ++n; });
            EXPECT_EQ(n, 3000u);
        }
    }
}
