// Several workstations saving mixed documents on one data directory for a while, with
// random pauses, while a report pass reads the ledger: receipts with giro lines,
// kwitansi, invoices and collection lists. Afterwards no giro is below zero, no invoice
// has more opening rows than one save writes, every counter lies past every number
// used, every table and index is sound, no workstation was left waiting on a lock and
// the report never saw half a save.
//
// Slow: it runs only with PIUTANG_SLOW_TESTS=1 (ctest -L slow); PIUTANG_STRESS_SECONDS
// sets how long the workstations save (default 90). Each run draws a new seed and prints
// it; PIUTANG_TEST_SEED repeats a run's choices.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "books/giro_register.h"
#include "ledger/collection_lists.h"
#include "ledger/kwitansi.h"
#include "ledger/receipts.h"
#include "ledger/receivable_entry.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/scan.h"
#include "documents_fixture.h"
#include "data/counters.h"
#include "storage/integrity.h"
#include "support/process.h"
#include "support/run_seed.h"

using namespace pttest;
namespace key = screen::key;

namespace {

constexpr int kWorkstations = 4;

int stress_seconds() {
    const char* s = std::getenv("PIUTANG_STRESS_SECONDS");
    const int n = s ? std::atoi(s) : 0;
    return n > 0 ? n : 90;
}

// What one workstation did, as its screen told it.
struct Tally {
    int receipts = 0, receipts_refused = 0, kwitansi = 0, invoices = 0, invoices_refused = 0, lists = 0, moved = 0;
    std::string line() const {
        std::ostringstream o;
        o << receipts << " " << receipts_refused << " " << kwitansi << " " << invoices << " " << invoices_refused << " "
          << lists << " " << moved;
        return o.str();
    }
    void add(const std::string& l) {
        std::istringstream i(l);
        Tally t;
        i >> t.receipts >> t.receipts_refused >> t.kwitansi >> t.invoices >> t.invoices_refused >> t.lists >> t.moved;
        receipts += t.receipts;
        receipts_refused += t.receipts_refused;
        kwitansi += t.kwitansi;
        invoices += t.invoices;
        invoices_refused += t.invoices_refused;
        lists += t.lists;
        moved += t.moved;
    }
};

class WorkstationsStress : public DocumentsTest {
protected:
    void SetUp() override {
        if (!testsupport::slow_tier()) GTEST_SKIP() << "slow: set PIUTANG_SLOW_TESTS=1 (ctest -L slow)";
        DocumentsTest::SetUp();
    }

    // A workstation saving documents until the time is up; its tally goes to a file.
    int workstation(int ws, unsigned seed, std::chrono::steady_clock::time_point until) {
        std::mt19937 rng(seed + static_cast<unsigned>(ws));
        real_time_slices(std::chrono::milliseconds(2));
        Tally t;
        while (std::chrono::steady_clock::now() < until) {
            shown24.clear();
            const unsigned kind = rng() % 4;
            const std::string nota = "INV-S" + std::to_string(rng() % 12);
            if (kind == 0) receipt(rng, ws);
            if (kind == 1) kwitansi(rng, ws);
            if (kind == 2) invoice(rng, nota);
            if (kind == 3) collection_list(rng);
            const bool asked = saw24("Yakin data akan disimpan");
            if (saw24("sudah dipakai, disimpan dengan nomor")) ++t.moved;
            if (kind == 0) (saw24("Sisa nilai tinggal") ? t.receipts_refused : t.receipts) += asked;
            if (kind == 1) t.kwitansi += asked;
            if (kind == 2) (saw24("sudah diisi workstation lain") ? t.invoices_refused : t.invoices) += asked;
            if (kind == 3) t.lists += asked;
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 50));
        }
        std::ofstream(dir.path() + "/tally" + std::to_string(ws)) << t.line() << "\n";
        return 0;
    }

    // A report's gathering pass over PIUTANG in record order, again and again, on one
    // open table as a report keeps it: how many passes, and in how many an invoice of the
    // workstations showed an odd number of its rows (half a save: torn).
    int reader(std::chrono::steady_clock::time_point until) {
        long passes = 0, torn = 0;
        storage::Workspace w;
        storage::WorkArea& a = w.use(data + "PIUTANG.DBF", "P");
        books::LedgerRow l(a);
        std::map<std::string, int> rows;
        while (std::chrono::steady_clock::now() < until) {
            if (!reports::gather_whole({&a}, [&] {
                    rows.clear();
                    reports::scan_rows(l, [&](books::LedgerRow& r) {
                        if (r.nota().substr(0, 5) == "INV-S" && r.form() == "PIUT+") ++rows[std::string(r.nota())];
                    });
                }))
                return 1;
            ++passes;
            for (const auto& [n, k] : rows) torn += k % 2;
        }
        w.close_all();
        std::ofstream(dir.path() + "/reader") << passes << " " << torn << "\n";
        return 0;
    }


    // Every table of the data directory with the index files named after it (the
    // longest table name that begins an index's name).
    std::vector<std::string> integrity_problems() {
        namespace fs = std::filesystem;
        std::vector<std::string> tables, indexes, problems;
        for (const auto& e : fs::directory_iterator(data)) {
            const std::string name = e.path().filename().string(), ext = e.path().extension().string();
            if (ext == ".DBF") tables.push_back(e.path().stem().string());
            if (ext == ".NTX") indexes.push_back(e.path().stem().string());
        }
        std::map<std::string, std::vector<std::string>> of;
        for (const auto& x : indexes) {
            std::string best;
            for (const auto& t : tables)
                if (x.rfind(t, 0) == 0 && t.size() > best.size()) best = t;
            if (!best.empty()) of[best].push_back(data + x + ".NTX");
        }
        for (const auto& t : tables)
            for (const auto& p : storage::integrity_check(data + t + ".DBF", of[t])) problems.push_back(t + ": " + p);
        return problems;
    }
    std::string setup_value(const std::string& k) {
        for (auto& r : live("SETUP"))
            if (r["SETUP"] == shellcore::trimmed(k)) return r["KET"];
        return {};
    }
};

TEST_F(WorkstationsStress, MixedDocumentsSavedForAWhileLeaveEveryBookSound) {
    const int seconds = stress_seconds();
    const unsigned seed = testsupport::run_seed();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<pid_t> kids;
    for (int ws = 0; ws < kWorkstations; ++ws)
        kids.push_back(testsupport::spawn([&, ws] {
            ::alarm(static_cast<unsigned>(seconds + 120));  // a workstation still waiting then is stuck
            return workstation(ws, seed, until);
        }));
    kids.push_back(testsupport::spawn([&] {
        ::alarm(static_cast<unsigned>(seconds + 120));
        return reader(until);
    }));
    for (std::size_t i = 0; i < kids.size(); ++i)
        EXPECT_EQ(testsupport::wait_exit(kids[i]), 0) << "process " << i << " (-14: still waiting when its alarm rang)";

    Tally told;
    for (int ws = 0; ws < kWorkstations; ++ws) told.add(first_line("tally" + std::to_string(ws)));

    // No giro below zero.
    std::map<std::string, storage::Decimal> balance;
    for (auto& r : live("GIRO"))
        balance[r["NOMOR"]] += storage::Decimal::parse(r["DEBET"]).value() - storage::Decimal::parse(r["KREDIT"]).value();
    for (const auto& [n, b] : balance) EXPECT_FALSE(b < storage::Decimal(0, 2)) << n << " " << b.to_string();
    // Every invoice of the workstations holds the two opening rows of one save.
    std::map<std::string, int> opening;
    for (auto& r : live("PIUTANG"))
        if (r["FORM"] == "PIUT+") ++opening[r["NOTA"]];
    int invoices = 0;
    for (const auto& [n, k] : opening) {
        if (n.rfind("INV-S", 0) == 0) {
            ++invoices;
            EXPECT_EQ(k, 2) << n;
        } else {
            EXPECT_EQ(k, 1) << n;
        }
    }
    // Every counter past every number used.
    auto highest = [this](const std::string& table, const std::string& field) {
        std::string top;
        for (auto& r : live(table)) top = std::max(top, r[field]);
        return top;
    };
    const std::string tt = highest("TT_HDR", "TT"), kw = highest("KWIT_1", "NOMOR"), tg = highest("TAGIHAN", "NOMOR");
    EXPECT_GE(setup_value(data::receipt_counter_key("P")), tt);
    EXPECT_GE(setup_value("KWITANSI2"), kw);
    EXPECT_GE(setup_value(ledger::list_counter_key("P")), tg);
    // Every receipt number, kwitansi and list once.
    std::set<std::string> numbers;
    for (auto& r : live("TT_HDR")) EXPECT_TRUE(numbers.insert("TT" + r["KDCB"] + r["TT"]).second) << r["TT"];
    for (auto& r : live("KWIT_1")) EXPECT_TRUE(numbers.insert("KW" + r["NOMOR"]).second) << r["NOMOR"];
    EXPECT_EQ(integrity_problems(), std::vector<std::string>{});

    // The reader never saw half a save.
    long reader_passes = 0, reader_torn = -1;
    std::istringstream(first_line("reader")) >> reader_passes >> reader_torn;
    EXPECT_GT(reader_passes, 0);
    EXPECT_EQ(reader_torn, 0);

    std::size_t uses = 0, lists = 0;
    for (auto& r : live("GIRO")) uses += r["FORM"] == "GIRO-";
    std::set<std::string> list_numbers;
    for (auto& r : live("TAGIHAN")) list_numbers.insert(r["NOMOR"]);
    lists = list_numbers.size();
    const std::string reader_seen = first_line("reader");
    std::printf("[ stress   ] %d s, %d workstations and a reader. Saved: %zu receipts (%zu giro uses), %zu kwitansi, "
                "%d invoices, %zu collection lists. Told on screen: %d times the giro's remainder was short, %d times "
                "the invoice was saved elsewhere, %d times a document moved to the next number. Reader passes and torn "
                "invoice totals seen: %s. Giro balances:",
                seconds, kWorkstations, live("TT_HDR").size(), uses, live("KWIT_1").size(), invoices, lists,
                told.receipts_refused, told.invoices_refused, told.moved, reader_seen.c_str());
    for (const auto& [n, b] : balance) std::printf(" %s=%s", n.c_str(), b.to_string().c_str());
    std::printf("\n");
}

}  // namespace
