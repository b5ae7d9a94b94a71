#pragma once
// Failed and killed writes at every step of a save: a data directory is copied, the
// save runs with the Nth write failing (ENOSPC) or the process killed at it, and the
// tables and indexes are then compared, row by row and key by key, with the states
// before and after a clean save.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "storage/dbf.h"
#include "storage/file.h"
#include "storage/integrity.h"
#include "storage/ntx.h"
#include "storage/journal.h"
#include "storage/workarea.h"
#include "support/process.h"

namespace testsupport {

// A table and the index files kept with it (file names inside the data directory).
struct TableFiles {
    std::string dbf;
    std::vector<std::string> ntx;
};

// Every row (delete flag and bytes) and every index entry of the tables, as text.
inline std::string snapshot(const std::string& dir, const std::vector<TableFiles>& tables) {
    std::string out;
    for (const auto& t : tables) {
        auto tab = storage::Table::open(dir + "/" + t.dbf, false);
        const std::uint32_t n = tab->refresh_count();
        out += t.dbf + " " + std::to_string(n) + "\n";
        for (std::uint32_t r = 1; r <= n; ++r) {
            tab->read(r);
            out += std::string(tab->deleted() ? "*" : " ");
            for (int f = 0; f < tab->field_count(); ++f) out += tab->str(f) + "|";
            out += "\n";
        }
        for (const auto& x : t.ntx) {
            auto ix = storage::NtxIndex::open(dir + "/" + x);
            out += x + "\n";
            ix->walk([&](const storage::NtxEntry& e) { out += e.key + "#" + std::to_string(e.recno) + "\n"; });
        }
    }
    return out;
}

inline std::vector<std::string> integrity(const std::string& dir, const std::vector<TableFiles>& tables) {
    std::vector<std::string> problems;
    for (const auto& t : tables) {
        std::vector<std::string> ix;
        for (const auto& x : t.ntx) ix.push_back(dir + "/" + x);
        for (auto& p : storage::integrity_check(dir + "/" + t.dbf, ix)) problems.push_back(t.dbf + ": " + p);
    }
    return problems;
}

inline void copy_dir(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(to) / e.path().filename());
}

// Writes made by fn (everything through the file interface, journal included).
inline int count_writes(const std::function<void()>& fn) {
    int n = 0;
    storage::set_write_fault_hook([&n](const std::string&, std::size_t k) {
        ++n;
        return k;
    });
    try {
        fn();
    } catch (...) {
        storage::set_write_fault_hook({});
        throw;
    }
    storage::set_write_fault_hook({});
    return n;
}

// Journals in a directory that still count (a valid header: live or hot). A process
// keeps its last journal, invalidated, for its next save.
inline int journal_files(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().filename().string().rfind(".piutang-journal-", 0) != 0) continue;
        std::FILE* f = std::fopen(e.path().c_str(), "rb");
        if (!f) continue;
        char magic[8] = {};
        const bool valid = std::fread(magic, 1, 8, f) == 8 && std::string(magic, 8) == "PTJRNL01";
        std::fclose(f);
        if (valid) ++n;
    }
    return n;
}

// T.DBF (K C5, V N8) with records K1..K5 (V 1..5) and its index T1.NTX on K.
inline const std::vector<TableFiles> kKeyedTable = {{"T.DBF", {"T1.NTX"}}};
inline void make_keyed_table(const std::string& dir) {
    storage::Table::create(dir + "/T", {{"K", 'C', 5, 0}, {"V", 'N', 8, 0}});
    storage::Workspace ws;
    storage::WorkArea& t = ws.use(dir + "/T");
    for (int i = 1; i <= 5; ++i) {
        t.append_blank();
        t.put("K", "K" + std::to_string(i));
        t.put("V", i);
    }
    t.create_index(dir + "/T1", "K");
}

// Appends records with keys `keys` (V 7) to the table `name` of dir (kept in its index
// when `index` is not empty), and with `change_3` changes record 3's V to 999; one
// transaction.
inline void save_keyed_rows(const std::string& dir, const std::string& name, const std::string& index,
                            const std::vector<std::string>& keys, bool change_3) {
    storage::Workspace ws;
    storage::WorkArea& t = ws.use(dir + "/" + name);
    if (!index.empty()) t.set_index(dir + "/" + index);
    storage::Transaction tx;
    if (change_3) {
        t.go_to(3);
        t.lock_record();
        t.put("V", 999);
        t.unlock_record();
    }
    for (const auto& k : keys) {
        t.append_blank();
        t.put("K", k);
        t.put("V", 7);
        t.unlock_record();
    }
    ws.flush_all();
    tx.commit();
}

// T's records as "K=V" (K trimmed), in record order.
inline std::vector<std::string> keyed_rows(const std::string& dir) {
    std::vector<std::string> v;
    auto t = storage::Table::open(dir + "/T", false);
    const std::uint32_t n = t->refresh_count();
    for (std::uint32_t r = 1; r <= n; ++r) {
        t->read(r);
        std::string k = t->str(0);
        while (!k.empty() && k.back() == ' ') k.pop_back();
        v.push_back(k + "=" + std::to_string(t->num(1).int_part()));
    }
    return v;
}

// A write hook that stops the process at its first write to a table or index (its
// journals are whole and synced by then): tells `paused`, then waits for `go`.
inline storage::WriteFaultHook pause_at_first_data_write(Channel& paused, Channel& go) {
    return [&paused, &go, done = false](const std::string& path, std::size_t b) mutable -> std::size_t {
        if (!done && (path.find(".DBF") != std::string::npos || path.find(".NTX") != std::string::npos)) {
            done = true;
            paused.send();
            go.recv();
        }
        return b;
    };
}

// Runs the save in a copy of `before_dir` for every N from 1 to its last write, once
// with the Nth write failing in this process (save must report the failure) and once
// in a child killed at the Nth write. After each, from this process: the state equals
// `before` (or `after`, for a kill past the commit), and the files are sound.
// `save(dir)` returns normally when the save went through; `failed(dir)` tells whether
// the save in this process reported its failure (for application saves that return
// false instead of throwing).
struct FaultRun {
    std::string before_dir;  // the data before the save
    std::string work_dir;    // scratch directory (emptied for each run)
    std::vector<TableFiles> tables;
    std::function<bool(const std::string& dir)> save;  // true: saved
    // Called before every run in the working directory's process (e.g. reopen tables).
    std::function<void()> reset;
    // Called after every failed or killed run, once the state was compared (further checks).
    std::function<void(const std::string& dir, const std::string& what, bool killed)> check;

    void run(const char* what) {
        copy_dir(before_dir, work_dir);
        const std::string before = snapshot(work_dir, tables);
        if (reset) reset();
        bool ok = false;
        const int writes = count_writes([&] { ok = save(work_dir); });
        ASSERT_TRUE(ok) << what << ": the clean save failed";
        const std::string after = snapshot(work_dir, tables);
        ASSERT_NE(before, after) << what;
        ASSERT_GT(writes, 0);
        for (int n = 1; n <= writes; ++n) {
            // Failed write.
            copy_dir(before_dir, work_dir);
            if (reset) reset();
            int seen = 0;
            storage::set_write_fault_hook([&seen, n](const std::string&, std::size_t k) -> std::size_t {
                return ++seen == n ? k / 2 : k;
            });
            bool saved = true;
            try {
                saved = save(work_dir);
            } catch (const std::exception&) {
                saved = false;
            }
            storage::set_write_fault_hook({});
            EXPECT_FALSE(saved) << what << ": write " << n << " failed, yet the save reported success";
            EXPECT_EQ(snapshot(work_dir, tables), before) << what << ": write " << n << " failed";
            EXPECT_EQ(integrity(work_dir, tables), std::vector<std::string>{}) << what << ": write " << n;
            EXPECT_EQ(journal_files(work_dir), 0) << what << ": write " << n;
            if (check) check(work_dir, std::string(what) + ": write " + std::to_string(n) + " failed", false);

            // Killed at the write.
            copy_dir(before_dir, work_dir);
            if (reset) reset();
            pid_t child = spawn([&] {
                int k = 0;
                storage::set_write_fault_hook([&k, n](const std::string&, std::size_t b) -> std::size_t {
                    if (++k == n) ::raise(SIGKILL);
                    return b;
                });
                save(work_dir);
                return 0;
            });
            EXPECT_EQ(wait_exit(child), -SIGKILL) << what << ": kill at write " << n;
            const std::string got = snapshot(work_dir, tables);
            EXPECT_TRUE(got == before || got == after) << what << ": killed at write " << n << "\n" << got;
            EXPECT_EQ(integrity(work_dir, tables), std::vector<std::string>{}) << what << ": killed at write " << n;
            EXPECT_EQ(journal_files(work_dir), 0) << what << ": killed at write " << n;
            if (check) check(work_dir, std::string(what) + ": killed at write " + std::to_string(n), true);
            if (::testing::Test::HasFailure()) return;
        }
    }
};

}  // namespace testsupport
