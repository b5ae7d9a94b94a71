// Receipt form print and posting: the form to a text printer captured in a file, the
// "PIUT-" rows and balances, Monitor and Batal, the print-once rule, the reprint that
// posts again by pairing, two processes printing one receipt at once, and the form on a
// CUPS queue, marked only when its job completed.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "print/print.h"
#include "receipt_fixture.h"
#include "shell/report_output.h"
#include "storage/dbf.h"
#include "support/cupsd.h"
#include "support/faults.h"
#include "support/printed.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace ledgertest;

namespace {

using testsupport::plain_print;

class ClnTest : public ReceiptTest {
protected:
    void SetUp() override {
        ReceiptTest::SetUp();
        printer_file = dir.path() + "/printer.out";
        shell::set_text_printer(print::Target::file(printer_file));
        // KDCB TT TANGGAL CECKING OPERATOR CETAK
        table(books::tt_hdr_layout(), {{"SBY", "S000100", "20240315", "20240314", "KASIR", "F"}});
        // KDCB TT CODE_ID NOTA ID KTR NOMOR GIRO KREDIT URUT
        table(books::tt_dtl_layout(),
              {{"SBY", "S000100", "A01", "INV001", "BS", "GIRO BCA", "BG001", "20240310", "300000", "  1"},
               {"SBY", "S000100", "A01", "INV001", "CS", "TUNAI", "CS001", "20240310", "50000", "  2"},
               {"SBY", "S000100", "A01", "INV001", "DB", "DISKON", "", "", "20000", "  3"},
               {"SBY", "S000100", "A01", "INV001", "DZ", "BIAYA LAIN", "", "", "5000", "  4"},
               {"SBY", "S000100", "B02", "INV002", "BT", "TRANSFER", "TR001", "20240310", "100000", "  5"},
               {"SBY", "S000100", "B02", "INV002", "RB", "RETUR", "RB002", "20240310", "40000", "  6"},
               {"SBY", "S000100", "B02", "INV002", "DP", "PPN", "", "", "10000", "  7"},
               {"SBY", "S000100", "A01", "INV001", "FS", "ABCDEFGHIJKLMNOPQRST", "", "", "1000.50", "  8"}});
    }
    void TearDown() override {
        shell::set_text_printer(std::nullopt);
        ReceiptTest::TearDown();
    }
    // The box: branch, receipt number (seven characters move on), rows per page.
    void choose(const std::string& number = "S000100") {
        text("SBY");
        keys({k::Enter});
        text(number);
        keys({k::Enter});
    }
    // Output choice "Printer", the dialog's three fields, Enter to print.
    void to_printer() { keys({k::Right, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter}); }
    // One run of the receipt print: the receipt chosen, printed to the printer, then Esc.
    void print_to_printer() {
        choose();
        to_printer();
        keys({k::Esc});
        ledger::CLN();
    }
    std::vector<std::string> posted() {
        return rows_of("PIUTANG", {"KDCB", "TT", "TANGGAL", "RELASI", "TIPE", "NOTA", "SALES", "KREDIT", "KTR", "NOMOR",
                                   "GIRO", "TEMPO", "CODE_ID", "PAJAK", "URUT", "FORM", "CECKING", "OPERATOR"},
                       false);
    }
    std::vector<std::string> posted_rows() {
        std::vector<std::string> out;
        for (auto& r : posted())
            if (r.find("|PIUT-|") != std::string::npos && r.rfind("SBY|S000100|", 0) == 0) out.push_back(r);
        return out;
    }
    bool printed_mark() { return rows_of("TT_HDR", {"TT", "CETAK"}) == std::vector<std::string>{"S000100|T"}; }
    std::string printer_file;
};

TEST_F(ClnTest, FormToTheTextPrinterPostsEveryLine) {
    print_to_printer();
    EXPECT_FALSE(vs.term->exhausted());
    // The printer dialog opens alone, not on the edges of the form's box ("┌─┌──┐─┐").
    EXPECT_TRUE(saw("CETAK LAPORAN KE PRINTER"));
    EXPECT_FALSE(saw("\xDA\xC4\xDA"));
    EXPECT_FALSE(saw("\xBF\xC4\xBF"));
    const std::string got = plain_print(testsupport::read_file(printer_file));
    const std::string golden_path = std::string(PROJECT_SOURCE_DIR) + "/tests/ledger/golden/cln_form.txt";
    if (std::getenv("UPDATE_GOLDEN")) std::ofstream(golden_path, std::ios::binary) << got;
    EXPECT_EQ(got, testsupport::read_file(golden_path));
    // Within the form's 225 columns (after the margin of 2), every sum's last digit under
    // the last digit of its column in the rows.
    std::vector<std::string> lines;
    for (std::size_t a = 0, b; a < got.size(); a = b + 1) {
        b = got.find('\n', a);
        if (b == std::string::npos) b = got.size();
        lines.push_back(got.substr(a, b - a));
    }
    std::string row, sub, total;
    for (const auto& l : lines) {
        EXPECT_LE(l.size(), 2u + 225u) << l;
        if (l.find("INV001") != std::string::npos) row = l;
        if (l.find("SUB TOTAL") != std::string::npos && sub.empty()) sub = l;
        if (l.find("T O T A L **") != std::string::npos) total = l;
    }
    auto ends = [](const std::string& l) {
        std::vector<std::size_t> v;
        for (std::size_t i = 0; i + 1 < l.size(); ++i)
            if (std::isdigit(static_cast<unsigned char>(l[i])) && !std::isdigit(static_cast<unsigned char>(l[i + 1])) &&
                l[i + 1] != ',' && l[i + 1] != '.' && l[i + 1] != '-')
                v.push_back(i);
        if (!l.empty() && std::isdigit(static_cast<unsigned char>(l.back()))) v.push_back(l.size() - 1);
        return v;
    };
    std::vector<std::size_t> row_ends = ends(row);
    row_ends.erase(row_ends.begin(), row_ends.begin() + 2);  // the line number and the invoice
    std::vector<std::size_t> sum_ends;
    for (std::size_t e : row_ends)
        if (row[e - 4] != '-' || row[e - 7] != '-') sum_ends.push_back(e);  // not the dates
    EXPECT_EQ(ends(sub), sum_ends) << row << "\n" << sub;
    EXPECT_EQ(ends(total), sum_ends) << row << "\n" << total;

    EXPECT_EQ(posted_rows(),
              (std::vector<std::string>{
                  "SBY|S000100|20240315|C001|TK|INV001|S1|300000.00|BS GIRO BCA|BG001|20240310|20240310|A01|P0001|1|PIUT-|20240315|KASIR",
                  "SBY|S000100|20240315|C001|TK|INV001|S1|50000.00|CS TUNAI|CS001|20240310|20240310|A01|P0001|2|PIUT-|20240315|KASIR",
                  "SBY|S000100|20240315|C001|TK|INV001|S1|20000.00|DB DISKON||||A01|P0001|3|PIUT-|20240315|KASIR",
                  "SBY|S000100|20240315|C001|TK|INV001|S1|5000.00|DZ BIAYA LAIN||||A01|P0001|4|PIUT-|20240315|KASIR",
                  "SBY|S000100|20240315|C001|TK|INV001|S1|1000.50|FS ABCDEFGHIJKLMNOPQ||||A01|P0001|8|PIUT-|20240315|KASIR",
                  "SBY|S000100|20240315|C002|TK|INV002|S1|100000.00|BT TRANSFER|TR001|20240310|20240310|B02|P0002|5|PIUT-|20240315|KASIR",
                  "SBY|S000100|20240315|C002|TK|INV002|S1|40000.00|RB RETUR|RB002|20240310|20240310|B02|P0002|6|PIUT-|20240315|KASIR",
                  "SBY|S000100|20240315|C002|TK|INV002|S1|10000.00|DP PPN||||B02|P0002|7|PIUT-|20240315|KASIR"}));
    // 2,000,000 - 376,000.50 and 500,000 - 150,000.
    EXPECT_EQ(saldo("C001"), storage::Decimal(162399950, 2));
    EXPECT_EQ(saldo("C002"), storage::Decimal(35000000, 2));
    EXPECT_TRUE(printed_mark());
    // The invoice row that carries the receipt's number as a reference is not a posting.
    EXPECT_EQ(reccount("PIUTANG"), 15u);

    // A second print is refused for a user without "\EDP"; nothing changes.
    clear();
    choose();
    keys({k::Esc, k::Esc, k::Esc});
    ledger::CLN();
    EXPECT_TRUE(saw("TT cuma sekali cetak"));
    EXPECT_EQ(reccount("PIUTANG"), 15u);
    EXPECT_EQ(saldo("C001"), storage::Decimal(162399950, 2));
}

TEST_F(ClnTest, MonitorAndBatalPostNothing) {
    choose();
    keys({k::Enter, k::Esc});  // Monitor, then leave the viewer
    keys({k::Esc});            // Batal
    keys({k::Esc});
    ledger::CLN();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("NOMOR TT : SBY / S000100"));
    EXPECT_TRUE(posted_rows().empty());
    EXPECT_EQ(saldo("C001"), storage::Decimal(200000000, 2));
    EXPECT_FALSE(printed_mark());
    EXPECT_TRUE(testsupport::read_file(printer_file).empty());
}

TEST_F(ClnTest, ReprintAfterRemovingALineTakesOutItsLedgerRowAndGivesItsAmountBack) {
    print_to_printer();
    ASSERT_TRUE(printed_mark());
    const auto before = reccount("PIUTANG");

    // A corrected receipt: the cost line is gone, the discount line is now 25,000.
    {
        storage::Workspace w;
        auto& d = w.use(data + "TT_DTL.DBF", "D");
        for (d.go_top(); !d.eof(); d.skip()) {
            if (d.str("ID") == "DZ") d.delete_record();
            if (d.str("ID") == "DB") d.put("KREDIT", storage::Decimal(2500000, 2));
            d.flush();
        }
    }
    data::g().PROGKODE = "M\\EDP";
    data::g().MKODEP = data::pad("M\\EDP", 50);
    std::remove(printer_file.c_str());
    print_to_printer();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_FALSE(testsupport::read_file(printer_file).empty());
    EXPECT_EQ(reccount("PIUTANG"), before);
    auto rows = posted_rows();
    ASSERT_EQ(rows.size(), 7u);
    for (const auto& r : rows) EXPECT_EQ(r.find("DZ"), std::string::npos) << r;
    // 2,000,000 - (300,000 + 50,000 + 25,000 + 1,000.50).
    EXPECT_EQ(saldo("C001"), storage::Decimal(162399950 + 500000 - 500000, 2));
    EXPECT_EQ(saldo("C002"), storage::Decimal(35000000, 2));

    // The same reprint once more posts the same rows again, no more.
    print_to_printer();
    EXPECT_EQ(reccount("PIUTANG"), before);
    EXPECT_EQ(posted_rows().size(), 7u);
    EXPECT_EQ(saldo("C001"), storage::Decimal(162399950, 2));
}

TEST_F(ClnTest, ReprintMovesAChangedCustomerAndAppendsAnAddedLine) {
    print_to_printer();
    ASSERT_TRUE(printed_mark());
    const auto before = reccount("PIUTANG");
    // The cost line now settles C002's invoice, and a cash line is added.
    {
        storage::Workspace w;
        auto& d = w.use(data + "TT_DTL.DBF", "D");
        for (const char* ix : {"TT_DTL1.NTX", "TT_DTL2.NTX", "TT_DTL3.NTX"}) d.set_index(data + ix);
        d.set_order(0);
        for (d.go_top(); !d.eof(); d.skip()) {
            if (d.str("ID") == "DZ") d.put("NOTA", std::string("INV002"));
            d.flush();
        }
        d.append_blank();
        for (auto [f, v] : std::vector<std::pair<const char*, const char*>>{
                 {"KDCB", "SBY"}, {"TT", "S000100"}, {"CODE_ID", "B02"}, {"NOTA", "INV002"}, {"ID", "CS"},
                 {"KTR", "TUNAI"}, {"NOMOR", "CS001"}, {"URUT", "  9"}})
            d.put(f, std::string(v));
        d.put("KREDIT", storage::Decimal(700000, 2));
        d.flush();
    }
    data::g().PROGKODE = "M\\EDP";
    print_to_printer();
    EXPECT_EQ(reccount("PIUTANG"), before + 1);
    EXPECT_EQ(posted_rows().size(), 9u);
    // C001 gets the 5,000 back; C002 pays it and the 7,000 cash line.
    EXPECT_EQ(saldo("C001"), storage::Decimal(162399950 + 500000, 2));
    EXPECT_EQ(saldo("C002"), storage::Decimal(35000000 - 500000 - 700000, 2));
}

// The form on a CUPS queue: the receipt is marked and posted only when the scheduler
// says its job completed; a held job cancelled with Esc and a job the backend aborted
// leave it as it was, with a message.
TEST_F(ClnTest, OnACupsQueueOnlyACompletedJobMarksAndPostsTheReceipt) {
    using namespace std::chrono_literals;
    testsupport::PrivateCupsd cupsd;
    if (std::string why = cupsd.start(); !why.empty()) GTEST_SKIP() << why;
    testsupport::LoopbackPrinter paper;
    ASSERT_TRUE(cupsd.add_outcome_queues(paper.port()));
    auto unchanged = [&](const char* what) {
        EXPECT_FALSE(printed_mark()) << what;
        EXPECT_TRUE(posted_rows().empty()) << what;
        EXPECT_EQ(saldo("C001"), storage::Decimal(200000000, 2)) << what;
    };

    // A stopped printer: the job waits in the queue while row 24 says so; Esc cancels it.
    shell::set_text_printer(print::Target::cups("DIAM"));
    choose();
    to_printer();
    pause(2s);
    keys({k::Esc});    // cancel the waiting job
    keys({k::Enter});  // its message
    keys({k::Esc});    // Batal in the output choice
    keys({k::Esc});    // leave the box
    ledger::CLN();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Mencetak... job 1 (DIAM): menunggu giliran")) << cupsd.log();
    EXPECT_TRUE(saw("Cetak dibatalkan; dokumen tidak ditandai tercetak"));
    EXPECT_EQ(print::job_status(1).state, print::JobState::Cancelled);
    unchanged("held and cancelled");

    // A printer that never answers: the backend gives up and the job is aborted.
    clear();
    shell::set_text_printer(print::Target::cups("MATI"));
    choose();
    to_printer();
    pause(60s);        // time for the backend to give up
    keys({k::Enter});  // the message
    keys({k::Esc, k::Esc});
    ledger::CLN();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Job cetak gagal")) << cupsd.log();
    EXPECT_TRUE(saw("dokumen tidak ditandai tercetak"));
    unchanged("aborted");

    // A printer that takes the job: marked and posted once it completed.
    clear();
    shell::set_text_printer(print::Target::cups("JALAN"));
    choose();
    to_printer();
    pause(60s);
    keys({k::Esc});
    ledger::CLN();
    EXPECT_FALSE(vs.term->exhausted());
    const auto got = paper.wait_for(1);
    ASSERT_EQ(got.size(), 1u) << cupsd.log();
    EXPECT_NE(plain_print(got[0]).find("NOMOR TT : SBY / S000100"), std::string::npos);
    EXPECT_TRUE(printed_mark());
    EXPECT_EQ(posted_rows().size(), 8u);
    EXPECT_EQ(saldo("C001"), storage::Decimal(162399950, 2));
}

TEST_F(ClnTest, TwoProcessesPrintingOneReceiptPostItOnce) {
    auto child = [this](int n, int go_fd) -> pid_t {
        pid_t pid = fork();
        if (pid != 0) return pid;
        char c;
        if (read(go_fd, &c, 1) != 1) _exit(9);
        const std::string out = dir.path() + "/printer" + std::to_string(n) + ".out";
        shell::set_text_printer(print::Target::file(out));
        os::set_drive_root(dir.path() + "/drive" + std::to_string(n));
        real_time_slices(std::chrono::milliseconds(10));
        choose();
        // The holder of the receipt stays in the output choice a while before printing.
        pause(std::chrono::milliseconds(3000));
        to_printer();
        keys({k::Esc});
        ledger::CLN();
        _exit(testsupport::read_file(out).empty() ? 0 : 1);
    };
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t a = child(1, p[0]);
    pid_t b = child(2, p[0]);
    ASSERT_EQ(write(p[1], "gg", 2), 2);
    int sa = 0, sb = 0;
    waitpid(a, &sa, 0);
    waitpid(b, &sb, 0);
    close(p[0]);
    close(p[1]);
    ASSERT_TRUE(WIFEXITED(sa) && WIFEXITED(sb));
    EXPECT_EQ(WEXITSTATUS(sa) + WEXITSTATUS(sb), 1);
    EXPECT_EQ(posted_rows().size(), 8u);
    EXPECT_EQ(reccount("PIUTANG"), 15u);
    EXPECT_EQ(saldo("C001"), storage::Decimal(162399950, 2));
    EXPECT_TRUE(printed_mark());
}

// The customers' balances are part of the posting: when one cannot be written (another
// workstation holds the customer's record longer than a save waits, the server refuses
// the record's lock, or the write fails) nothing of the posting stays (no "PIUT-" row, the receipt not marked printed, balances,
// giros and receipt lines as they were) and the clerk is told why.
TEST_F(ClnTest, ABalanceThatCannotBeWrittenLeavesNothingOfThePosting) {
    const std::string ddir = data.substr(0, data.size() - 1);
    std::vector<testsupport::TableFiles> tables;
    for (const books::TableLayout* l :
         {&books::tt_hdr_layout(), &books::tt_dtl_layout(), &books::giro_layout(), &books::piutang_layout()}) {
        testsupport::TableFiles t{l->name + ".DBF", {}};
        for (const auto& i : l->indexes) t.ntx.push_back(upper(i.file) + ".NTX");
        tables.push_back(t);
    }
    tables.push_back({"RELASI.DBF", {"RELASI.NTX"}});
    testsupport::TempDir before;
    testsupport::copy_dir(ddir, before.path());
    const std::string untouched = testsupport::snapshot(ddir, tables);
    storage::set_tx_lock_wait_ms(300);

    enum class Way { Held, LockRefused, WriteFailed };
    for (const Way way : {Way::Held, Way::LockRefused, Way::WriteFailed}) {
        const bool held = way == Way::Held;
        SCOPED_TRACE(held ? "customer held by another workstation"
                          : way == Way::LockRefused ? "lock of a balance refused" : "failed write of a balance");
        testsupport::copy_dir(before.path(), ddir);
        shown24.clear();
        testsupport::Channel ready, release;
        pid_t other = -1;
        bool failed = false;  // without the holder, the first write of a customer's row fails
        if (held) {
            other = testsupport::spawn([&] {
                storage::Workspace w;
                storage::WorkArea& r = w.use(data + "RELASI.DBF", "R");
                for (r.go_top(); !r.eof(); r.skip(1))
                    if (trimmed(r.str("RELASI")) == "C002") r.lock_record();
                ready.send();
                release.recv();
                return 0;
            });
            ready.recv();
        } else if (way == Way::LockRefused) {
            // The lock call itself fails, as on a server whose lock service is down: the
            // record lock reports it and gives up without throwing.
            storage::set_lock_fault_hook([](const std::string& path, std::uint64_t off) {
                return path.ends_with("RELASI.DBF") && off >= storage::kRecordLockBase ? ENOLCK : 0;
            });
        } else {
            storage::set_write_fault_hook([&failed](const std::string& path, std::size_t b) -> std::size_t {
                if (failed || !path.ends_with("RELASI.DBF")) return b;
                failed = true;
                return 0;
            });
        }
        choose();
        to_printer();
        keys({k::Enter});  // the cause
        keys({k::Esc});
        ledger::CLN();
        storage::set_write_fault_hook({});
        storage::set_lock_fault_hook({});
        if (held) {
            release.send();
            EXPECT_EQ(testsupport::wait_exit(other), 0);
        }
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(saw24(held                      ? "File sedang dipakai, silakan simpan ulang"
                          : way == Way::LockRefused ? "Record tidak dapat dikunci"
                                                    : "Data tidak disimpan"));
        EXPECT_EQ(testsupport::snapshot(ddir, tables), untouched);
        EXPECT_EQ(testsupport::integrity(ddir, tables), std::vector<std::string>{});
    }
    storage::set_tx_lock_wait_ms(0);
}

}  // namespace
