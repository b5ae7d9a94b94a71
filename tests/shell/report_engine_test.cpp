// The line-buffer engine: page tables, print codes, the output choice, the text-printer
// dialog, the viewer and the copy to a file.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "report_fixture.h"

using namespace shell;
using namespace data;
using namespace reporttest;
namespace fs = std::filesystem;

namespace {


const std::string kStamp = "15-03-2024, 12:34:56";
const std::string kNL = "\r\n";

std::string box_bytes(const std::string& margin) {
    std::string b;
    for (const auto& l : signature_box()) b += kNL + margin + l;
    return b;
}

class EngineTest : public ReportTest {
protected:
    // A report of `pages` pages; page p holds "JUDUL p" (bold condensed) and `lines` lines.
    std::string build(LineReport& r, int pages, int lines = 2, int width = 0) {
        for (int p = 1; p <= pages; ++p) {
            EXPECT_TRUE(r.new_page());
            EXPECT_TRUE(r.line("JUDUL " + std::to_string(p), "CB"));
            for (int i = 1; i <= lines; ++i) {
                std::string l = "p" + std::to_string(p) + " baris " + std::to_string(i);
                if (width > 0) {
                    l.resize(static_cast<std::size_t>(width), '.');
                    l.back() = '|';
                }
                EXPECT_TRUE(r.line(l, i % 2 ? "r" : ""));
            }
        }
        return r.base();
    }
};

TEST(EngineCodes, EachLetterAndTheirOrder) {
    struct Case {
        std::string detek, before, after;
    };
    const std::vector<Case> cases = {
        {"", "", ""},
        {"N", "\x12", ""},
        {"C", "\x0f", "\x12"},
        {"S", "\x1bM", "\x1bP"},
        {"L", "\x0e", "\x14"},
        {"B", "\x1b" "E", "\x1b" "F"},
        {"D", "\x1bG", "\x1bH"},
        {"M", "\x1b" "4", "\x1b" "5"},
        {"G", "\x1b-1", "\x1b-0"},
        {"H", "\x1bw1", "\x1bw0"},
        {"CB", "\x0f\x1b" "E", "\x12\x1b" "F"},
        {"BC", "\x0f\x1b" "E", "\x12\x1b" "F"},  // the table's order, not the text's
        {"HGMDBLSCN", "\x12\x0f\x1bM\x0e\x1b" "E\x1bG\x1b" "4\x1b-1\x1bw1",
         "\x12\x1bP\x14\x1b" "F\x1bH\x1b" "5\x1b-0\x1bw0"},
        {"rgbymo", "", ""},  // colour letters print nothing
        {"Cr", "\x0f", "\x12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codes_before(c.detek), c.before) << c.detek;
        EXPECT_EQ(codes_after(c.detek), c.after) << c.detek;
    }
}

TEST(EngineCodes, ScreenColourOfALine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "w/n"}, {"CB", "w/n"}, {"r", "r+/n"}, {"g", "g+/n"}, {"b", "b+/n"}, {"y", "gr+/n"},
        {"m", "br+/n"}, {"o", "bg+/n"}, {"om", "br+/n"}, {"gr", "r+/n"}, {"Cy", "gr+/n"},
    };
    for (const auto& [d, c] : cases) EXPECT_EQ(line_colour(d), c) << d;
}

TEST(PageRange, TextToPages) {
    struct Case {
        std::string text;
        int pages;
        std::vector<int> want;
    };
    const std::vector<Case> cases = {
        {"3", 5, {3}},
        {"2-", 5, {2, 3, 4, 5}},
        {"0", 5, {}},
        {"", 5, {}},
        {"abc", 5, {}},
        {"1-5", 5, {1, 2, 3, 4, 5}},
        {"2-4", 5, {2, 3, 4}},
        {" 2 - 3 ", 5, {2, 3}},
        {"-3", 5, {1, 2, 3}},
        {"4-9", 5, {4, 5}},   // pages beyond the last are not printed
        {"7", 5, {}},
        {"2-0", 5, {2, 3, 4, 5}},
        {"0-3", 5, {}},       // the text's number is 0
    };
    for (const auto& c : cases) EXPECT_EQ(page_list(c.text, c.pages), c.want) << '"' << c.text << '"';
    EXPECT_EQ(DARIPAGE("-4"), 1);
    EXPECT_EQ(SAMPAIPAGE("3", 9), 3);
    EXPECT_EQ(SAMPAIPAGE("3-", 9), 9);
}

TEST_F(EngineTest, NamesAndPageTables) {
    fs::remove_all(workdir);  // made again when missing
    const std::string b1 = LCIPTAFILE();
    EXPECT_TRUE(fs::is_directory(workdir));  // made when missing
    EXPECT_EQ(b1, data::report_dir() + "\\X01");
    // The first page table of X01 makes X01 taken.
    EXPECT_EQ(BUATLAPORAN(b1, 1, false, "lapor"), "C:\\");
    EXPECT_TRUE(saw24("    Halaman : 1"));
    storage::WorkArea* a = ws().find("lapor");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->table().exclusive());
    EXPECT_EQ(a->table().fields().size(), 3u);
    EXPECT_EQ(a->table().fields()[0].length, 500);
    EXPECT_EQ(LCIPTAFILE(), data::report_dir() + "\\X02");
    EXPECT_EQ(BUATLAPORAN(b1, 2, true, "lapor"), "");  // the previous page is closed first
    EXPECT_EQ(CREATETEMPLETE(), data::report_dir() + "\\Z011");
    std::ofstream(workdir + "/Z011.DBF") << "x";
    EXPECT_EQ(CREATETEMPLETE(), data::report_dir() + "\\Z021");
    // The page tables are erased (the open one closed first); other files stay.
    erase_report_files(b1, ".dbf");
    EXPECT_EQ(ws().find("lapor"), nullptr);
    EXPECT_EQ(work_files(), std::vector<std::string>{"Z011.DBF"});
    // Reports alive at the same time never share a base, pages written or not.
    LineReport a1, a2;
    EXPECT_NE(a1.base(), a2.base());
    TextReport t1, t2;
    EXPECT_NE(t1.base(), t2.base());
}

// A spooled page reads back as the page table the storage layer writes record by
// record reads (any number of lines, a long line cut at 500, fonts and letters as
// given); the last page is whole as soon as its pages are read; the pages make no file
// of their own and leave nothing behind.
TEST_F(EngineTest, SpooledPagesReadBackAsThePageTablesTheStorageWrites) {
    const std::vector<std::tuple<std::string, std::string, int>> lines = {
        {"JUDUL", "CB", 14}, {"", "", 0}, {std::string(600, 'x') + "|", "r", 7}, {"akhir  ", " CBHGMDLSN", 999},
        {"minus", "", -99}};
    for (std::size_t n : {std::size_t(0), std::size_t(1), lines.size()}) {
        LineReport r;
        ASSERT_TRUE(r.new_page());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_TRUE(r.line(std::get<0>(lines[i]), std::get<1>(lines[i]), std::get<2>(lines[i])));
        // The reader of page 1 finds it whole although the report goes on.
        const auto read = MEMBACAFILE(r.base(), 1);
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(read->size(), n);
        // The same lines in a page table made by the storage layer, read back alike.
        const std::string want_base = data::report_dir() + "\\W" + std::to_string(n);
        {
            storage::Workspace w;
            const std::string path = storage::Table::create(os::to_local(want_base) + "1", page_table_fields());
            storage::WorkArea& a = w.use(path, "want", true);
            for (std::size_t i = 0; i < n; ++i) {
                a.append_blank();
                a.put("LAP", std::string_view(std::get<0>(lines[i])).substr(0, 500));
                a.put("DETEK", std::get<1>(lines[i]));
                a.put("DTFONT", std::get<2>(lines[i]));
                a.unlock_record();
            }
        }
        const auto want = MEMBACAFILE(want_base, 1);
        ASSERT_TRUE(want.has_value());
        ASSERT_EQ(want->size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ((*read)[i].lap, (*want)[i].lap) << i;
            EXPECT_EQ((*read)[i].detek, (*want)[i].detek) << i;
            EXPECT_EQ((*read)[i].font, (*want)[i].font) << i;
        }
        EXPECT_FALSE(MEMBACAFILE(r.base(), 2).has_value());
        erase_report_files(want_base, ".dbf");
    }
    // A font the field cannot hold fails the report, with its message.
    {
        LineReport bad;
        EXPECT_FALSE(bad.line("x", "", 1000));
        EXPECT_FALSE(bad.ok());
        EXPECT_TRUE(saw24("DtFont"));
    }
    // Many pages, beyond what the spool holds in memory: each read back, none a file.
    {
        LineReport many;
        build(many, 40, 420, 499);
        build(many, 400, 1);
        EXPECT_EQ(many.pages(), 440);
        for (int p : {1, 40, 41, 440}) {
            const auto got = MEMBACAFILE(many.base(), p);
            ASSERT_TRUE(got.has_value()) << p;
            EXPECT_EQ(got->front().lap, "JUDUL " + std::to_string(p <= 40 ? p : p - 40)) << p;
            EXPECT_EQ(got->size(), p <= 40 ? 421u : 2u) << p;
        }
        EXPECT_TRUE(work_files().empty());
    }
    EXPECT_TRUE(work_files().empty());
}

TEST_F(EngineTest, WorkFilesGoOnEveryWayOut) {
    {
        LineReport r;
        build(r, 2);
        EXPECT_TRUE(work_files().empty());  // the pages are in the report's spool
    }  // given up before the output choice
    EXPECT_TRUE(work_files().empty());
    {
        LineReport r;
        build(r, 3);
        keys({'B'});
        EXPECT_FALSE(r.CETLAPOR(80, "TES"));
        EXPECT_TRUE(work_files().empty());
    }
    // No pages: false at once, nothing asked.
    screens.clear();
    LineReport empty;
    EXPECT_FALSE(empty.CETLAPOR(80, "TES"));
    EXPECT_FALSE(saw("Laporan Mau Dicetak Ke"));
}

TEST_F(EngineTest, OnePageToThePrinterByteForByte) {
    LineReport r;
    build(r, 3);
    // Printer; pages "3"; one copy; no stop; Enter to print.
    keys({key::Right, key::Enter, key::CtrlY});
    text("3");
    keys({key::Enter, key::Enter, key::Enter, key::Enter});
    EXPECT_TRUE(r.CETLAPOR(80, "FORM PELUNASAN", 2));
    EXPECT_TRUE(saw("Laporan Mau Dicetak Ke"));
    EXPECT_TRUE(saw("-= CETAK LAPORAN KE PRINTER =-"));
    EXPECT_TRUE(saw("[Enter] Cetak FORM PELUNASAN kePrinter, lainnya batal"));
    const std::string m = "  ";
    const std::string want = kNL + m + "\x0f\x1b" "EJUDUL 3\x12\x1b" "F" + kNL + m + "p3 baris 1" + kNL + m +
                             "p3 baris 2" + box_bytes(m) + kNL + m + "Halaman : 3/3  dicetak Tgl. " + kStamp + "\f" +
                             "\x12\x1bP";  // the job ends in normal pitch
    EXPECT_EQ(printed(), want);
    EXPECT_TRUE(work_files().empty());
}

TEST_F(EngineTest, CopiesRangesAndStop) {
    struct Case {
        std::string pages;
        std::string copies;
        bool stop;
        std::vector<int> keys_after_pages;  // answers to the stop question
        std::vector<std::string> want;      // footers in print order
        bool result;
    };
    const std::vector<Case> cases = {
        {"1-2", "2", false, {}, {"1/3", "2/3", "1/3", "2/3"}, true},
        {"2-", "1", false, {}, {"2/3", "3/3"}, true},
        {"1-3", "1", true, {'x', key::Esc}, {"1/3", "2/3"}, true},  // Esc ends all printing
        {"0", "1", false, {}, {}, false},
    };
    for (const auto& c : cases) {
        fs::remove(printer_file);
        LineReport r;
        build(r, 3);
        keys({key::Right, key::Enter, key::CtrlY});
        text(c.pages);
        keys({key::Enter});
        text(c.copies);
        keys({key::Enter});
        if (c.stop)
            text("Y");
        else
            keys({key::Enter});
        if (!c.want.empty()) keys({key::Enter});
        keys(c.keys_after_pages);
        if (!c.result) keys({'B'});
        EXPECT_EQ(r.CETLAPOR(80, "TES"), c.result) << c.pages;
        std::vector<std::string> got;
        const std::string out = printed();
        for (std::size_t p = out.find("Halaman : "); p != std::string::npos; p = out.find("Halaman : ", p + 1))
            got.push_back(out.substr(p + 10, 3));
        EXPECT_EQ(got, c.want) << c.pages;
        if (c.want.size() == 4) {
            EXPECT_NE(out.find("JUDUL 1"), std::string::npos);
        }
    }
    EXPECT_TRUE(saw("Tekan sembarang tombol untuk lanjut, [Esc] batal"));
}

TEST_F(EngineTest, ResultAfterMonitorPrinterAndFailingPrinter) {
    // Monitor, then Batal: not printed.
    {
        LineReport r;
        build(r, 1);
        keys({'M', key::Esc, 'B'});
        EXPECT_FALSE(r.CETLAPOR(80, "TES"));
        EXPECT_FALSE(fs::exists(printer_file));
    }
    // A device (an existing file standing in for /dev/lp0): printed.
    {
        const std::string dev = dir.path() + "/lp0";
        std::ofstream(dev).close();
        set_text_printer(print::Target::device(dev));
        LineReport r;
        build(r, 1);
        keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
        EXPECT_TRUE(r.CETLAPOR(80, "TES"));
        EXPECT_NE(slurp(dev).find("JUDUL 1"), std::string::npos);
    }
    // A printer that fails to write: a message, not printed, back to the choice.
    {
        set_text_printer(print::Target::device("/dev/full"));
        LineReport r;
        build(r, 1);
        keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, 'B'});
        EXPECT_FALSE(r.CETLAPOR(80, "TES"));
        EXPECT_TRUE(saw24("Gagal menulis ke /dev/full"));
        EXPECT_TRUE(work_files().empty());
    }
    // No printer reachable at all: no print service running, and the device that stands
    // in for it missing. The clerk reads about the service (the device follows in the box).
    {
        print::set_cups_server(dir.path() + "/no-cupsd.sock");
        set_text_printer(print::Target::device(dir.path() + "/no/such/lp0"));
        LineReport r;
        build(r, 1);
        keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, 'B'});
        EXPECT_FALSE(r.CETLAPOR(80, "TES"));
        print::set_cups_server("");
        EXPECT_TRUE(saw24("Layanan cetak (CUPS) tidak berjalan ("));
    }
}

TEST_F(EngineTest, AlreadyPrintedIsRefusedThePrinters) {
    LineReport r;
    build(r, 2);
    // Printer, Printer Laser, then F10 in the viewer: each refused; copying still works.
    keys({key::Right, key::Enter, key::Enter});
    keys({key::Right, key::Right, key::Enter, key::Enter});
    keys({'M', key::F10, key::Enter, key::F9, key::Enter, key::Esc});
    keys({'C'});
    text("salin_e");
    keys({key::Enter, key::Enter});
    text("Y");
    keys({'B'});
    EXPECT_FALSE(r.CETLAPOR(80, "TES", 10, 0, 1, true, true));
    EXPECT_TRUE(saw("pernah dicetak"));
    EXPECT_FALSE(fs::exists(printer_file));
    EXPECT_FALSE(saw("-= CETAK LAPORAN KE PRINTER =-"));
    EXPECT_TRUE(fs::exists("salin_e"));
    fs::remove("salin_e");
}

TEST_F(EngineTest, CopyToFile) {
    LineReport r;
    build(r, 2);
    keys({'C'});
    text("hasil");
    keys({key::Enter});
    text("C:\\SALIN\\LAP");
    keys({key::Enter});
    text("Y");
    // Esc and an empty name leave without writing.
    keys({'C', key::Esc, 'C', key::Enter, key::Enter, 'B'});
    EXPECT_FALSE(r.CETLAPOR(80, "TES"));
    EXPECT_TRUE(saw("COPY LAPORAN KE FILE"));
    EXPECT_TRUE(saw("Jumlah Halaman : 2"));
    EXPECT_TRUE(saw24("File tersebut akan dicopy (Y/T)"));
    const std::string out = slurp(os::to_local("C:\\SALIN\\LAP\\hasil"));
    EXPECT_EQ(out, "JUDUL 1\r\np1 baris 1\r\np1 baris 2\r\nJUDUL 2\r\np2 baris 1\r\np2 baris 2\r\n");
}

TEST_F(EngineTest, ViewerScrollsPansAndKeepsFixedPartsInView) {
    LineReport r;
    build(r, 3, 40, 150);
    // Monitor with 4 fixed columns and 3 header lines (2 kept in view).
    keys({'M'});
    keys({key::Down, key::Down});                 // scrolled two lines
    keys({key::CtrlRight});                       // ten columns
    keys({key::F1, 'q'});                         // help, and any key goes back
    keys({key::CtrlPgDn});                        // page 2, from its top
    keys({key::End});                             // right edge
    keys({key::CtrlEnter, key::CtrlY});
    text("3");
    keys({key::Enter});                           // page 3
    keys({key::PgDn, key::PgDn, key::PgDn});      // 20 lines a step, no further than the end
    keys({key::Home, '+', key::CtrlMinus});       // one more fixed column, one header line less
    keys({key::Esc, 'B'});
    std::vector<std::string> seen;
    vs.term->on_present([&] { seen.push_back(vs.term->dump_text()); });
    EXPECT_FALSE(r.CETLAPOR(150, "TES", 10, 4, 3));
    auto has = [&](const std::string& t) {
        for (const auto& s : seen)
            if (s.find(t) != std::string::npos) return true;
        return false;
    };
    // Page 1 from its top: the two header lines, then the rest.
    EXPECT_TRUE(has(workdir + "/X011.DBF"));  // the real path
    EXPECT_TRUE(has("Halaman : 1/3"));
    EXPECT_TRUE(has(" F1 -> Petunjuk, F10 -> Print Halaman ini "));
    EXPECT_TRUE(has("Tombol             Keterangan"));
    EXPECT_TRUE(has("    Tekan sembarang tombol, Kembali ke laporan"));
    EXPECT_TRUE(has("Halaman : 2/3"));
    EXPECT_TRUE(has("Halaman : 3/3"));
    EXPECT_TRUE(has("12:34:56"));
    // After two Downs and ten columns right: header rows keep "JUDUL 1" and the first
    // body line; the scrolling rows start at line 5 (p1 baris 4), panned by ten after
    // the fixed four columns.
    bool scrolled = false, panned = false, edge = false, last = false, fewer_heads = false;
    for (const auto& s : seen) {
        std::vector<std::string> rows;
        for (std::size_t p = 0; p < s.size();) {
            auto e = s.find('\n', p);
            rows.push_back(s.substr(p, e - p));
            p = e == std::string::npos ? s.size() : e + 1;
        }
        if (rows.size() < 25) continue;
        if (rows[1].rfind("JUDUL 1", 0) == 0 && rows[2].rfind("p1 baris 1", 0) == 0 &&
            rows[3].rfind("p1 baris 4", 0) == 0)
            scrolled = true;
        if (rows[1].rfind("JUDU ", 0) == 0 && rows[3].rfind("p1 b" + std::string(12, '.'), 0) == 0) panned = true;
        if (rows[3].rfind("p2 b", 0) == 0 && rows[3].find('|') != std::string::npos && rows[3].find('|') == 79)
            edge = true;
        if (rows[23].rfind("p3 baris 40", 0) == 0) last = true;
        if (rows[1].rfind("JUDUL 3", 0) == 0 && rows[2].rfind("p3 baris 19.", 0) == 0) fewer_heads = true;
    }
    EXPECT_TRUE(scrolled);
    EXPECT_TRUE(panned);
    EXPECT_TRUE(edge);
    EXPECT_TRUE(last);
    EXPECT_TRUE(fewer_heads);
}

TEST_F(EngineTest, ViewerColoursAndNarrowReport) {
    LineReport r;
    build(r, 1, 3);
    keys({'M', key::Right, key::End});  // an 80-column report does not pan
    bool checked = false;
    vs.term->on_present([&] {
        if (vs.term->text(2).rfind("p1 baris 1", 0) == 0 && !checked) {
            checked = true;
            EXPECT_EQ(vs.term->attr(2, 0), screen::parse_colour("r+/n").standard());
            EXPECT_EQ(vs.term->attr(3, 0), screen::parse_colour("w/n").standard());
            EXPECT_EQ(vs.term->attr(1, 0), screen::parse_colour("w/n").standard());
        }
    });
    keys({key::Esc, 'B'});
    EXPECT_FALSE(r.CETLAPOR(80, "TES", 10, 0, 1));
    EXPECT_TRUE(checked);
}

TEST_F(EngineTest, F10AndF9PrintFromTheViewer) {
    LineReport r;
    build(r, 2, 2, 120);
    keys({'M', key::CtrlPgDn, key::F10});  // page 2 as printed
    keys({key::CtrlRight, key::F9});       // the visible part
    keys({key::Esc, 'B'});
    // A page printed from the viewer reached the printer.
    EXPECT_TRUE(r.CETLAPOR(120, "TES", 3, 5, 1));
    const std::string out = printed();
    // The job file holds the last job: F9's page, elite, ten columns panned after five fixed.
    std::string l1 = "p2 baris 1";
    l1.resize(120, '.');
    l1.back() = '|';
    const std::string vis = l1.substr(0, 5) + l1.substr(15, 75);
    std::string want = kNL + "\x1bMJUDUL" + kNL + "\x1bM" + vis;
    EXPECT_EQ(out.substr(0, want.size()), want);
    EXPECT_NE(out.find("\x1bP\f"), std::string::npos);
    EXPECT_NE(out.find(signature_box()[1]), std::string::npos);
    EXPECT_NE(out.find("Halaman : 2/2  dicetak Tgl. " + kStamp), std::string::npos);
}

// The printer dialog of the line pages: its box, heading and fields where they stand.
TEST_F(EngineTest, PrinterDialogBox) {
    LineReport r;
    build(r, 3);
    keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, 'x', 'B'});  // not printed
    const std::vector<std::string> rows =
        printer_dialog_rows([&] { EXPECT_FALSE(r.CETLAPOR(80, "FORM PELUNASAN")); });
    ASSERT_GE(rows.size(), 50u);  // the text rows, then the attributes
    const std::vector<std::string> box = printer_box(36, " -= CETAK LAPORAN KE PRINTER =-");
    for (std::size_t i = 0; i < box.size(); ++i) EXPECT_EQ(rows[8 + i].substr(22, 36), box[i]) << "row " << 8 + i;
    EXPECT_TRUE(printed().empty());
}

}  // namespace
