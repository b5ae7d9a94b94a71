// A report walking the ledger in an index's order, as its gathering does, beside
// workstations posting receipts of two rows each: every pass sees each receipt whole
// (both rows or none), in PIUTANG3 order (invoice) and in PIUTANG4 order (receipt).
// A short run here; PIUTANG_SLOW_TESTS=1 runs it for PIUTANG_READER_SECONDS (default 60).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "books/receipts.h"
#include "receivable_entry_fixture.h"
#include "reports/kernel/gather.h"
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
                    return books::post_receipt("P", tt, day, lines, books::ReceiptKind::Payment, day, "WS");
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
        while (std::chrono::steady_clock::now() < until) {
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
};

TEST_F(IndexOrderReader, PassesInIndexOrderSeeEveryPostedReceiptWhole) {
    if (std::getenv("PIUTANG_READER_LONG_RUN") && !testsupport::slow_tier())
        GTEST_SKIP() << "slow: set PIUTANG_SLOW_TESTS=1 (ctest -L slow)";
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
    for (const char* index : {"PIUTANG3", "PIUTANG4"})
        kids.push_back(testsupport::spawn([&, index] {
            ::alarm(static_cast<unsigned>(secs + 120));
            return reader(index, until);
        }));
    for (std::size_t i = 0; i < kids.size(); ++i)
        EXPECT_EQ(testsupport::wait_exit(kids[i]), 0) << "process " << i;
    storage::set_tx_lock_wait_ms(0);

    long posted = 0;
    for (int ws = 0; ws < kPosters; ++ws) posted += std::atol(first_line("posted" + std::to_string(ws)).c_str());
    EXPECT_GT(posted, 0);
    EXPECT_EQ(static_cast<long>(live("PIUTANG").size()), 2 + 2 * posted);
    for (const char* index : {"PIUTANG3", "PIUTANG4"}) {
        long passes = 0, torn = -1, gave_up = 0;
        std::istringstream(first_line(std::string("reader-") + index)) >> passes >> torn >> gave_up;
        EXPECT_GT(passes, 0) << index;
        EXPECT_EQ(torn, 0) << index;
        std::printf("[ reader   ] %d s, %d posting workstations: %ld receipts posted; %s order: %ld passes, %ld torn, "
                    "%ld given up\n",
                    secs, kPosters, posted, index, passes, torn, gave_up);
    }
    std::vector<std::string> ix;
    for (const auto& i : books::piutang_layout().indexes) ix.push_back(data + data::upper(i.file) + ".NTX");
    EXPECT_EQ(storage::integrity_check(data + "PIUTANG.DBF", ix), std::vector<std::string>{});
}

}  // namespace
