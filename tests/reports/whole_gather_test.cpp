// A report gathering the ledger while other workstations save: saves that change
// several existing rows in place, and saves appending an invoice's rows. Every gathering
// sees each save whole or not at all; a plain pass over the same table, beside it, shows
// what it would otherwise see.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "reports/kernel/gather.h"
#include "reports/kernel/scan.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/text.h"
#include "reports/kernel/whole_pages.h"
#include "storage/error.h"
#include "storage/file.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "storage/ntx.h"
#include "storage/workarea.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::TempDir;

namespace {

constexpr int kInvoices = 8;
constexpr int kRows = 4;       // rows of an invoice, their amounts summing to 1000
constexpr int kSpread = 700;   // an invoice's rows lie this many records apart
constexpr int kRounds = 30;    // of the reader, while the workstations save

std::string nota(int n) { return "N" + std::to_string(n); }

// The invoices' rows as one pass saw them: how many are torn (not four rows of 1000).
struct Seen {
    std::map<std::string, std::pair<int, long long>> rows;
    void clear() { rows.clear(); }
    void add(std::string_view nota, const Decimal& debet) {
        if (nota.empty() || nota[0] != 'N') return;
        auto& r = rows[std::string(nota)];
        ++r.first;
        r.second += debet.int_part();
    }
    int torn() const {
        int t = 0;
        for (const auto& [n, r] : rows) t += r.first != kRows || r.second != 1000;
        return t;
    }
};

std::string make_ledger(const TempDir& dir) {
    const std::string dbf = Table::create(
        dir.file("PIUTANG"),
        {{"RELASI", 'C', 9, 0}, {"TIPE", 'C', 2, 0}, {"TANGGAL", 'D', 8, 0}, {"NOTA", 'C', 12, 0},
         {"SALES", 'C', 4, 0}, {"KDCB", 'C', 6, 0}, {"TT", 'C', 7, 0}, {"KTR", 'C', 2, 0}, {"DEBET", 'N', 15, 2},
         {"KREDIT", 'N', 15, 2}, {"TEMPO", 'D', 8, 0}, {"NOMOR", 'C', 15, 0}, {"GIRO", 'C', 15, 0},
         {"CODE_ID", 'C', 2, 0}, {"FORM", 'C', 5, 0}});
    Workspace ws;
    WorkArea& a = ws.use(dbf);
    Batch batch;
    // Invoice k's rows at records k, k + kSpread, ...; filler rows between.
    for (int rec = 1; rec <= kSpread * kRows; ++rec) {
        a.append_blank();
        const int k = (rec - 1) % kSpread, j = (rec - 1) / kSpread;
        a.put("RELASI", "C01");
        a.put("TANGGAL", Date::from_ymd(2024, 3, 1).value());
        a.put("NOTA", k < kInvoices ? nota(k) : "F" + std::to_string(rec));
        a.put("DEBET", k < kInvoices ? 100 * (j + 1) : 5);
        a.unlock_record();
    }
    return dbf;
}

// Invoice k's four rows given one another's amounts (shifted by `shift`), in place:
// the sum kept. Inside the caller's transaction.
void shift_invoice(WorkArea& a, int k, int shift) {
    std::vector<long long> amounts;
    for (int j = 0; j < kRows; ++j) {
        a.go_to(static_cast<std::uint32_t>(1 + k + j * kSpread));
        a.lock_record();
        a.skip(0);  // read again under the lock
        amounts.push_back(a.num("DEBET").int_part());
    }
    for (int j = 0; j < kRows; ++j) {
        a.go_to(static_cast<std::uint32_t>(1 + k + j * kSpread));
        a.put("DEBET", amounts[static_cast<std::size_t>((j + shift) % kRows)]);
    }
    a.unlock_all();
}

// A workstation, until the stop file shows: invoices' four rows given new amounts in
// place (the sum kept), and now and then a new invoice of four rows appended.
int workstation(const std::string& dbf, const std::string& stop, int who, const std::string& ntx = {}) {
    Workspace ws;
    WorkArea& a = ws.use(dbf);
    if (!ntx.empty()) a.set_index(ntx);
    std::mt19937 rng(static_cast<unsigned>(who));
    int appended = 0;
    for (int i = 0; !std::filesystem::exists(stop); ++i) {
        Transaction tx;
        if (i % 4 == 3) {
            for (int r = 1; r <= kRows; ++r) {
                a.append_blank();
                a.put("RELASI", "C02");
                a.put("TANGGAL", Date::from_ymd(2024, 3, 2).value());
                a.put("NOTA", "N" + std::to_string(who) + "-" + std::to_string(appended));
                a.put("DEBET", 100 * r);
                a.unlock_record();
            }
            ++appended;
        } else {
            const int k = static_cast<int>(rng() % kInvoices);
            shift_invoice(a, k, 1 + static_cast<int>(rng() % 3));
        }
        ws.flush_all();
        tx.commit();
        ::usleep(1000 + rng() % 3000);
    }
    return 0;
}

// An invoice's rows and their sum, as the invoice scan adds its parts together.
struct InvoiceSum {
    int rows = 0;
    long long sum = 0;
    InvoiceSum& operator+=(const InvoiceSum& o) {
        rows += o.rows;
        sum += o.sum;
        return *this;
    }
};

}  // namespace

TEST(WholeGathers, AReportSeesEachInPlaceOrAppendedSaveWholeOrNotAtAll) {
    TempDir dir;
    const std::string dbf = make_ledger(dir), stop = dir.file("stop");
    testsupport::Channel go;
    pid_t kids[2];
    for (int w = 0; w < 2; ++w)
        kids[w] = testsupport::spawn([&, w] {
            go.recv();
            return workstation(dbf, stop, w + 1);
        });
    Workspace ws;
    WorkArea& a = ws.use(dbf);
    books::LedgerRow l(a);
    go.send();
    go.send();
    const long repeats_before = reports::gather_repeats();
    int torn = 0, plain_torn = 0;
    Seen seen;
    for (int round = 0; round < kRounds; ++round) {
        // The kernel's gathering: rows in record order, then invoices in one pass.
        ASSERT_TRUE(reports::gather_whole({&a}, [&] {
            seen.clear();
            reports::scan_rows(l, [&](books::LedgerRow& r) { seen.add(r.nota(), r.debet()); });
        }));
        torn += seen.torn();
        seen.clear();
        reports::scan_invoices<InvoiceSum>(
            l, reports::Prefix(""),
            [&](books::LedgerRow& r, InvoiceSum& acc) {
                ++acc.rows;
                acc.sum += r.debet().int_part();
            },
            [&](const reports::InvoiceHead& h, const InvoiceSum& acc) {
                const std::string n(reports::trim(h.nota));
                if (n[0] == 'N') torn += acc.rows != kRows || acc.sum != 1000;
            });
        // The same pass without the kernel's care.
        seen.clear();
        for (a.go_top(); !a.eof(); a.skip()) seen.add(reports::trim(a.raw(a.field("NOTA"))), a.num("DEBET"));
        plain_torn += seen.torn();
    }
    std::ofstream(stop) << "stop\n";
    for (pid_t k : kids) EXPECT_EQ(testsupport::wait_exit(k), 0);
    std::printf("[ gathers  ] %d rounds of a gathering by rows and one by invoices: %d torn invoices, %ld gathers run "
                "again; plain passes beside them: %d torn invoices\n",
                kRounds, torn, reports::gather_repeats() - repeats_before, plain_torn);
    EXPECT_EQ(torn, 0);
    // Afterwards every invoice whole, the appended ones among them.
    seen.clear();
    for (a.go_top(); !a.eof(); a.skip()) seen.add(reports::trim(a.raw(a.field("NOTA"))), a.num("DEBET"));
    EXPECT_GT(seen.rows.size(), static_cast<std::size_t>(kInvoices));
    EXPECT_EQ(seen.torn(), 0);
    ws.close_all();
    EXPECT_EQ(integrity_check(dbf, {}), std::vector<std::string>{});
}

// Pages written straight from a walk: a save that came in while the first try wrote
// has the pages written again from the start, none of the first try's lines kept. A
// table the report goes without (null in the list) is passed over.
TEST(WholeGathers, PagesASaveCameInBetweenAreWrittenAgainWhole) {
    TempDir dir;
    const std::string dbf = make_ledger(dir);
    Workspace ws;
    WorkArea& a = ws.use(dbf);
    reports::RecordingSink out;
    int tries = 0;
    const bool whole = reports::write_whole({nullptr, &a, nullptr}, out, [&] {
        ++tries;
        out.line("try " + std::to_string(tries));
        a.go_to(1);
        out.line(std::to_string(a.num("DEBET").int_part()));
        if (tries > 1) return;
        const pid_t kid = testsupport::spawn([&] {
            Workspace other;
            WorkArea& b = other.use(dbf);
            Transaction tx;
            shift_invoice(b, 0, 1);
            other.flush_all();
            tx.commit();
            return 0;
        });
        EXPECT_EQ(testsupport::wait_exit(kid), 0);
    });
    EXPECT_TRUE(whole);
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(out.all_lines(), (std::vector<std::string>{"try 2", "200"}));

    // Only null areas: nothing to watch, one try.
    reports::RecordingSink alone;
    tries = 0;
    EXPECT_TRUE(reports::write_whole({nullptr}, alone, [&] { alone.line("try " + std::to_string(++tries)); }));
    EXPECT_EQ(alone.all_lines(), std::vector<std::string>{"try 1"});
    ws.close_all();
}

// A try that holds the saves back keeps a save from writing until the holder's next
// read, which gives way to it; the save then goes on.
TEST(WholeGathers, AHeldPassHoldsASaveBackUntilItGivesWay) {
    TempDir dir;
    const std::string dbf = make_ledger(dir);
    testsupport::Channel held, saved;
    Workspace ws;
    WorkArea& a = ws.use(dbf);
    SaveWatch watch({dbf});
    ASSERT_TRUE(watch.hold(1000));
    ASSERT_TRUE(watch.begin(1000));
    const pid_t kid = testsupport::spawn([&] {
        Workspace ws;
        WorkArea& a = ws.use(dbf);
        held.send();
        a.go_to(1);
        a.lock_record();
        a.put("DEBET", 7);
        a.unlock_record();
        ws.flush_all();
        saved.send();
        return 0;
    });
    held.recv();
    bool gave_way = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !gave_way && std::chrono::steady_clock::now() < until;) {
        try {
            a.go_to(1);
            EXPECT_EQ(a.num("DEBET").int_part(), 100) << "written while held";
            ::usleep(10 * 1000);
        } catch (const GiveWay& g) {
            gave_way = g.watch == &watch;
        }
    }
    EXPECT_TRUE(gave_way);
    EXPECT_TRUE(watch.unchanged());
    watch.release();
    saved.recv();
    EXPECT_EQ(testsupport::wait_exit(kid), 0);
    EXPECT_FALSE(watch.unchanged());
    a.go_to(1);
    EXPECT_EQ(a.num("DEBET").int_part(), 7);
}

// Another workstation's save of invoice 0 (its rows shifted in place), not durable; the
// milliseconds from its start to its commit go to `ms_file`. Exits 0 when saved.
pid_t save_aside(const std::string& dbf, const std::string& ms_file) {
    return testsupport::spawn([dbf, ms_file] {
        set_durable(false);
        Workspace ws;
        WorkArea& a = ws.use(dbf);
        const auto started = std::chrono::steady_clock::now();
        try {
            Transaction tx;
            shift_invoice(a, 0, 1);
            ws.flush_all();
            tx.commit();
        } catch (const Error& e) {
            std::fprintf(stderr, "save failed: %s\n", e.what());
            return 2;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::ofstream(ms_file) << ms.count() << "\n";
        return 0;
    });
}

// A gathering's try that holds the saves back, held up in the middle of its walk for
// longer than the lock wait (reading nothing, as a stopped report), or walking on, while
// another workstation saves: the save goes through promptly (at once when the gathering
// walks: it gives way), and the gathering, run again, ends whole.
TEST(WholeGathers, ASaveGoesThroughAHeldGatheringPromptly) {
    constexpr int kWaitMs = 3000;
    set_tx_lock_wait_ms(kWaitMs);
    for (const bool stuck : {true, false}) {
        const char* what = stuck ? "held up" : "walking";
        TempDir dir;
        const std::string dbf = make_ledger(dir), ms_file = dir.file("saved-ms");
        // Whether this try holds the gate, as another process finds it.
        const auto gate_held = [&] {
            return testsupport::wait_exit(testsupport::spawn([&] { return SaveWatch({dbf}).hold(0) ? 0 : 1; })) == 1;
        };
        Workspace ws;
        WorkArea& a = ws.use(dbf);
        const std::uint32_t n = a.reccount();
        Seen seen;
        int tries = 0, held_tries = 0, early_saves = 0;
        bool held_call_ended = false;
        pid_t saver = 0;
        const bool whole = reports::gather_whole({&a}, [&] {
            ++tries;
            seen.clear();
            const bool held = gate_held();
            if (!held) {
                // An early try, spoilt by a save in between.
                EXPECT_EQ(testsupport::wait_exit(save_aside(dbf, dir.file("early-ms"))), 0) << what;
                ++early_saves;
            } else if (++held_tries == 1) {
                for (std::uint32_t r = 1; r <= n / 2; ++r) a.go_to(r);
                saver = save_aside(dbf, ms_file);
                if (stuck) {
                    ::usleep((kWaitMs + 500) * 1000);
                } else {
                    // Reading on (each read may find a save waiting) until the save is done.
                    for (std::uint32_t r = 1; !std::filesystem::exists(ms_file); r = r % n + 1) a.go_to(r);
                }
                held_call_ended = true;
            }
            for (a.go_top(); !a.eof(); a.skip()) seen.add(reports::trim(a.raw(a.field("NOTA"))), a.num("DEBET"));
        });
        ASSERT_NE(saver, 0) << what;
        EXPECT_EQ(testsupport::wait_exit(saver), 0) << what;
        std::ifstream in(ms_file);
        long ms = -1;
        in >> ms;
        std::printf("[ give way ] a held gathering %s: the save took %ld ms (lock wait %d ms); %d tries, %d holding\n",
                    what, ms, kWaitMs, tries, held_tries);
        EXPECT_GE(ms, 0) << what;
        EXPECT_LT(ms, kWaitMs) << what;
        EXPECT_TRUE(whole) << what;
        EXPECT_GE(held_tries, 2) << what << ": run again after the save";
        EXPECT_EQ(held_call_ended, stuck) << what << ": a walking gathering gives way at its next read";
        EXPECT_EQ(seen.rows.size(), static_cast<std::size_t>(kInvoices)) << what;
        EXPECT_EQ(seen.torn(), 0) << what;
        // Every save is there: each shifted invoice 0's amounts (100, 200, 300, 400) by one.
        a.go_to(1);
        EXPECT_EQ(a.num("DEBET").int_part(), 100 * ((early_saves + 1) % kRows + 1)) << what;
    }
    set_tx_lock_wait_ms(0);
}

// A workstation killed while it writes a save's rows: the next gathering rolls the half
// save back and sees the invoice as it was, at once.
TEST(WholeGathers, ASaveKilledWhileWritingIsRolledBackBeforeTheGathering) {
    TempDir dir;
    const std::string dbf = make_ledger(dir);
    const pid_t kid = testsupport::spawn([&] {
        Workspace ws;
        WorkArea& a = ws.use(dbf);
        int writes = 0;
        set_write_fault_hook([&](const std::string& path, std::size_t n) {
            if (path.find("PIUTANG.DBF") != std::string::npos && ++writes == 2) ::raise(SIGKILL);
            return n;
        });
        Transaction tx;
        for (int j = 0; j < kRows; ++j) {
            a.go_to(static_cast<std::uint32_t>(1 + j * kSpread));
            a.lock_record();
            a.put("DEBET", 250);
        }
        a.unlock_all();
        ws.flush_all();
        tx.commit();
        return 0;
    });
    ASSERT_EQ(testsupport::wait_exit(kid), -SIGKILL);
    // Killed between the rows: one of them is on the disk.
    std::ifstream raw(dbf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    std::size_t written = 0;
    for (auto at = bytes.find("250.00"); at != std::string::npos; at = bytes.find("250.00", at + 1)) ++written;
    ASSERT_EQ(written, 1u);
    Workspace ws;
    WorkArea& a = ws.use(dbf);
    books::LedgerRow l(a);
    Seen seen;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(reports::gather_whole({&a}, [&] {
        seen.clear();
        reports::scan_rows(l, [&](books::LedgerRow& r) { seen.add(r.nota(), r.debet()); });
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(seen.rows.size(), static_cast<std::size_t>(kInvoices));
    EXPECT_EQ(seen.torn(), 0);
    a.go_to(1);
    EXPECT_EQ(a.num("DEBET").int_part(), 100);
    // Nothing left that makes the next gathering wait.
    SaveWatch watch({dbf});
    EXPECT_TRUE(watch.begin(0));
}

// A gathering walking an index reads the index and the table without their locks: while
// workstations save (appending keys, changing rows in place) every walk sees each save
// whole, and with another process holding the index's lock a gathering still goes
// through, where a seek outside a gathering finds the index busy as before.
TEST(WholeGathers, AGatheringWalksAnIndexWithoutItsLockAndSeesEachSaveWhole) {
    TempDir dir;
    const std::string dbf = make_ledger(dir), stop = dir.file("stop"), ntx = dir.file("PIUTNOTA.NTX");
    {
        Workspace ws;
        ws.use(dbf).create_index(ntx, "NOTA");
    }
    testsupport::Channel go;
    pid_t kids[2];
    for (int w = 0; w < 2; ++w)
        kids[w] = testsupport::spawn([&, w] {
            go.recv();
            return workstation(dbf, stop, w + 1, ntx);
        });
    Workspace ws;
    WorkArea& a = ws.use(dbf);
    a.set_index(ntx);
    const int f_nota = a.field("NOTA"), f_debet = a.field("DEBET");
    go.send();
    go.send();
    Seen seen;
    const auto walk = [&] {
        seen.clear();
        std::string last;
        for (a.go_top(); !a.eof(); a.skip()) {
            const std::string n(reports::trim(a.raw(f_nota)));
            ASSERT_LE(last, n);
            last = n;
            seen.add(n, a.num(f_debet));
        }
    };
    int torn = 0;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(reports::gather_whole({&a}, walk));
        torn += seen.torn();
    }
    std::ofstream(stop) << "stop\n";
    for (pid_t k : kids) EXPECT_EQ(testsupport::wait_exit(k), 0);
    EXPECT_EQ(torn, 0);
    const std::size_t invoices = seen.rows.size();

    testsupport::Channel held, done;
    const pid_t holder = testsupport::spawn([&] {
        File f(ntx);
        f.lock(kNtxLockOffset, 1, true);
        held.send();
        done.recv();
        return 0;
    });
    held.recv();
    set_tx_lock_wait_ms(50);
    ASSERT_TRUE(reports::gather_whole({&a}, walk));
    EXPECT_EQ(seen.torn(), 0);
    EXPECT_GE(seen.rows.size(), invoices);
    try {
        a.seek("N1");
        ADD_FAILURE() << "a seek under another's lock";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Sharing) << e.what();
    }
    set_tx_lock_wait_ms(0);
    done.send();
    EXPECT_EQ(testsupport::wait_exit(holder), 0);
    ws.close_all();
    EXPECT_EQ(integrity_check(dbf, {ntx}), std::vector<std::string>{});
}
