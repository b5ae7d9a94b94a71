// A report walking the ledger in an index's order, as its gathering does, beside
// workstations posting receipts of two rows each: every pass sees each receipt whole
// (both rows or none), in PIUTANG3 order (invoice) and in PIUTANG4 order (receipt); and
// reports writing their pages straight from such a walk (the receipts per customer in
// PIUTANG2 order, the balances per invoice in PIUTANG1 order) list each one whole.
// A short run here; PIUTANG_SLOW_TESTS=1 runs it for PIUTANG_READER_SECONDS (default 60).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "books/receipts.h"
#include "receivable_entry_fixture.h"
#include "reports/due/invoice_balances.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/sink.h"
#include "reports/receipts/receipt_listings.h"
#include "shell/messages.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "support/process.h"
#include "support/run_seed.h"

using namespace pttest;

namespace {

constexpr int kPosters = 2;

class IndexOrderReader : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        masters();
        for (const char* n : {"INV-1", "INV-2"})
            add_piutang({{"RELASI", "C01"}, {"NOTA", n}, {"TANGGAL", "20240301"}, {"DEBET", "100000000"},
                         {"TEMPO", "20240331"}, {"FORM", "PIUT+"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"}});
    }

    // A few seconds in the normal tier; the slow tier's registration asks for the long run.
    static int seconds() {
        if (!std::getenv("PIUTANG_READER_LONG_RUN")) return 3;
        const char* s = std::getenv("PIUTANG_READER_SECONDS");
        const int n = s ? std::atoi(s) : 0;
        return n > 0 ? n : 60;
    }

    // A workstation posting receipts of two rows (one on each invoice) until the time is
    // up, as the receipt form's print posts them; its count of posted receipts is its
    // exit code's file.
    int poster(int ws, std::chrono::steady_clock::time_point until) {
        if (!books::open_piutang(books::PIUTANG4) || !data::BUKAFILE("RELASI", false, 5)) return 2;
        data::SETINDEX("RELASI");
        const storage::Date day = storage::Date::from_ymd(2024, 3, 20).value();
        int n = 0;
        while (std::chrono::steady_clock::now() < until) {
            std::vector<books::ReceiptLine> lines(2);
            for (int i = 0; i < 2; ++i) {
                lines[static_cast<std::size_t>(i)].nota = i == 0 ? "INV-1" : "INV-2";
                lines[static_cast<std::size_t>(i)].relasi = "C01";
                lines[static_cast<std::size_t>(i)].kredit = storage::Decimal(100 + i, 0).rescaled(2);
            }
            const std::string tt = "W" + std::to_string(ws) + std::to_string(100000 + n).substr(1);
            if (shell::SAVE_WHOLE([&] {
                    books::ReceiptAreas into;
                    into.piutang = &data::ws().area("PIUTANG");
                    into.relasi = data::ws().find("RELASI");
                    return books::post_receipt(into, "P", tt, day, lines, books::ReceiptKind::Payment, day, "WS");
                }))
                ++n;
        }
        data::close_all();
        std::ofstream(dir.path() + "/posted" + std::to_string(ws)) << n << "\n";
        return 0;
    }

    // Passes in the given index's order through a gathering, counting the posted rows
    // of each receipt; a receipt with other than two rows in a pass is torn.
    int reader(const std::string& index, std::chrono::steady_clock::time_point until) {
        storage::Workspace w;
        storage::WorkArea& a = w.use(data + "PIUTANG.DBF", "P");
        a.set_index(data + index + ".NTX");
        const int f_form = a.field("FORM"), f_kdcb = a.field("KDCB"), f_tt = a.field("TT");
        long passes = 0, torn = 0, gave_up = 0;
        std::map<std::string, int> rows;
        // Until one pass ended: on a loaded machine the saves may not let one through
        // before the posting stops at `until`.
        while (std::chrono::steady_clock::now() < until || passes == 0) {
            if (!reports::gather_whole({&a}, [&] {
                    rows.clear();
                    for (a.go_top(); !a.eof(); a.skip())
                        if (a.raw(f_form) == books::kPiutMinus) ++rows[std::string(a.raw(f_kdcb)) + std::string(a.raw(f_tt))];
                })) {
                ++gave_up;  // the saves would not let a try through: nothing was listed
                continue;
            }
            ++passes;
            for (const auto& [tt, k] : rows) torn += k != 2;
        }
        w.close_all();
        std::ofstream(dir.path() + "/reader-" + index) << passes << " " << torn << " " << gave_up << "\n";
        return 0;
    }

    // A report built again and again into a recording; `torn` counts the receipts its
    // pages show in part and those they show whole.
    using Pages = std::vector<std::string>;
    struct Report {
        std::string name;
        std::function<bool()> open;
        std::function<void(reports::Sink&)> build;
        std::function<std::pair<long, long>(const Pages&)> torn;
    };
    int report_reader(const Report& r, std::chrono::steady_clock::time_point until) {
        // The posting workstations may hold an index past the lock wait on a loaded
        // machine: the open is refused as busy, and the clerk would try again.
        bool opened = r.open();
        while (!opened && std::chrono::steady_clock::now() < until + std::chrono::seconds(60)) opened = r.open();
        if (!opened) return 2;
        long passes = 0, torn = 0, whole = 0, gave_up = 0;
        // At least one pass: a slow report (a loaded machine) may not end one while the
        // saves go on; they stop at `until`.
        do {
            reports::RecordingSink rec;
            r.build(rec);
            const Pages lines = rec.all_lines();
            if (lines.empty()) {
                ++gave_up;  // the saves kept coming: the report dropped its pages, nothing listed
                continue;
            }
            ++passes;
            const auto [t, w] = r.torn(lines);
            torn += t;
            whole = std::max(whole, w);
        } while (std::chrono::steady_clock::now() < until || passes == 0);
        data::close_all();
        // A pass showed the receipts posted before it: the pages were read right.
        std::ofstream(dir.path() + "/reader-" + r.name) << passes << " " << torn << " " << gave_up << "\n";
        std::ofstream(dir.path() + "/whole-" + r.name) << whole << " " << reports::gather_repeats() << "\n";
        return 0;
    }

    // Workstations posting for the run's time beside the readers (forked, each given its
    // name); then every reader's passes, torn receipts and gatherings given up are
    // checked and shown, and the ledger with its indexes is whole.
    void run(const std::vector<std::pair<std::string, std::function<int(std::chrono::steady_clock::time_point)>>>& readers) {
        const int secs = seconds();
        // A saver and a gathering's last try that wait for each other give up after this (a
        // save then fails and is not counted as posted, a gathering is counted as given up):
        // short, so that the run stays short.
        storage::set_tx_lock_wait_ms(2000);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(secs);
        std::vector<pid_t> kids;
        for (int ws = 0; ws < kPosters; ++ws)
            kids.push_back(testsupport::spawn([&, ws] {
                ::alarm(static_cast<unsigned>(secs + 120));
                return poster(ws, until);
            }));
        for (const auto& reader : readers)
            kids.push_back(testsupport::spawn([&] {
                ::alarm(static_cast<unsigned>(secs + 120));
                return reader.second(until);
            }));
        for (std::size_t i = 0; i < kids.size(); ++i)
            EXPECT_EQ(testsupport::wait_exit(kids[i]), 0) << "process " << i;
        storage::set_tx_lock_wait_ms(0);

        long posted = 0;
        for (int ws = 0; ws < kPosters; ++ws) posted += std::atol(first_line("posted" + std::to_string(ws)).c_str());
        EXPECT_GT(posted, 0);
        EXPECT_EQ(static_cast<long>(live("PIUTANG").size()), 2 + 2 * posted);
        for (const auto& reader : readers) {
            const std::string& name = reader.first;
            long passes = 0, torn = -1, gave_up = 0;
            std::istringstream(first_line("reader-" + name)) >> passes >> torn >> gave_up;
            EXPECT_GT(passes, 0) << name;
            EXPECT_EQ(torn, 0) << name;
            std::printf("[ reader   ] %d s, %d posting workstations: %ld receipts posted; %s: %ld passes, %ld torn, "
                        "%ld given up\n",
                        secs, kPosters, posted, name.c_str(), passes, torn, gave_up);
        }
        std::vector<std::string> ix;
        for (const auto& i : books::piutang_layout().indexes) ix.push_back(data + data::upper(i.file) + ".NTX");
        EXPECT_EQ(storage::integrity_check(data + "PIUTANG.DBF", ix), std::vector<std::string>{});
    }
};

TEST_F(IndexOrderReader, PassesInIndexOrderSeeEveryPostedReceiptWhole) {
    if (std::getenv("PIUTANG_READER_LONG_RUN") && !testsupport::slow_tier())
        GTEST_SKIP() << "slow: set PIUTANG_SLOW_TESTS=1 (ctest -L slow)";
    std::vector<std::pair<std::string, std::function<int(std::chrono::steady_clock::time_point)>>> readers;
    for (const char* index : {"PIUTANG3", "PIUTANG4"})
        readers.emplace_back(index, [this, index](auto until) { return reader(index, until); });
    run(readers);
}

// Reports writing their pages as they walk the ledger: the receipts per customer (each
// receipt row a line with its TT) and the balances per invoice (the paid column of the
// two invoices: 100 and 101 per receipt).
TEST_F(IndexOrderReader, ReportsWritingPagesFromAnIndexWalkListEveryPostedReceiptWhole) {
    if (std::getenv("PIUTANG_READER_LONG_RUN") && !testsupport::slow_tier())
        GTEST_SKIP() << "slow: set PIUTANG_SLOW_TESTS=1 (ctest -L slow)";
    shellcore::make_table(data, "OTL_GRP", {{"KODE", 'C', 9}, {"NAMA", 'C', 30}}, {}, {{"OTL_GRP.NTX", "KODE"}});
    shellcore::make_table(data, "OTL_MBR", {{"KODE", 'C', 9}, {"MEMBER", 'C', 9}, {"NAMA", 'C', 30}}, {},
                          {{"OTL_MBR.NTX", "KODE"}, {"OTL_MBR2.NTX", "MEMBER"}});
    const storage::Date from = storage::Date::from_ymd(2024, 3, 1).value(), to = storage::Date::from_ymd(2024, 3, 31).value();
    reports::receipts::LttParams ltt;
    ltt.relasi = "C01";
    ltt.period = {from, to};
    reports::due::Pl121Params pl121;
    pl121.customer = "C01";
    pl121.date = to;
    reports::LedgerTables balances;
    reports::receipts::LttTables receipts;
    auto amount = [](std::string_view s) {
        long v = 0;
        for (char c : s)
            if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
        return v;
    };
    const std::vector<Report> reports_run = {
        {"receipts per customer (PIUTANG2 order)", [&] { return reports::receipts::ltt_open(receipts); },
         [&](reports::Sink& s) { reports::receipts::ltt_text(receipts, ltt, s); },
         [](const Pages& lines) {
             // A receipt row's line: its number, then the TT ("W" and the workstation).
             std::map<std::string, int> rows;
             for (const auto& l : lines)
                 if (l.size() > 12 && l[5] == 'W' && l[4] == ' ') ++rows[l.substr(5, 7)];
             long torn = 0;
             for (const auto& [tt, k] : rows) torn += k != 2;
             return std::pair<long, long>(torn, static_cast<long>(rows.size()) - torn);
         }},
        {"balances per invoice (PIUTANG1 order)", [&] { return reports::due::pl121_open(balances); },
         [&](reports::Sink& s) { reports::due::pl121_text(balances, pl121, s); },
         [&](const Pages& lines) {
             // The paid column (whole rupiahs) of each invoice: receipts counted on each.
             long paid[2] = {-1, -1};
             for (const auto& l : lines)
                 for (int i = 0; i < 2; ++i)
                     if (l.size() >= 113 && l.compare(41, 5, i == 0 ? "INV-1" : "INV-2") == 0)
                         paid[i] = amount(std::string_view(l).substr(97, 16));
             if (paid[0] < 0 || paid[1] < 0 || paid[0] % 100 != 0 || paid[1] % 101 != 0) return std::pair<long, long>(1, 0);
             if (paid[0] / 100 != paid[1] / 101) return std::pair<long, long>(1, 0);
             return std::pair<long, long>(0, paid[0] / 100);
         }},
    };
    std::vector<std::pair<std::string, std::function<int(std::chrono::steady_clock::time_point)>>> readers;
    for (const Report& r : reports_run)
        readers.emplace_back(r.name, [this, &r](auto until) { return report_reader(r, until); });
    run(readers);
    for (const Report& r : reports_run) {
        long whole = 0, again = 0;
        std::istringstream(first_line("whole-" + r.name)) >> whole >> again;
        EXPECT_GT(whole, 0) << r.name;
        std::printf("[ reader   ] %s: %ld receipts in its last pages, %ld tries written again\n", r.name.c_str(), whole,
                    again);
    }
}

}  // namespace
