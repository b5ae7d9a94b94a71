// Transactions over several tables and indexes: every write of a save failed or
// killed, hot journals left by dead processes, live ones left alone, and the index
// cache's update counter.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <set>

#include "storage/error.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "storage/replace.h"
#include "storage/workarea.h"
#include "support/faults.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::Channel;
using testsupport::spawn;
using testsupport::TableFiles;
using testsupport::TempDir;
using testsupport::wait_exit;

namespace {

Date ymd(int y, int m, int d) { return *Date::from_ymd(y, m, d); }

std::string num(int n, int w) {
    std::string s = std::to_string(n);
    return std::string(static_cast<std::size_t>(std::max(0, w - static_cast<int>(s.size()))), '0') + s;
}

// A receipt's files: its counter, header, lines and the giro register.
const std::vector<TableFiles> kReceiptFiles = {
    {"COUNTER.DBF", {}},
    {"TT_HDR.DBF", {"TT_HDR1.NTX", "TT_HDR2.NTX"}},
    {"TT_DTL.DBF", {"TT_DTL1.NTX", "TT_DTL2.NTX"}},
    {"GIRO.DBF", {"GIRO1.NTX"}},
};

void make_receipt_tables(const std::string& dir) {
    Table::create(dir + "/COUNTER", {{"KEY", 'C', 10, 0}, {"LAST", 'N', 8, 0}});
    Table::create(dir + "/TT_HDR", {{"KDCB", 'C', 2, 0}, {"TT", 'C', 8, 0}, {"TANGGAL", 'D', 8, 0}});
    Table::create(dir + "/TT_DTL", {{"KDCB", 'C', 2, 0},
                                    {"TT", 'C', 8, 0},
                                    {"NOTA", 'C', 12, 0},
                                    {"KREDIT", 'N', 14, 2},
                                    {"GIRO", 'D', 8, 0}});
    Table::create(dir + "/GIRO", {{"NOMOR", 'C', 10, 0}, {"JUMLAH", 'N', 14, 2}});
    Workspace ws;
    WorkArea& c = ws.use(dir + "/COUNTER");
    c.append_blank();
    c.put("KEY", "TT01");
    c.put("LAST", 40);
    WorkArea& h = ws.use(dir + "/TT_HDR");
    h.create_index(dir + "/TT_HDR1", "KDCB+TT");
    h.create_index(dir + "/TT_HDR2", "DTOS(TANGGAL)+TT");
    h.set_order(1);
    WorkArea& d = ws.use(dir + "/TT_DTL");
    d.create_index(dir + "/TT_DTL1", "KDCB+TT+NOTA");
    d.create_index(dir + "/TT_DTL2", "NOTA");
    d.set_order(1);
    WorkArea& g = ws.use(dir + "/GIRO");
    g.create_index(dir + "/GIRO1", "NOMOR");
    for (int i = 1; i <= 40; ++i) {
        h.append_blank();
        h.put("KDCB", "01");
        h.put("TT", num(i, 8));
        h.put("TANGGAL", ymd(2024, 1 + i % 12, 1 + i % 27));
        for (int l = 0; l < 3; ++l) {
            d.append_blank();
            d.put("KDCB", "01");
            d.put("TT", num(i, 8));
            d.put("NOTA", "N" + num(i * 7 + l * 131, 6));
            d.put("KREDIT", 1000 * i + l);
        }
        g.append_blank();
        g.put("NOMOR", "G" + num(i * 13, 5));
        g.put("JUMLAH", 500 * i);
    }
    ws.close_all();
}

// Receipt 41: counter raised, three lines (one paid by giro), the giro registered,
// the header written; one transaction.
bool save_receipt(const std::string& dir) {
    Workspace ws;
    Transaction tx;
    WorkArea& c = ws.use(dir + "/COUNTER");
    c.go_to(1);
    c.lock_record();
    c.put("LAST", c.num("LAST").int_part() + 1);
    c.unlock_record();
    WorkArea& d = ws.use(dir + "/TT_DTL");
    d.set_index(dir + "/TT_DTL1.NTX");
    d.set_index(dir + "/TT_DTL2.NTX");
    for (int l = 0; l < 3; ++l) {
        d.append_blank();
        d.put("KDCB", "01");
        d.put("TT", num(41, 8));
        d.put("NOTA", "N" + num(900 + l, 6));
        d.put("KREDIT", 7000 + l);
        if (l == 2) d.put("GIRO", ymd(2024, 5, 1));
        d.unlock_record();
    }
    WorkArea& g = ws.use(dir + "/GIRO");
    g.set_index(dir + "/GIRO1.NTX");
    g.append_blank();
    g.put("NOMOR", "G99999");
    g.put("JUMLAH", 7002);
    g.unlock_record();
    WorkArea& h = ws.use(dir + "/TT_HDR");
    h.set_index(dir + "/TT_HDR1.NTX");
    h.set_index(dir + "/TT_HDR2.NTX");
    h.append_blank();
    h.put("KDCB", "01");
    h.put("TT", num(41, 8));
    h.put("TANGGAL", ymd(2024, 5, 1));
    h.unlock_record();
    ws.flush_all();
    tx.commit();
    return true;
}

// An invoice ledger with eight indexes over different keys.
const std::vector<TableFiles> kLedgerFiles = {
    {"PIUTANG.DBF",
     {"PIUTANG1.NTX", "PIUTANG2.NTX", "PIUTANG3.NTX", "PIUTANG4.NTX", "PIUTANG5.NTX", "PIUTANG6.NTX", "PIUTANG7.NTX",
      "PIUTANG8.NTX"}}};
const char* const kLedgerKeys[8] = {"RELASI+NOTA",          "NOTA",           "TT+NOTA",
                                    "DTOS(TANGGAL)+NOTA",   "SALES+RELASI",   "DTOS(TEMPO)+RELASI",
                                    "STR(DEBET,16,2)+NOTA", "RELASI+DTOS(TANGGAL)"};

void make_ledger(const std::string& dir, int rows) {
    Table::create(dir + "/PIUTANG", {{"RELASI", 'C', 9, 0},
                                     {"NOTA", 'C', 20, 0},
                                     {"TT", 'C', 10, 0},
                                     {"SALES", 'C', 4, 0},
                                     {"TANGGAL", 'D', 8, 0},
                                     {"TEMPO", 'D', 8, 0},
                                     {"DEBET", 'N', 16, 2}});
    Workspace ws;
    WorkArea& a = ws.use(dir + "/PIUTANG");
    for (int i = 1; i <= rows; ++i) {
        a.append_blank();
        a.put("RELASI", "C" + num(i % 37, 4));
        a.put("NOTA", "INV" + num(i * 7919 % 100000, 6));
        a.put("TT", "");
        a.put("SALES", "S" + num(i % 5, 2));
        a.put("TANGGAL", ymd(2024, 1 + i % 12, 1 + i % 28));
        a.put("TEMPO", ymd(2024, 1 + (i + 1) % 12, 1 + i % 28));
        a.put("DEBET", 1000 + i * 13);
    }
    for (int k = 0; k < 8; ++k) a.create_index(dir + "/PIUTANG" + std::to_string(k + 1), kLedgerKeys[k]);
    ws.close_all();
}

WorkArea& open_ledger(Workspace& ws, const std::string& dir, bool exclusive = false) {
    WorkArea& a = ws.use(dir + "/PIUTANG", "", exclusive);
    for (int k = 1; k <= 8; ++k) a.set_index(dir + "/PIUTANG" + std::to_string(k) + ".NTX");
    return a;
}

// A new invoice, and a payment row of an older one taking the receipt number.
bool save_invoice(const std::string& dir) {
    Workspace ws;
    Transaction tx;
    WorkArea& a = open_ledger(ws, dir);
    a.append_blank();
    a.put("RELASI", "C0007");
    a.put("NOTA", "INV777777");
    a.put("SALES", "S03");
    a.put("TANGGAL", ymd(2024, 6, 3));
    a.put("TEMPO", ymd(2024, 7, 3));
    a.put("DEBET", 123456);
    a.unlock_record();
    a.go_to(17);
    a.lock_record();
    a.put("TT", "TT0000041");
    a.unlock_record();
    ws.flush_all();
    tx.commit();
    return true;
}

// Index pages packed full by the build: any insert splits a page.
const std::vector<TableFiles> kSplitFiles = {{"WIDE.DBF", {"WIDE1.NTX"}}};

void make_wide(const std::string& dir) {
    Table::create(dir + "/WIDE", {{"K", 'C', 120, 0}});
    Workspace ws;
    WorkArea& a = ws.use(dir + "/WIDE");
    for (int i = 0; i < 60; ++i) {
        a.append_blank();
        a.put("K", "K" + num(i * 2, 5));
    }
    a.create_index(dir + "/WIDE1", "K");
    ws.close_all();
}

bool save_split(const std::string& dir) {
    Workspace ws;
    Transaction tx;
    WorkArea& a = ws.use(dir + "/WIDE");
    a.set_index(dir + "/WIDE1.NTX");
    a.append_blank();
    a.put("K", "K" + num(31, 5));
    a.unlock_record();
    ws.flush_all();
    tx.commit();
    return true;
}

}  // namespace

TEST(Journal, EverySaveIsWholeOrAbsentWhateverWriteFailsOrKills) {
    // I4: whole or absent, whatever write fails or kills.
    struct Case {
        const char* name;
        void (*make)(const std::string&);
        bool (*save)(const std::string&);
        const std::vector<TableFiles>* files;
        bool durable;  // the writes are the same either way; the syncs differ
    };
    const Case cases[] = {
        {"receipt of three lines with a giro", make_receipt_tables, save_receipt, &kReceiptFiles, true},
        {"invoice with eight indexes", [](const std::string& d) { make_ledger(d, 400); }, save_invoice, &kLedgerFiles,
         false},
        {"page split", make_wide, save_split, &kSplitFiles, true},
    };
    for (const auto& c : cases) {
        {
            TempDir before, work;
            c.make(before.path());
            set_durable(c.durable);
            testsupport::FaultRun run{before.path(), work.path(), *c.files, c.save, {}, {}};
            run.run(c.name);
            set_durable(true);
            if (HasFailure()) return;
            // The split case really splits: the index grew by a page.
            if (c.files == &kSplitFiles) {
                testsupport::copy_dir(before.path(), work.path());
                const auto size0 = std::filesystem::file_size(work.file("WIDE1.NTX"));
                c.save(work.path());
                EXPECT_GT(std::filesystem::file_size(work.file("WIDE1.NTX")), size0);
            }
        }
    }
}

// A whole table rewritten with its eight indexes (a pack, an exclusive append from
// another table, a zap): killed or failed at any write, the old table and indexes or
// the new ones, never a new table under old indexes; no file of the work left behind
// once the next start-up has cleaned the directory.
TEST(Journal, APackAppendOrZapWithItsIndexesIsOldOrNewWhateverWriteFailsOrKills) {
    // I12: a whole-file replacement is old or new.
    TempDir src_dir;
    Table::create(src_dir.file("SRC"), {{"NOTA", 'C', 20, 0}, {"RELASI", 'C', 9, 0}, {"DEBET", 'N', 16, 2}});
    {
        Workspace ws;
        WorkArea& s = ws.use(src_dir.file("SRC"));
        for (int i = 0; i < 5; ++i) {
            s.append_blank();
            s.put("NOTA", "NEW" + num(i, 3));
            s.put("RELASI", "C9999");
            s.put("DEBET", 5 + i);
        }
    }
    struct Case {
        const char* name;
        std::function<void(WorkArea&)> run;
    };
    const std::string src = src_dir.file("SRC.DBF");
    const Case cases[] = {
        {"pack", [](WorkArea& a) { a.pack(); }},
        {"append from", [&src](WorkArea& a) { EXPECT_EQ(a.append_from(src), 5u); }},
        {"zap", [](WorkArea& a) { a.zap(); }},
    };
    for (const auto& c : cases) {
        TempDir before, work;
        make_ledger(before.path(), 60);
        {
            Workspace ws;
            WorkArea& a = ws.use(before.file("PIUTANG"), "", true);
            for (std::uint32_t r = 1; r <= 60; r += 3) {
                a.go_to(r);
                a.delete_record();
            }
        }
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(before.path())) {
            // This process keeps its journal there for its next transaction: not part of the table.
            const std::string n = e.path().filename().string();
            if (!n.ends_with(".jrn")) names.insert(n);
        }
        auto save = [&c](const std::string& dir) {
            Workspace ws;
            WorkArea& a = open_ledger(ws, dir, true);
            c.run(a);
            // The area goes on with the new table and indexes.
            auto count = [&a](int order) {
                a.set_order(order);
                int n = 0;
                for (a.go_top(); !a.eof(); a.skip()) ++n;
                return n;
            };
            EXPECT_EQ(count(2), count(0)) << c.name;
            return true;
        };
        testsupport::FaultRun run{before.path(), work.path(), kLedgerFiles, save, {}, {}};
        run.check = [&names](const std::string& dir, const std::string& what, bool killed) {
            if (killed) remove_stale_temporaries(dir);
            std::set<std::string> now;
            for (const auto& e : std::filesystem::directory_iterator(dir)) now.insert(e.path().filename().string());
            EXPECT_EQ(now, names) << what;
        };
        run.run(c.name);
        if (HasFailure()) return;
    }
}

TEST(Journal, ARollbackMovesTheIndexCounterPastEveryValueWritten) {
    // Another handle that cached pages during the transaction must re-read them.
    TempDir dir;
    make_wide(dir.path());
    Workspace ws;
    WorkArea& a = ws.use(dir.file("WIDE"));
    a.set_index(dir.file("WIDE1.NTX"));
    auto reader = NtxIndex::open(dir.file("WIDE1.NTX"));
    std::vector<std::string> before;
    reader->walk([&](const NtxEntry& e) { before.push_back(e.key); });
    {
        Transaction tx;
        for (int i = 0; i < 3; ++i) {
            a.append_blank();
            a.put("K", "K" + num(101 + 2 * i, 5));
            a.unlock_record();
        }
        ws.flush_all();
        // tx goes out of scope: rolled back
    }
    ASSERT_TRUE(reader->first());
    std::vector<std::string> seen;
    do seen.push_back(reader->current().key);
    while (reader->next());
    EXPECT_EQ(seen, before);
    EXPECT_EQ(integrity_check(dir.file("WIDE.DBF"), {dir.file("WIDE1.NTX")}), std::vector<std::string>{});
    EXPECT_EQ(Table::open(dir.file("WIDE"), false)->refresh_count(), 60u);
}

TEST(Journal, AHotJournalIsRolledBackByAnotherProcessWhileAThirdHoldsTheTableOpen) {
    // I7: after a rollback nobody trusts a cache.
    TempDir before, dir;
    make_receipt_tables(before.path());
    testsupport::copy_dir(before.path(), dir.path());
    const std::string want = testsupport::snapshot(dir.path(), kReceiptFiles);
    // A third process holds the lines table in shared use all along.
    Channel ready, go;
    pid_t holder = spawn([&] {
        std::unique_ptr<Table> t(Table::open(dir.file("TT_DTL.DBF"), false));
        ready.send();
        go.recv();
        return 0;
    });
    ready.recv();
    // Killed half way: at its last data write (lines and pages changed, nothing committed).
    const int writes = [&] {
        TempDir scratch;
        testsupport::copy_dir(before.path(), scratch.path());
        return testsupport::count_writes([&] { save_receipt(scratch.path()); });
    }();
    pid_t writer = spawn([&] {
        int k = 0;
        set_write_fault_hook([&k, writes](const std::string&, std::size_t b) -> std::size_t {
            if (++k == writes - 1) ::raise(SIGKILL);
            return b;
        });
        save_receipt(dir.path());
        return 0;
    });
    ASSERT_EQ(wait_exit(writer), -SIGKILL);
    ASSERT_EQ(testsupport::journal_files(dir.path()), 1);
    // Two processes find the journal at once: exactly one rolls it back.
    Channel r1, r2;
    auto recoverer = [&](Channel& out) {
        return spawn([&] {
            int n = recover_journals(dir.path());
            out.send(static_cast<char>('0' + n));
            return 0;
        });
    };
    pid_t a = recoverer(r1), b = recoverer(r2);
    const int total = (r1.recv() - '0') + (r2.recv() - '0');
    EXPECT_EQ(wait_exit(a), 0);
    EXPECT_EQ(wait_exit(b), 0);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(testsupport::journal_files(dir.path()), 0);
    EXPECT_EQ(testsupport::snapshot(dir.path(), kReceiptFiles), want);
    EXPECT_EQ(testsupport::integrity(dir.path(), kReceiptFiles), std::vector<std::string>{});
    go.send();
    EXPECT_EQ(wait_exit(holder), 0);
}

TEST(Journal, AJournalWhoseWriterLivesIsLeftAlone) {
    TempDir dir;
    make_wide(dir.path());
    Channel changed, finish;
    pid_t writer = spawn([&] {
        set_write_fault_hook(testsupport::pause_at_first_data_write(changed, finish));
        Workspace ws;
        Transaction tx;
        WorkArea& a = ws.use(dir.file("WIDE"));
        a.set_index(dir.file("WIDE1.NTX"));
        a.append_blank();
        a.put("K", "LIVE");
        a.unlock_record();
        ws.flush_all();
        tx.commit();
        return 0;
    });
    changed.recv();
    EXPECT_EQ(recover_journals(dir.path()), 0);
    EXPECT_EQ(testsupport::journal_files(dir.path()), 1);
    // A reader opens meanwhile without touching it.
    EXPECT_NO_THROW(Table::open(dir.file("WIDE"), false));
    finish.send();
    EXPECT_EQ(wait_exit(writer), 0);
    EXPECT_EQ(testsupport::journal_files(dir.path()), 0);
    auto t = Table::open(dir.file("WIDE"), false);
    EXPECT_EQ(t->refresh_count(), 61u);
    EXPECT_EQ(integrity_check(dir.file("WIDE.DBF"), {dir.file("WIDE1.NTX")}), std::vector<std::string>{});
}

TEST(Journal, LocksTakenInATransactionLastToItsEndAndNoLonger) {
    TempDir dir;
    make_wide(dir.path());
    auto other_can = [&](bool append) {
        pid_t c = spawn([&] {
            auto t = Table::open(dir.file("WIDE"), false);
            if (append) return t->file().try_lock(kHeaderLockOffset, 1, true) ? 0 : 1;
            return t->try_lock_record(5) ? 0 : 1;
        });
        return wait_exit(c) == 0;
    };
    Workspace ws;
    WorkArea& a = ws.use(dir.file("WIDE"));
    a.set_index(dir.file("WIDE1.NTX"));
    {
        Transaction tx;
        a.go_to(5);
        a.lock_record();
        a.put("K", "CHANGED");
        a.unlock_record();
        a.append_blank();
        a.put("K", "NEW");
        a.unlock_record();
        // Another workstation waits: a rollback may still take these rows back.
        EXPECT_FALSE(other_can(false));
        EXPECT_FALSE(other_can(true));
        ws.flush_all();
        tx.commit();
    }
    EXPECT_TRUE(other_can(false));
    EXPECT_TRUE(other_can(true));
    EXPECT_TRUE(a.table().locked_records().empty());
}

TEST(Journal, ATornJournalEndsAtItsLastWholeEntry) {
    // I1: entries past the last valid checksum were never applied.
    // The save fails at a journal write that lands half its bytes, and the process is
    // killed while rolling back: the next open finishes the rollback from the entries
    // before the torn one.
    TempDir before, dir;
    make_ledger(before.path(), 200);
    const std::string want = [&] {
        testsupport::copy_dir(before.path(), dir.path());
        return testsupport::snapshot(dir.path(), kLedgerFiles);
    }();
    // The journal's entries go out in one write: torn a quarter, half and three quarters in.
    for (int torn_at : {1, 2, 3}) {
        testsupport::copy_dir(before.path(), dir.path());
        pid_t child = spawn([&] {
            bool torn = false;
            set_write_fault_hook([&](const std::string& path, std::size_t b) -> std::size_t {
                if (torn) ::raise(SIGKILL);  // the rollback's first write
                if (path.find(".piutang-journal-") != std::string::npos) {
                    torn = true;
                    return b * static_cast<std::size_t>(torn_at) / 4;
                }
                return b;
            });
            try {
                save_invoice(dir.path());
            } catch (...) {
            }
            return 3;  // the rollback wrote nothing
        });
        const int rc = wait_exit(child);
        EXPECT_TRUE(rc == -SIGKILL || rc == 3) << torn_at;
        EXPECT_EQ(testsupport::snapshot(dir.path(), kLedgerFiles), want) << torn_at;
        EXPECT_EQ(testsupport::integrity(dir.path(), kLedgerFiles), std::vector<std::string>{}) << torn_at;
        EXPECT_EQ(testsupport::journal_files(dir.path()), 0) << torn_at;
    }
}

TEST(NtxCounter, SixtyFiveThousandFiveHundredThirtySixChangesDoNotLookLikeNone) {
    TempDir dir;
    NtxHeader h;
    h.key_length = 10;
    h.key_expr = "K";
    NtxIndex::build(dir.file("WRAP.NTX"), h, {{"A000000001", 1}, {"A000000003", 3}});
    auto idle = NtxIndex::open(dir.file("WRAP.NTX"));
    auto busy = NtxIndex::open(dir.file("WRAP.NTX"));
    ASSERT_TRUE(idle->first());  // its pages are cached now
    const auto root = busy->header().root;
    // Exactly 65,536 changes that keep the root and the free list: ten new entries,
    // then inserts and erases of one more.
    int changes = 0;
    for (int i = 0; i < 10; ++i, ++changes) busy->insert("B00000000" + std::to_string(i), 100 + i);
    while (changes < 65536) {
        busy->insert("C000000000", 999);
        busy->erase("C000000000", 999);
        changes += 2;
    }
    ASSERT_EQ(changes, 65536);
    busy->first();
    EXPECT_EQ(busy->header().root, root);
    idle->insert("A000000002", 2);
    std::vector<std::uint32_t> recs;
    auto check = NtxIndex::open(dir.file("WRAP.NTX"));
    check->walk([&](const NtxEntry& e) { recs.push_back(e.recno); });
    EXPECT_EQ(recs.size(), 13u);
    EXPECT_EQ(check->check(), std::vector<std::string>{});
}

TEST(Replacement, KilledAtAnyStepTheNextOpenFinishesItOrRefusesWhatItCannot) {
    // I12: an unfinished replacement is rolled forward or refused.
    // A table and its index built aside replace the live pair, an old file goes.
    TempDir dir;
    make_wide(dir.path());
    TempDir aside;
    make_wide(aside.path());
    {
        Workspace ws;
        WorkArea& a = ws.use(aside.file("WIDE"), "W", true);
        a.set_index(aside.file("WIDE1.NTX"));
        a.go_top();
        a.append_blank();
        a.put("K", "NEW");
    }
    testsupport::write_file(dir.file("OLD.NTX"), "x");
    auto stage = [&](const std::string& to) {
        testsupport::copy_dir(aside.path(), to + "/GBARU");
    };
    auto run = [&](const std::string& d) {
        Replacement r(d, "TTPGR");
        r.rename(d + "/GBARU/WIDE.DBF", d + "/WIDE.DBF");
        r.rename(d + "/GBARU/WIDE1.NTX", d + "/WIDE1.NTX");
        r.remove(d + "/OLD.NTX");
        r.run();
    };
    const std::string before = testsupport::snapshot(dir.path(), kSplitFiles);
    TempDir work;
    testsupport::copy_dir(dir.path(), work.path());
    stage(work.path());
    run(work.path());
    const std::string after = testsupport::snapshot(work.path(), kSplitFiles);
    ASSERT_NE(before, after);
    for (int k = 1; k <= 3; ++k) {
        testsupport::copy_dir(dir.path(), work.path());
        stage(work.path());
        pid_t child = spawn([&] {
            int seen = 0;
            set_rename_hook([&](const std::string&, const std::string&) {
                if (++seen == k) ::raise(SIGKILL);
            });
            run(work.path());
            return 0;
        });
        ASSERT_EQ(wait_exit(child), -SIGKILL);
        EXPECT_EQ(testsupport::snapshot(work.path(), kSplitFiles), after) << k;  // the open finished it
        EXPECT_FALSE(std::filesystem::exists(work.file("OLD.NTX"))) << k;
        EXPECT_EQ(integrity_check(work.file("WIDE.DBF"), {work.file("WIDE1.NTX")}), std::vector<std::string>{}) << k;
        for (const auto& e : std::filesystem::directory_iterator(work.path()))
            EXPECT_NE(e.path().filename().string().rfind(kIntentPrefix, 0), 0u) << k;
    }
    // Killed before the index's rename, and the index built aside is lost meanwhile:
    // the old index must not pass for the new one. The table is refused, naming the
    // maintenance, until that is run again.
    testsupport::copy_dir(dir.path(), work.path());
    stage(work.path());
    pid_t child = spawn([&] {
        int seen = 0;
        set_rename_hook([&](const std::string&, const std::string&) {
            if (++seen == 2) ::raise(SIGKILL);
        });
        run(work.path());
        return 0;
    });
    ASSERT_EQ(wait_exit(child), -SIGKILL);
    std::filesystem::remove(work.path() + "/GBARU/WIDE1.NTX");
    try {
        NtxIndex::open(work.file("WIDE1.NTX"));
        ADD_FAILURE() << "the stale index was opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
        EXPECT_NE(std::string(e.what()).find("jalankan lagi TTPGR"), std::string::npos) << e.what();
    }
}

TEST(Journal, ThreeProcessesSavingAtOnceEachTakeTheirOwnNumber) {
    TempDir dir;
    make_receipt_tables(dir.path());
    constexpr int kProcs = 3, kEach = 15;
    Channel go;
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p)
        kids.push_back(spawn([&, p] {
            go.recv();
            for (int i = 0; i < kEach; ++i) {
                Workspace ws;
                Transaction tx;
                WorkArea& c = ws.use(dir.file("COUNTER"));
                c.go_to(1);
                c.lock_record();
                c.table().read(1);
                const std::int64_t n = c.num("LAST").int_part() + 1;
                c.put("LAST", n);
                c.unlock_record();  // kept to the end of the transaction
                WorkArea& d = ws.use(dir.file("TT_DTL"));
                d.set_index(dir.file("TT_DTL1.NTX"));
                d.set_index(dir.file("TT_DTL2.NTX"));
                for (int l = 0; l < 3; ++l) {
                    d.append_blank();
                    d.put("KDCB", "01");
                    d.put("TT", num(static_cast<int>(n), 8));
                    d.put("NOTA", "P" + std::to_string(p) + num(i * 3 + l, 5));
                    d.unlock_record();
                }
                WorkArea& h = ws.use(dir.file("TT_HDR"));
                h.set_index(dir.file("TT_HDR1.NTX"));
                h.set_index(dir.file("TT_HDR2.NTX"));
                h.append_blank();
                h.put("KDCB", "01");
                h.put("TT", num(static_cast<int>(n), 8));
                h.unlock_record();
                ws.flush_all();
                tx.commit();
            }
            return 0;
        }));
    for (int p = 0; p < kProcs; ++p) go.send();
    for (pid_t k : kids) EXPECT_EQ(wait_exit(k), 0);
    Workspace ws;
    WorkArea& c = ws.use(dir.file("COUNTER"));
    c.go_to(1);
    EXPECT_EQ(c.num("LAST").int_part(), 40 + kProcs * kEach);
    // Every number once in the headers, with its three lines.
    WorkArea& h = ws.use(dir.file("TT_HDR"));
    std::set<std::string> numbers;
    for (h.go_top(); !h.eof(); h.skip()) numbers.insert(h.str("TT"));
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(40 + kProcs * kEach));
    EXPECT_EQ(h.reccount(), static_cast<std::uint32_t>(40 + kProcs * kEach));
    WorkArea& d = ws.use(dir.file("TT_DTL"));
    EXPECT_EQ(d.reccount(), static_cast<std::uint32_t>(3 * (40 + kProcs * kEach)));
    ws.close_all();
    EXPECT_EQ(testsupport::integrity(dir.path(), kReceiptFiles), std::vector<std::string>{});
    EXPECT_EQ(testsupport::journal_files(dir.path()), 0);
}

TEST(Journal, TwoOpensOfOneTableInOneProcessShareTheTransactionsLocks) {
    // Two work areas on one table (two aliases) inside one save: the second neither
    // waits for the first's locks nor trusts pages the first has changed.
    TempDir dir;
    make_wide(dir.path());
    pid_t child = spawn([&] {
        ::alarm(60);  // a wait on our own lock would never end
        Workspace ws;
        WorkArea& a = ws.use(dir.file("WIDE"), "A");
        a.set_index(dir.file("WIDE1.NTX"));
        WorkArea& b = ws.use(dir.file("WIDE"), "B");
        b.set_index(dir.file("WIDE1.NTX"));
        Transaction tx;
        for (int i = 0; i < 20; ++i) {
            WorkArea& w = i % 2 ? b : a;
            w.append_blank();
            w.put("K", "T" + num(i, 4));
            w.unlock_record();
            WorkArea& other = i % 2 ? a : b;
            if (!other.seek("T" + num(i, 4))) return 2;  // sees the other's change
            other.lock_record();
            other.put("K", "U" + num(i, 4));
            other.unlock_record();
        }
        ws.flush_all();
        tx.commit();
        return 0;
    });
    EXPECT_EQ(wait_exit(child), 0);
    EXPECT_EQ(Table::open(dir.file("WIDE"), false)->refresh_count(), 80u);
    EXPECT_EQ(integrity_check(dir.file("WIDE.DBF"), {dir.file("WIDE1.NTX")}), std::vector<std::string>{});
}

namespace {

// How many writes a clean receipt save makes, counted in a copy of the data.
int receipt_writes(const std::string& before) {
    TempDir scratch;
    testsupport::copy_dir(before, scratch.path());
    return testsupport::count_writes([&] { save_receipt(scratch.path()); });
}

// A receipt save killed at its last data write: its journal is hot, its data half there.
void kill_receipt_before_its_commit(const std::string& dir, int writes) {
    pid_t writer = spawn([&] {
        int k = 0;
        set_write_fault_hook([&k, writes](const std::string&, std::size_t b) -> std::size_t {
            if (++k == writes - 1) ::raise(SIGKILL);
            return b;
        });
        save_receipt(dir);
        return 0;
    });
    ASSERT_EQ(wait_exit(writer), -SIGKILL);
    ASSERT_EQ(testsupport::journal_files(dir), 1);
}

}  // namespace

TEST(Journal, AWorkstationWithItsTablesOpenBuildsOnlyOnWhatADeadWriterCommitted) {
    // I2: a dead writer's flag makes the others roll back first.
    // B opened the lines table (and its indexes) before the writer died; it then appends a
    // line and changes another. The dead writer's save is rolled back before B's first
    // change, not over it at the next open.
    TempDir before, dir;
    make_receipt_tables(before.path());
    const int writes = receipt_writes(before.path());
    testsupport::copy_dir(before.path(), dir.path());
    Channel opened, go;
    pid_t b = spawn([&] {
        Workspace ws;
        WorkArea& d = ws.use(dir.file("TT_DTL"));
        d.set_index(dir.file("TT_DTL1.NTX"));
        d.set_index(dir.file("TT_DTL2.NTX"));
        d.go_bottom();
        opened.send();
        go.recv();
        d.append_blank();
        d.put("KDCB", "02");
        d.put("TT", num(7, 8));
        d.put("NOTA", "B-NEW");
        d.put("KREDIT", 5);
        d.unlock_record();
        d.go_to(2);
        d.lock_record();
        d.put("KREDIT", Decimal(33300, 2));
        d.unlock_record();
        return 0;
    });
    opened.recv();
    kill_receipt_before_its_commit(dir.path(), writes);
    go.send();
    ASSERT_EQ(wait_exit(b), 0);
    EXPECT_EQ(testsupport::journal_files(dir.path()), 0);
    auto t = Table::open(dir.file("TT_DTL"), false);
    ASSERT_EQ(t->refresh_count(), 121u);  // 120 lines before, B's one; none of the dead save's
    t->read(121);
    EXPECT_EQ(t->str(t->field_at("NOTA")), "B-NEW       ");
    t->read(2);
    EXPECT_EQ(t->num(t->field_at("KREDIT")), Decimal(33300, 2));
    EXPECT_EQ(testsupport::integrity(dir.path(), kReceiptFiles), std::vector<std::string>{});
    EXPECT_EQ(Table::open(dir.file("TT_HDR"), false)->refresh_count(), 40u);
}

TEST(Journal, AJournalRecoveredThroughAnotherPathToItsDirectoryRollsTheSaveBack) {
    // I3: a journal names its files relative to its directory.
    // The save ran through one mount of the directory; the workstation that recovers it
    // reaches the same directory by another path (the first one no longer exists).
    TempDir before, base;
    make_receipt_tables(before.path());
    const int writes = receipt_writes(before.path());
    const std::string real = base.file("data"), first = base.file("mount1"), second = base.file("mount2");
    testsupport::copy_dir(before.path(), real);
    const std::string want = testsupport::snapshot(real, kReceiptFiles);
    std::filesystem::create_directory_symlink(real, first);
    kill_receipt_before_its_commit(first, writes);
    ASSERT_NE(testsupport::read_file(real + "/TT_HDR.DBF"), testsupport::read_file(before.file("TT_HDR.DBF")));
    std::filesystem::remove(first);
    std::filesystem::create_directory_symlink(real, second);
    EXPECT_EQ(testsupport::snapshot(second, kReceiptFiles), want);
    EXPECT_EQ(testsupport::journal_files(real), 0);
    EXPECT_EQ(testsupport::integrity(second, kReceiptFiles), std::vector<std::string>{});
}

TEST(Journal, AJournalWhoseFilesAreMissingIsKeptAndItsTablesRefused) {
    // I8: a journal whose files are missing is kept and its files refused.
    TempDir before, dir;
    make_receipt_tables(before.path());
    const int writes = receipt_writes(before.path());
    testsupport::copy_dir(before.path(), dir.path());
    const std::string want = testsupport::snapshot(dir.path(), kReceiptFiles);
    kill_receipt_before_its_commit(dir.path(), writes);
    std::filesystem::rename(dir.file("GIRO.DBF"), dir.file("GIRO.BAK"));
    for (const char* name : {"TT_HDR.DBF", "TT_DTL1.NTX"}) {
        try {
            if (std::string(name).find(".NTX") != std::string::npos) NtxIndex::open(dir.file(name));
            else Table::open(dir.file(name), false);
            ADD_FAILURE() << name << " opened over a journal that could not be rolled back";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
            const std::string m = e.what();
            EXPECT_NE(m.find(name), std::string::npos) << m;
            EXPECT_NE(m.find(".piutang-journal-"), std::string::npos) << m;
            EXPECT_NE(m.find("GIRO.DBF tidak ditemukan"), std::string::npos) << m;
        }
    }
    EXPECT_EQ(testsupport::journal_files(dir.path()), 1);
    // The file back in place: the rollback goes through.
    std::filesystem::rename(dir.file("GIRO.BAK"), dir.file("GIRO.DBF"));
    EXPECT_EQ(testsupport::snapshot(dir.path(), kReceiptFiles), want);
    EXPECT_EQ(testsupport::journal_files(dir.path()), 0);
    EXPECT_EQ(testsupport::integrity(dir.path(), kReceiptFiles), std::vector<std::string>{});
}

TEST(Journal, AJournalKeptForAMissingFileIsTriedAgainOnlyOnceTheDirectoryChanges) {
    // I8: a kept journal is tried again only once the directory changed.
    // A workstation reading a table the dead save never touched, row by row, while that
    // save's journal has to be kept: the rollback is not tried again at every read.
    TempDir before, dir;
    make_receipt_tables(before.path());
    const int writes = receipt_writes(before.path());
    testsupport::copy_dir(before.path(), dir.path());
    const std::string want = testsupport::snapshot(dir.path(), kReceiptFiles);
    Table::create(dir.file("OTHER"), {{"K", 'C', 6, 0}});
    {
        Batch b;
        Workspace ws;
        WorkArea& o = ws.use(dir.file("OTHER"));
        for (int i = 0; i < 300; ++i) {
            o.append_blank();
            o.put("K", num(i, 6));
        }
    }
    auto other = Table::open(dir.file("OTHER"), false);
    kill_receipt_before_its_commit(dir.path(), writes);
    std::filesystem::rename(dir.file("GIRO.DBF"), dir.file("GIRO.BAK"));
    const std::uint64_t a0 = recovery_attempts();
    for (std::uint32_t r = 1; r <= 300; ++r) ASSERT_TRUE(other->read(r));
    EXPECT_LE(recovery_attempts() - a0, 1u);  // once, not once per row
    EXPECT_EQ(testsupport::journal_files(dir.path()), 1);
    // The tables the journal covers are still refused, without another attempt.
    const std::uint64_t a1 = recovery_attempts();
    EXPECT_THROW(Table::open(dir.file("TT_HDR"), false), Error);
    EXPECT_EQ(recovery_attempts(), a1);
    // The missing file comes back: the next read finishes the rollback.
    std::filesystem::rename(dir.file("GIRO.BAK"), dir.file("GIRO.DBF"));
    ASSERT_TRUE(other->read(7));
    EXPECT_EQ(testsupport::journal_files(dir.path()), 0);
    EXPECT_EQ(testsupport::snapshot(dir.path(), kReceiptFiles), want);
    EXPECT_EQ(testsupport::integrity(dir.path(), kReceiptFiles), std::vector<std::string>{});
}

namespace {

// A new invoice appended with its eight indexes, then another invoice's keys changed,
// with no transaction: each change is one of its own.
// `committed` counts the changes that went through.
bool append_then_replace_outside_a_transaction(const std::string& dir, bool replace, int* committed = nullptr) {
    Workspace ws;
    WorkArea& a = open_ledger(ws, dir);
    a.append_blank();
    a.put("RELASI", "C0031");
    a.put("NOTA", "INV888888");
    a.put("SALES", "S04");
    a.put("TANGGAL", ymd(2024, 8, 1));
    a.put("TEMPO", ymd(2024, 9, 1));
    a.put("DEBET", 4242);
    a.unlock_record();
    if (committed) ++*committed;
    if (!replace) return true;
    a.go_to(17);
    a.lock_record();
    a.put("RELASI", "C0099");
    a.put("NOTA", "INV999999");
    a.put("DEBET", 77);
    a.unlock_record();
    return true;
}

}  // namespace

TEST(Journal, EveryChangeOutsideATransactionIsWholeWhateverWriteFailsOrKills) {
    // I11: a change outside a transaction is one of its own.
    TempDir before, work;
    make_ledger(before.path(), 300);
    set_durable(false);
    testsupport::copy_dir(before.path(), work.path());
    const std::string s0 = testsupport::snapshot(work.path(), kLedgerFiles);
    append_then_replace_outside_a_transaction(work.path(), false);
    const std::string s1 = testsupport::snapshot(work.path(), kLedgerFiles);
    testsupport::copy_dir(before.path(), work.path());
    const int writes = testsupport::count_writes([&] { append_then_replace_outside_a_transaction(work.path(), true); });
    const std::string s2 = testsupport::snapshot(work.path(), kLedgerFiles);
    ASSERT_NE(s0, s1);
    ASSERT_NE(s1, s2);
    int kills = 0, failures = 0;
    for (int n = 1; n <= writes; ++n) {
        // Failed write: the change it was part of is undone and reported.
        testsupport::copy_dir(before.path(), work.path());
        int seen = 0;
        set_write_fault_hook([&seen, n](const std::string&, std::size_t k) -> std::size_t {
            return ++seen == n ? k / 2 : k;
        });
        bool threw = false;
        int committed = 0;
        try {
            append_then_replace_outside_a_transaction(work.path(), true, &committed);
        } catch (const std::exception&) {
            threw = true;
        }
        set_write_fault_hook({});
        EXPECT_TRUE(threw) << "write " << n << " failed unreported";
        // The failed change is dropped, not written later when the area closes: the
        // files hold exactly the changes that went through before it.
        std::string got = testsupport::snapshot(work.path(), kLedgerFiles);
        EXPECT_TRUE(got == (committed == 0 ? s0 : s1)) << "write " << n << " failed after " << committed << " changes";
        EXPECT_EQ(testsupport::integrity(work.path(), kLedgerFiles), std::vector<std::string>{}) << "write " << n;
        ++failures;

        // Killed at the write.
        testsupport::copy_dir(before.path(), work.path());
        pid_t child = spawn([&] {
            int k = 0;
            set_write_fault_hook([&k, n](const std::string&, std::size_t b) -> std::size_t {
                if (++k == n) ::raise(SIGKILL);
                return b;
            });
            append_then_replace_outside_a_transaction(work.path(), true);
            return 0;
        });
        EXPECT_EQ(wait_exit(child), -SIGKILL) << "write " << n;
        got = testsupport::snapshot(work.path(), kLedgerFiles);
        EXPECT_TRUE(got == s0 || got == s1 || got == s2) << "killed at write " << n;
        EXPECT_EQ(testsupport::integrity(work.path(), kLedgerFiles), std::vector<std::string>{})
            << "killed at write " << n;
        EXPECT_EQ(testsupport::journal_files(work.path()), 0) << "killed at write " << n;
        ++kills;
        if (HasFailure()) break;
    }
    set_durable(true);
    EXPECT_EQ(kills, writes);
    EXPECT_EQ(failures, writes);
}

namespace {

// A row appended to T (no index) outside any transaction, its values put, then unlocked.
bool append_outside(const std::string& dir, const std::string& key) {
    Workspace ws;
    WorkArea& t = ws.use(dir + "/T");
    t.append_blank();
    t.put("K", key);
    t.put("V", 42);
    t.unlock_record();
    return true;
}

}  // namespace

TEST(Journal, AnAppendOutsideATransactionIsOneCommitWithItsValues) {
    // I11: an append outside a transaction is one commit with its values.
    // Killed or failed at any write, the table holds no blank row: the new row is there
    // with its values or not at all, and the rows before it stay.
    TempDir before, work;
    Table::create(before.file("T"), {{"K", 'C', 5, 0}, {"V", 'N', 8, 0}});
    for (const char* k : {"A", "B", "C"}) append_outside(before.path(), k);
    testsupport::FaultRun run{before.path(), work.path(), {{"T.DBF", {}}},
                              [](const std::string& dir) { return append_outside(dir, "NEW"); }, {}, {}};
    run.run("append outside a transaction");
    // One commit: the journal synced once, the table once, the commit point.
    set_durable(true);
    append_outside(before.path(), "D");  // the directory's journal made (and its folder synced)
    const std::uint64_t s0 = sync_count();
    append_outside(before.path(), "E");
    EXPECT_EQ(sync_count() - s0, 3u);
    set_durable(false);
    EXPECT_EQ(testsupport::keyed_rows(before.path()).back(), "E=42");
}

TEST(Journal, ACommitSyncsTheJournalOnceEachFileOnceAndTheCommitPoint) {
    // A receipt changes nine files (three tables, six indexes): at most 2 + 9 syncs.
    TempDir dir;
    make_receipt_tables(dir.path());
    set_durable(true);
    save_receipt(dir.path());  // the journal is created (and its directory synced) once
    const std::uint64_t s0 = sync_count();
    save_receipt(dir.path());
    EXPECT_LE(sync_count() - s0, 2u + 9u);
    EXPECT_GE(sync_count() - s0, 3u);  // durability is still on
}

TEST(Journal, ACommitOverMoreFilesThanSyncThreadsSyncsEachOnceAlsoInAForkedChild) {
    // Forty tables changed in one save: every file synced once, in this process and in a
    // child forked after this one's syncs ran (it has none of the parent's threads).
    TempDir dir;
    const int kTables = 40;
    std::vector<std::string> paths;
    for (int t = 0; t < kTables; ++t)
        paths.push_back(Table::create(dir.file("T" + std::to_string(t)), {{"N", 'N', 6, 0}}));
    auto save = [&](int value) {
        Workspace ws;
        Transaction tx;
        for (const auto& p : paths) {
            WorkArea& a = ws.use(p);
            a.append_blank();
            a.put("N", value);
            a.unlock_record();
        }
        ws.flush_all();
        tx.commit();
    };
    set_durable(true);
    save(1);  // the journal is created (and its directory synced) once
    std::uint64_t s0 = sync_count();
    save(2);
    EXPECT_EQ(sync_count() - s0, 2u + kTables);
    pid_t child = spawn([&] {
        const std::uint64_t c0 = sync_count();
        save(3);
        save(4);
        return sync_count() - c0 <= 2 * (3u + kTables) ? 0 : 1;
    });
    EXPECT_EQ(wait_exit(child), 0);
    save(5);  // the child's journal, left when it ended, is removed on the way
    s0 = sync_count();
    save(6);
    EXPECT_EQ(sync_count() - s0, 2u + kTables);
    set_durable(false);
    for (const auto& p : paths) {
        Workspace ws;
        WorkArea& a = ws.use(p);
        std::vector<long long> got;
        for (a.go_top(); !a.eof(); a.skip()) got.push_back(a.num("N").int_part());
        EXPECT_EQ(got, (std::vector<long long>{1, 2, 3, 4, 5, 6})) << p;
    }
}

namespace {

// D changes a field outside the key of record 3 in a transaction; W, another
// workstation, appends two records and commits meanwhile; D then reads W's first record
// and commits with `hook` on its writes. Returns D's exit code: 0 saved, 1 the commit
// failed (rolled back), 5 the read past the size D noted did not give W's record.
int change_while_another_appends(const std::string& dir, const std::function<WriteFaultHook()>& hook) {
    Channel changed, go;
    pid_t d = spawn([&] {
        Workspace ws;
        WorkArea& t = ws.use(dir + "/T");
        t.set_index(dir + "/T1.NTX");
        Transaction tx;
        t.go_to(3);
        t.lock_record();
        t.put("V", 999);
        t.unlock_record();
        ws.flush_all();
        changed.send();
        go.recv();
        t.go_to(6);
        if (t.recno() != 6 || t.str("K") != "W1   ") return 5;
        set_write_fault_hook(hook());
        try {
            tx.commit();
        } catch (const Error&) {
            return 1;
        }
        return 0;
    });
    changed.recv();
    pid_t w = spawn([&] {
        testsupport::save_keyed_rows(dir, "T", "T1.NTX", {"W1", "W2"}, false);
        return 0;
    });
    EXPECT_EQ(wait_exit(w), 0);
    go.send();
    return wait_exit(d);
}

}  // namespace

TEST(Journal, ARolledBackChangeLeavesTheRowsAnotherWorkstationAppendedMeanwhile) {
    // I5: a rollback restores only its own save's growth.
    TempDir before, dir;
    testsupport::make_keyed_table(before.path());
    set_durable(false);
    // D's commit alone: how many writes it makes (counted in D, told through a file).
    testsupport::copy_dir(before.path(), dir.path());
    const std::string count_file = before.file("writes");
    ASSERT_EQ(change_while_another_appends(dir.path(), [&] {
                  return WriteFaultHook([count_file, n = 0](const std::string&, std::size_t b) mutable {
                      testsupport::write_file(count_file, std::to_string(++n));
                      return b;
                  });
              }),
              0);
    const int writes = std::stoi(testsupport::read_file(count_file));
    ASSERT_GT(writes, 2);
    std::filesystem::remove(count_file);
    const std::vector<std::string> others = {"K1=1", "K2=2", "K3=3", "K4=4", "K5=5", "W1=7", "W2=7"};
    std::vector<std::string> saved = others;
    saved[2] = "K3=999";
    for (int n = 1; n <= writes; ++n) {
        for (const bool kill : {false, true}) {
            const std::string what = std::string(kill ? "killed" : "failed") + " at write " + std::to_string(n);
            testsupport::copy_dir(before.path(), dir.path());
            const int rc = change_while_another_appends(dir.path(), [kill, n] {
                return WriteFaultHook([kill, n, k = 0](const std::string&, std::size_t b) mutable -> std::size_t {
                    if (++k != n) return b;
                    if (kill) ::raise(SIGKILL);
                    return b / 2;
                });
            });
            EXPECT_EQ(rc, kill ? -SIGKILL : 1) << what;
            // W's rows whole, nothing cut or zeroed; D's change there only when killed past its commit point.
            const auto rows = testsupport::keyed_rows(dir.path());
            EXPECT_TRUE(rows == others || (kill && rows == saved)) << what << ": " << ::testing::PrintToString(rows);
            EXPECT_EQ(testsupport::integrity(dir.path(), testsupport::kKeyedTable), std::vector<std::string>{}) << what;
            EXPECT_EQ(testsupport::journal_files(dir.path()), 0) << what;
            if (HasFailure()) break;
        }
        if (HasFailure()) break;
    }
    set_durable(true);
}

namespace {

// Journals, super-journals and the directory's state file.
int files_named_like_journals(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().filename().string().rfind(".piutang-journal", 0) == 0;
    return n;
}

}  // namespace

TEST(Journal, ACleanEndOfTheProgramRemovesTheJournalsItKept) {
    // I9: an export folder travels to another office: nothing of the journal's stays in
    // it, neither the journal kept for the next save nor the state file the program made.
    TempDir before, dir;
    testsupport::make_keyed_table(before.path());  // here, with this process's journal
    for (const auto& e : std::filesystem::directory_iterator(before.path()))
        if (e.path().filename().string().rfind(".piutang-journal", 0) != 0)
            std::filesystem::copy_file(e.path(), dir.file(e.path().filename().string()));
    pid_t p = spawn([&] {
        {
            Workspace ws;
            WorkArea& t = ws.use(dir.file("T"));
            t.set_index(dir.file("T1.NTX"));
            Transaction tx;
            t.go_to(2);
            t.lock_record();
            t.put("V", 9);
            t.unlock_record();
            ws.flush_all();
            tx.commit();
        }
        if (files_named_like_journals(dir.path()) == 0) ::_exit(5);  // none kept: nothing shown
        std::exit(0);
        return 0;
    });
    EXPECT_NE(wait_exit(p), 5);
    EXPECT_EQ(files_named_like_journals(dir.path()), 0);
    EXPECT_EQ(testsupport::keyed_rows(dir.path())[1], "K2=9");
    // A state file another process still has open stays when its maker ends.
    TempDir shared;
    testsupport::copy_dir(dir.path(), shared.path());
    std::filesystem::remove(shared.file(".piutang-journal.state"));
    Channel made, held;
    pid_t q = spawn([&] {
        {
            auto t = Table::open(shared.file("T"), false);
            made.send();
            held.recv();
        }
        std::exit(0);
        return 0;
    });
    made.recv();
    auto t = Table::open(shared.file("T"), false);
    held.send();
    wait_exit(q);  // a clean end (the leak checker may set its code)
    EXPECT_TRUE(std::filesystem::exists(shared.file(".piutang-journal.state")));
    EXPECT_EQ(t->refresh_count(), 5u);
}

TEST(Journal, ACommitWritesTablesBeforeIndexesSoNoKeyNamesARecordNotYetCounted) {
    // A save that changes a row's key first and appends after: whichever file it touched
    // first, a reader walking an index meets no key of a record the table does not count.
    TempDir dir;
    make_receipt_tables(dir.path());
    std::vector<std::string> writes;
    set_write_fault_hook([&writes](const std::string& path, std::size_t b) -> std::size_t {
        writes.push_back(path);
        return b;
    });
    {
        Workspace ws;
        WorkArea& g = ws.use(dir.file("GIRO"));
        g.set_index(dir.file("GIRO1.NTX"));
        Transaction tx;
        g.go_to(3);
        g.lock_record();
        g.put("NOMOR", "G99999");
        g.unlock_record();
        g.append_blank();
        g.put("NOMOR", "G00001");
        g.unlock_record();
        ws.flush_all();
        tx.commit();
    }
    set_write_fault_hook({});
    const auto is = [](const std::string& p, const char* ext) { return p.size() > 4 && p.substr(p.size() - 4) == ext; };
    const auto first_index = std::find_if(writes.begin(), writes.end(), [&](const std::string& p) { return is(p, ".NTX"); });
    ASSERT_NE(first_index, writes.end());
    EXPECT_EQ(std::find_if(first_index, writes.end(), [&](const std::string& p) { return is(p, ".DBF"); }), writes.end());
    EXPECT_EQ(testsupport::integrity(dir.path(), kReceiptFiles), std::vector<std::string>{});
}

TEST(Journal, ASaveAfterAnotherWorkstationsSaveJournalsTheBytesThatSaveWrote) {
    // I1, I7: what a workstation kept of an index from its own last save (its pages, the
    // original bytes of its next journal) stands only while nobody wrote the index since.
    // A saves with its tables open, B saves into the same pages, then A's next save
    // fails or is killed at each of its writes: what it puts back is B's save, whole.
    TempDir before;
    testsupport::make_keyed_table(before.path());
    const auto a_saves = [](const std::string& dir, Channel& saved, Channel& go, int fault_at, bool kill) {
        Workspace ws;
        WorkArea& t = ws.use(dir + "/T");
        t.set_index(dir + "/T1.NTX");
        const auto save = [&](const char* key) {
            Transaction tx;
            t.append_blank();
            t.put("K", key);
            t.put("V", 8);
            t.unlock_record();
            ws.flush_all();
            tx.commit();
        };
        save("K31");
        saved.send();
        go.recv();
        int k = 0;
        set_write_fault_hook([&k, fault_at, kill](const std::string&, std::size_t b) -> std::size_t {
            if (++k != fault_at) return b;
            if (kill) ::raise(SIGKILL);
            return 0;
        });
        try {
            save("K32");
        } catch (const Error&) {
            set_write_fault_hook({});
            return 1;
        }
        set_write_fault_hook({});
        return 0;
    };
    int faults = 0;
    for (const bool kill : {false, true}) {
        for (int n = 1;; ++n) {
            TempDir dir;
            testsupport::copy_dir(before.path(), dir.path());
            Channel saved, go;
            const pid_t a = spawn([&] { return a_saves(dir.path(), saved, go, n, kill); });
            saved.recv();
            testsupport::save_keyed_rows(dir.path(), "T", "T1.NTX", {"K30", "K33"}, true);
            const std::string b_saved = testsupport::snapshot(dir.path(), testsupport::kKeyedTable);
            go.send();
            const int rc = wait_exit(a);
            const std::string now = testsupport::snapshot(dir.path(), testsupport::kKeyedTable);
            EXPECT_EQ(testsupport::integrity(dir.path(), testsupport::kKeyedTable), std::vector<std::string>{})
                << "fault at write " << n << (kill ? " (killed)" : "");
            if (rc == 0) {
                EXPECT_NE(now.find("K32"), std::string::npos);
                break;
            }
            ++faults;
            if (!kill || now.find("K32") == std::string::npos) {
                EXPECT_EQ(now, b_saved) << "fault at write " << n << (kill ? " (killed)" : "");
            }
            EXPECT_EQ(rc, kill ? -SIGKILL : 1);
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(faults, 6);
}

// The change counter every open of a file in this process shares: a write or truncate
// through either open raises it (one kept pending in a transaction at once), each open
// tells its own writes from the other's, and a rollback raises it again.
TEST(Journal, TheFileChangeCounterSeesEveryWriteOfEveryOpenHere) {
    TempDir dir;
    const std::string path = dir.file("COUNTED.DAT");
    { File(path, File::Mode::CreateNew).write_at(0, "0123456789", 10); }
    File a(path), b(path);
    const std::uint64_t start = a.note_changes();
    EXPECT_EQ(b.note_changes(), start);
    a.write_at(0, "x", 1);
    EXPECT_TRUE(a.unchanged_elsewhere(start));   // its own write
    EXPECT_FALSE(b.unchanged_elsewhere(start));  // a write of another open
    const std::uint64_t after_a = b.note_changes();
    EXPECT_GT(after_a, start);
    b.truncate(8);
    EXPECT_FALSE(a.unchanged_elsewhere(start));
    EXPECT_FALSE(a.unchanged_elsewhere(after_a));
    EXPECT_TRUE(b.unchanged_elsewhere(after_a));
    {
        Transaction tx;
        const std::uint64_t before = a.note_changes();
        b.write_at(2, "yy", 2);  // pending: counted when made
        EXPECT_FALSE(a.unchanged_elsewhere(before));
        const std::uint64_t pending = a.note_changes();
        tx.rollback();
        EXPECT_GT(a.note_changes(), pending);  // what the other open read of it is gone
        EXPECT_FALSE(b.unchanged_elsewhere(pending));
    }
    char got[8];
    ASSERT_EQ(a.read_at(0, got, 8), 8u);
    EXPECT_EQ(std::string(got, 8), "x1234567");
}
