// Text report pages: names, printed pages with their markers and boxes, the output
// choice, the viewer and the copy to a file.
#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "report_fixture.h"
#include "shell/report_dir.h"
#include "storage/file.h"

using namespace shell;
using namespace data;
using namespace reporttest;
namespace fs = std::filesystem;

namespace {


const std::string kNL = "\r\n";
const std::string kStamp = "15-03-2024, 12:34:56";
const std::string kMark = "\xFF";
// What a text job ends with: DC2 (condensed off) and ESC P (elite off).
const std::string kNormalAgain = "\x12\x1bP";

class TextReportTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        g().STP[5] = "Budi";
        g().STP[6] = "Ani Wijaya";
    }
    // `pages` pages of `lines` lines each ("Pp baris i", padded to the width with ".").
    void build(TextReport& r, int pages, int lines, int width) {
        for (int p = 1; p <= pages; ++p) {
            for (int i = 1; i <= lines; ++i) {
                std::string l = "P" + std::to_string(p) + " baris " + std::to_string(i);
                l.resize(static_cast<std::size_t>(width), '.');
                r.line(l);
            }
            r.page_break();
        }
    }
    std::vector<std::string> rows_of(const std::string& dump) {
        std::vector<std::string> rows;
        for (std::size_t p = 0; p < dump.size();) {
            auto e = dump.find('\n', p);
            rows.push_back(dump.substr(p, e - p));
            p = e == std::string::npos ? dump.size() : e + 1;
        }
        return rows;
    }
};

TEST_F(TextReportTest, NamesAndTheWorkDirectory) {
    fs::remove_all(workdir);  // made again when missing
    EXPECT_EQ(CIPTAFILE(), data::report_dir() + "\\I01");
    EXPECT_TRUE(fs::is_directory(workdir));
    std::ofstream(workdir + "/i011.TXT") << "x";  // any case counts
    EXPECT_EQ(CIPTAFILE(), data::report_dir() + "\\I02");
    EXPECT_EQ(text_page_file(data::report_dir() + "\\I02", 12), data::report_dir() + "\\I0212.txt");
    {
        TextReport r;
        EXPECT_EQ(r.base(), data::report_dir() + "\\I02");
        build(r, 2, 3, 40);
        r.page_break();  // a break without lines is no page
        EXPECT_EQ(r.pages(), 2);
        EXPECT_TRUE(r.ok());
        // The pages are in the report's spool: no file of their own.
        EXPECT_EQ(work_files(), std::vector<std::string>{"i011.TXT"});
        EXPECT_EQ(MEMBACAFILE(data::report_dir() + "\\I02", 2, 10), (std::vector<std::string>{"P2 baris 1", "P2 baris 2", "P2 baris 3"}));
    }
    // Gone with the report; other files stay.
    EXPECT_EQ(work_files(), std::vector<std::string>{"i011.TXT"});
}

// Two reports alive at once each read their own pages by their own base, and leave
// nothing behind when they go.
TEST_F(TextReportTest, ReportsAliveTogetherReadTheirOwnPages) {
    std::ofstream(workdir + "/keep.txt") << "x";
    {
        TextReport first;
        build(first, 300, 2, 20);
        TextReport second;
        EXPECT_NE(second.base(), first.base());
        build(second, 2, 1, 10);
        EXPECT_EQ(first.pages(), 300);
        EXPECT_EQ(MEMBACAFILE(first.base(), 300, 0),
                  (std::vector<std::string>{"P300 baris 1........", "P300 baris 2........"}));
        EXPECT_EQ(MEMBACAFILE(second.base(), 2, 0), std::vector<std::string>{"P2 baris 1"});
        EXPECT_EQ(MEMBACAFILE(second.base(), 3, 0), std::vector<std::string>{});
    }
    EXPECT_EQ(work_files(), std::vector<std::string>{"keep.txt"});
}

TEST(TextPrint, MarkersWidthAndBoxes) {
    data::reset_state();
    os::set_clock([] { return shellcore::fixed_time(); });
    setenv("TZ", "UTC", 1);
    tzset();
    g().STP[5] = "Budi";
    g().STP[6] = "Ani Wijaya";
    const std::vector<std::string> lines = {"JUDUL   " + kMark + "   ", "biasa  ", "kode 252\xFC", "akhir\xFB  "};
    const std::string body = kNL + "\x1bG\x1b" "4\x0fJUDUL\x1bH\x1b" "5" + kNL + "\x0f" "biasa" + kNL + "\x0f" "kode 252" +
                             kNL + "\x0f" "akhir";
    const std::string box3 =
        kNL + "*-----------------------------------------------------------------*" + kNL +
        "|     DIBUAT    |TGL. |   DIPERIKSA   |TGL. | MENGETAHUI    |TGL. |" + kNL +
        "|---------------|-----|---------------|-----|---------------|-----|" + kNL +
        "|               |     |               |     |               |     |" + kNL +
        "|               |     |               |     |               |     |" + kNL +
        "|Sutrisno Hadi Pr|     |Budi           |     |Ani Wijaya     |     |" + kNL +
        "*-----------------------------------------------------------------*";
    // The signer's name is cut at 15 characters.
    std::string want_box = box3;
    want_box.replace(want_box.find("Sutrisno Hadi Pr"), 16, "Sutrisno Hadi P");
    struct Case {
        int width, page, pages;
        bool receipt, nosig;
        std::string want;
    };
    const std::vector<Case> cases = {
        {136, 2, 2, false, false, body + want_box + kNL + "Dicetak : " + kStamp + "  Halaman : 2/2\f"},
        {136, 1, 2, false, false, body + kNL + "Dicetak : " + kStamp + "  Halaman : 1/2\f"},
        {136, 2, 2, false, true, body + kNL + "Dicetak : " + kStamp + "  Halaman : 2/2\f"},
        {136, 1, 2, true, false,
         body + kNL + kNL + "  Paraf" + kNL + kNL + kNL + kNL + kNL + "Dicetak : " + kStamp + "\f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CETAKKERTAS(lines, c.width, c.page, c.pages, "Sutrisno Hadi Prakoso", c.receipt, c.nosig), c.want)
            << c.page << c.receipt << c.nosig;
    // The four-column receipt box under the last page.
    const std::string r = CETAKKERTAS({"x"}, 80, 1, 1, "Sutrisno", true, false);
    EXPECT_NE(r.find(kNL + "|     DIBUAT    |TGL. |   DIPERIKSA   |TGL. | MENGETAHUI    |TGL. | YANG MENERIMA |TGL. |" + kNL),
              std::string::npos);
    EXPECT_NE(r.find(kNL + "|Sutrisno       |     |Budi           |     |Ani Wijaya     |     |               |     |" + kNL +
                     "*---------------------------------------------------------------------------------------*"),
              std::string::npos);
    EXPECT_EQ(r.find("Paraf"), std::string::npos);
    EXPECT_EQ(r.find("Halaman"), std::string::npos);
    // Wider than 235 columns: elite before condensed on every line; 235 itself is not.
    EXPECT_EQ(CETAKKERTAS({"a", "b" + kMark}, 236, 1, 1, "", false, true),
              kNL + "\x1bM\x0f" "a" + kNL + "\x1bG\x1b" "4\x1bM\x0f" "b\x1bH\x1b" "5" + kNL + "Dicetak : " + kStamp +
                  "  Halaman : 1/1\f");
    EXPECT_EQ(CETAKKERTAS({"a"}, 235, 1, 1, "", false, true).substr(0, 4), kNL + "\x0f" "a");
    // The visible part: elite, fixed columns and the columns from the offset.
    EXPECT_EQ(CETAKSEBAGIAN(std::vector<std::string>{"0123456789ABCDEFGHIJ   "}, 3, 5, 1, 4),
              kNL + "\x1bM012" "89ABCDEFGHIJ" + kNL + "Dicetak : " + kStamp + " Halaman : -= 1/4 =-\x1bP\f");
    os::set_clock({});
}

TEST_F(TextReportTest, PrinterCopiesPrintPagesInTurn) {
    TextReport r;
    build(r, 3, 2, 20);
    // Printer: pages 1-2, two copies, no stop; then Batal.
    keys({'P', key::CtrlY});
    text("1-2");
    keys({key::Enter});
    text("2");
    keys({key::Enter, key::Enter, key::Enter, 'B'});
    r.LAPORAN(20, "KARTU PIUTANG");
    EXPECT_TRUE(saw("Cetak Laporan KARTU PIUTANG"));
    EXPECT_TRUE(saw("CETAK LAPORAN KE PRINTER"));
    std::vector<std::string> order;
    const std::string out = printed();
    for (std::size_t p = out.find("Halaman : "); p != std::string::npos; p = out.find("Halaman : ", p + 1))
        order.push_back(out.substr(p + 10, 3));
    EXPECT_EQ(order, (std::vector<std::string>{"1/3", "2/3", "1/3", "2/3"}));
    EXPECT_NE(out.find("\x0fP2 baris 2.........."), std::string::npos);
    EXPECT_EQ(out.find("DIBUAT"), std::string::npos);  // page 3 was not printed
    EXPECT_TRUE(work_files().empty());
    // Every line went condensed (SI); the job ends with the printer back in normal
    // pitch (DC2) and elite off, once, after the last page.
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out.substr(out.size() - 4), "\f" + kNormalAgain);
    EXPECT_LT(out.rfind('\x0f'), out.rfind('\x12'));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\x12'), 1);
}

TEST_F(TextReportTest, ViewerPagesAndKeys) {
    TextReport r;
    build(r, 3, 30, 150);
    r.line("short page");  // page 4: one line, nothing scrolls
    // Fixed column 6 (five fixed), 2 header lines (three stay in view).
    keys({'M'});
    keys({key::Down, key::Down, key::Right});
    keys({key::CtrlRight});
    keys({key::F1, 'x'});
    keys({key::CtrlEnter, key::CtrlY});
    text("4");
    keys({key::Enter, key::Down, key::PgDn, key::End});
    keys({key::CtrlEnter, key::CtrlY});
    text("0");
    keys({key::Enter});
    keys({key::CtrlPgDn, key::CtrlPgUp});
    keys({key::Esc, 'B'});
    std::vector<std::string> seen;
    vs.term->on_present([&] { seen.push_back(vs.term->dump_text()); });
    r.LAPORAN(150, "KARTU PIUTANG", 6, 2);
    bool top = false, scrolled = false, panned = false, wide = false, help = false, short_page = false, empty = false;
    for (const auto& d : seen) {
        auto rows = rows_of(d);
        if (rows.size() < 25) continue;
        if (rows[1].rfind("File : " + workdir + "/I011.txt", 0) == 0 && rows[1].substr(65, 10) == "Hal. : 1/4" &&
            rows[23].find("F1 - Petunjuk") != std::string::npos && rows[2].rfind("P1 baris 1.", 0) == 0 &&
            rows[5].rfind("P1 baris 4.", 0) == 0)
            top = true;
        if (rows[4].rfind("P1 baris 3.", 0) == 0 && rows[5].rfind("P1 baris 6.", 0) == 0) scrolled = true;
        if (rows[5].rfind("P1 bais 6..", 0) == 0) panned = true;
        if (rows[5].rfind("P1 ba" + std::string(20, '.'), 0) == 0) wide = true;
        if (rows[23].find("tekan sembarang tombol") != std::string::npos && d.find("Ke halaman sebelumnya") != std::string::npos)
            help = true;
        if (rows[1].find("I014.txt") != std::string::npos && rows[2].rfind("short ", 0) == 0) short_page = true;
        if (rows[1].substr(65, 10) == "Hal. : 0/4" && rows[2].find_first_not_of(' ') == std::string::npos) empty = true;
    }
    EXPECT_TRUE(top);
    EXPECT_TRUE(scrolled);
    EXPECT_TRUE(panned);
    EXPECT_TRUE(wide);
    EXPECT_TRUE(help);
    EXPECT_TRUE(short_page);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& d) {
        return d.find("Halaman ke :") != std::string::npos;
    }));
}

TEST_F(TextReportTest, PageCounterOfThousandsOfPagesIsShownWhole) {
    const std::string base = shell::CIPTAFILE();
    std::ofstream(os::to_local(shell::text_page_file(base, 1))) << "baris satu\n";
    keys({'M', key::CtrlEnter, key::CtrlY});
    text("2660");
    keys({key::Enter, key::Esc, 'B'});
    std::vector<std::string> seen;
    vs.term->on_present([&] { seen.push_back(vs.term->dump_text()); });
    shell::LAPORAN(base, 80, 2660, "TES");
    bool whole = false;
    for (const auto& d : seen) {
        auto rows = rows_of(d);
        if (rows.size() < 25) continue;
        if (rows[1].size() >= 80 && rows[1].substr(64, 16) == "Hal. : 2660/2660") whole = true;
    }
    EXPECT_TRUE(whole);
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(TextReportTest, SmallPageAndNarrowReportStayPut) {
    TextReport r;
    build(r, 1, 20, 80);
    keys({'M', key::Down, key::PgDn, key::Right, key::CtrlRight, key::End});
    std::vector<std::string> seen;
    vs.term->on_present([&] { seen.push_back(vs.term->dump_text()); });
    keys({key::Esc, 'B'});
    r.LAPORAN(80, "TES");
    for (const auto& d : seen) {
        auto rows = rows_of(d);
        if (rows.size() < 25 || rows[1].rfind("File :", 0) != 0) continue;
        EXPECT_EQ(rows[2].substr(0, 12), "P1 baris 1..");
        EXPECT_EQ(rows[21].substr(0, 12), "P1 baris 20.");
    }
}

TEST_F(TextReportTest, ViewerF10AndF9AndCopyToFile) {
    TextReport r;
    r.line("JUDUL" + kMark);
    r.line("0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789");
    r.line("kolom tiga   ");
    keys({'M', key::F10, key::Esc});
    keys({'C'});
    text("salin");
    keys({key::Enter});
    text("C:\\KELUAR");
    keys({key::Enter});
    text("Y");
    keys({'B'});
    r.LAPORAN(85, "TES");
    const std::string out = printed();
    const std::string first = kNL + "\x1bG\x1b" "4\x0fJUDUL\x1bH\x1b" "5" + kNL;
    EXPECT_EQ(out.substr(0, first.size()), first);
    EXPECT_NE(out.find("DIBUAT"), std::string::npos);
    // The copy: lines cut at the report width, without trailing blanks or the marker.
    EXPECT_EQ(slurp(os::to_local("C:\\KELUAR\\salin")),
              "JUDUL\r\n0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ01234\r\n"
              "kolom tiga\r\n");
    // F9: the part in view.
    fs::remove(printer_file);
    TextReport r2;
    r2.line("0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789");
    keys({'M', key::Right, key::Right, key::F9, key::Esc, 'B'});
    r2.LAPORAN(90, "TES", 3);
    EXPECT_EQ(printed(), kNL + "\x1bM01" "456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ01" +
                             kNL + "Dicetak : " + kStamp + " Halaman : -= 1/1 =-\x1bP\f" + kNormalAgain);
}

// The printer dialog of the text pages: its box, heading and fields where they stand.
TEST_F(TextReportTest, PrinterDialogBox) {
    TextReport r;
    build(r, 3, 2, 20);
    keys({'P', key::Enter, key::Enter, key::Enter, 'x', 'B'});  // not printed: any key but Enter
    const std::vector<std::string> rows = printer_dialog_rows([&] { r.LAPORAN(20, "KARTU PIUTANG"); });
    ASSERT_GE(rows.size(), 50u);  // the text rows, then the attributes
    const std::vector<std::string> box = printer_box(41, "       CETAK LAPORAN KE PRINTER");
    for (std::size_t i = 0; i < box.size(); ++i) EXPECT_EQ(rows[8 + i].substr(20, 41), box[i]) << "row " << 8 + i;
    EXPECT_TRUE(printed().empty());
}

}  // namespace

// Pages held in memory and, beyond its budget, in the spool's file: read back they are
// whole and in order, small and wide ones alike.
TEST_F(TextReportTest, PagesReadBackWholeAndInOrderFromMemoryAndFromTheSpoolFile) {
    for (const int width : {30, 200000}) {  // small pages, and pages of which few fill the queue
        TextReport r;
        const int pages = width > 1000 ? 12 : 700, lines = 5;
        build(r, pages, lines, width);
        for (int p : {1, pages / 2, pages}) {
            const auto got = MEMBACAFILE(r.base(), p, 0);
            ASSERT_EQ(got.size(), static_cast<std::size_t>(lines)) << "page " << p;
            for (int i = 1; i <= lines; ++i) {
                std::string want = "P" + std::to_string(p) + " baris " + std::to_string(i);
                want.resize(static_cast<std::size_t>(width), '.');
                EXPECT_EQ(got[static_cast<std::size_t>(i - 1)], want);
            }
        }
        EXPECT_TRUE(r.ok());
        for (int p = 1; p <= pages; ++p) {
            const auto got = MEMBACAFILE(r.base(), p, 0);
            ASSERT_EQ(got.size(), static_cast<std::size_t>(lines)) << "page " << p;
            ASSERT_EQ(got.back().size(), static_cast<std::size_t>(width)) << "page " << p;
        }
        EXPECT_EQ(MEMBACAFILE(r.base(), pages + 1, 0), std::vector<std::string>{});
        // Held in memory, or (the wide pages) in a spool file that has no name.
        EXPECT_EQ(work_files(), std::vector<std::string>{});
    }
}

// A report dropped half-way (Esc while it is built) leaves no writer behind and its
// pages go; the next report takes a base of its own meanwhile.
TEST_F(TextReportTest, AbandonedReportLeavesNoWriterAndNoPages) {
    auto threads = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
        return n;
    };
    auto gone = [&] {
        for (int wait = 0; wait < 500 && !work_files().empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return work_files().empty();
    };
    { TextReport warm; build(warm, 100, 1, 10); }  // the eraser's own thread started
    ASSERT_TRUE(gone());
    const std::size_t before = threads();
    {
        TextReport r;
        build(r, 500, 40, 120);
        r.line("half a page");
    }
    EXPECT_EQ(threads(), before);
    EXPECT_TRUE(gone());
}

// A spool that cannot be written (the disk full, or its name taken by a directory)
// reaches the clerk: ok() false with the message, and the output choice shows the
// message instead of a report with pages missing; nothing is left behind.
TEST_F(TextReportTest, FailedSpoolWriteReachesTheClerk) {
    struct Case {
        bool full;
        std::string message;
    };
    for (const Case& c : {Case{true, "Gagal menulis "}, Case{false, "tidak bisa dibuat"}}) {
        SCOPED_TRACE(c.message);
        const std::string spool = os::to_local(CIPTAFILE()) + ".spl";
        {
            TextReport r;
            ASSERT_EQ(os::to_local(r.base()) + ".spl", spool);
            if (c.full)
                storage::set_write_fault_hook([](const std::string& path, std::size_t n) -> std::size_t {
                    return path.size() > 4 && path.substr(path.size() - 4) == ".spl" ? n / 2 : n;
                });
            else
                fs::create_directory(spool);
            build(r, 9, 5, 200000);  // more than the spool holds in memory
            storage::set_write_fault_hook({});
            EXPECT_FALSE(r.ok());
            EXPECT_NE(r.message().find(c.message), std::string::npos) << r.message();
            EXPECT_NE(r.message().find(spool), std::string::npos) << r.message();
            r.LAPORAN(40, "TES");
            EXPECT_TRUE(saw24(c.message));
            EXPECT_FALSE(saw("Cetak Laporan TES"));
        }
        if (!c.full) fs::remove(spool);
        EXPECT_EQ(work_files(), std::vector<std::string>{});
    }
}
