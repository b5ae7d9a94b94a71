// "Printer Laser": layout, the PDF pages, jobs per page and copy, a job through a
// private CUPS scheduler; and the margin form "set print".
#include <cmath>
#include <filesystem>

#include "report_fixture.h"
#include "shell/actions.h"
#include "shell/menu.h"
#include "support/cupsd.h"
#include "support/tempdir.h"

using namespace shell;
using namespace data;
using namespace reporttest;
namespace fs = std::filesystem;

namespace {

// A report test fixture whose printing goes nowhere unless a test installs a sink or starts its
// own scheduler.
class LaserTest : public ReportTest {
protected:
    // The CUPS server is pointed at a socket path inside the temporary directory that nothing
    // listens on, so a lookup for printers finds none.
    void SetUp() override {
        ReportTest::SetUp();
        // No scheduler answers here unless a test starts one.
        print::set_cups_server(dir.path() + "/no-cups.sock");
    }
    // The server setting is cleared before the base teardown so that later tests go back to the
    // default server.
    void TearDown() override {
        print::set_cups_server("");
        ReportTest::TearDown();
    }
    // Pages with a boxed heading and `lines` numbered lines, `width` wide.
    void build(LineReport& r, int pages, int width, int lines = 3) {
        // Each page gets a heading line printed at size 14 and then `lines` body lines. The pages
        // are numbered from 1 so that the expected heading and footer text can be derived from the
        // page number.
        for (int p = 1; p <= pages; ++p) {
            r.new_page();
            r.line("\xda\xc4\xc4\xc4\xc4\xbf LAPORAN HALAMAN " + std::to_string(p), "CB", 14);
            for (int i = 1; i <= lines; ++i) {
                std::string l = "BARIS-" + std::to_string(p) + "-" + std::to_string(i) + " ";
                // resize pads the label with '-' up to `width`, or cuts it if the label is longer.
                // The last character is then set to '#', so finding "-#" in the PDF proves that
                // the rightmost column was printed.
                l.resize(static_cast<std::size_t>(width), '-');
                l.back() = '#';
                r.line(l);
            }
        }
    }
    // pdfinfo's output is searched for "field:". The rest of that line is returned with its
    // leading spaces stripped, and an empty string is returned when the field is absent. If the
    // field sits on the last line with no newline, the oversized length passed to substr is
    // clamped to the end of the text.
    std::string pdf_info(const std::string& pdf, const std::string& field) {
        std::string out = testsupport::capture("pdfinfo '" + pdf + "' 2>&1");
        auto p = out.find(field + ":");
        if (p == std::string::npos) return {};
        auto e = out.find('\n', p);
        std::string v = out.substr(p + field.size() + 1, e - p - field.size() - 1);
        v.erase(0, v.find_first_not_of(' '));
        return v;
    }
};

// The layout must follow the global margins, so the global state is reset first and each case then
// sets all four margins itself.
TEST(LaserLayout, PitchAndMargins) {
    data::reset_state();
    struct Case {
        int width;
        bool landscape;
        double left, right;
        double font_width, margin;
    };
    // Cases whose width plus margins fits keep font width 12. Wider ones expect the stated
    // quotient. In the first case, 163 columns exceed the 162 that printable_columns reports for
    // landscape at 12.
    const std::vector<Case> cases = {
        {160, true, 1, 0, 163.0 / 12, 1},  // 163 columns do not fit 162
        {136, true, 0, 0, 12, 0},
        {162, true, 0, 0, 12, 0},
        {130, false, 0, 0.5, 131.5 / 7.5, 0.5},
        {80, false, 0, 1, 12, 1},
        {96, false, 0, 0, 12, 0},
        {97, false, 0, 0, 97 / 7.5, 0},
    };
    for (const auto& c : cases) {
        g().NLEFTMARGIN = c.left;
        g().NRIGHTMARGIN = c.right;
        g().NTOPMARGIN = 1.25;
        g().NBOTTOMMARGIN = 2;
        // The top and bottom margins are passed through unchanged in every case. Only the left
        // margin and the font width depend on the case.
        LaserLayout l = laser_layout(c.width, c.landscape);
        EXPECT_DOUBLE_EQ(l.font_width, c.font_width) << c.width << c.landscape;
        EXPECT_DOUBLE_EQ(l.margins.left, c.margin);
        EXPECT_DOUBLE_EQ(l.margins.top, 1.25);
        EXPECT_DOUBLE_EQ(l.margins.bottom, 2);
    }
    EXPECT_EQ(print::printable_columns(true, 12), 162);
}

// With no scheduler answering, the printer list is empty. The message is shown, CETLAPOR fails,
// and no work file may be left behind.
TEST_F(LaserTest, NoPrinterInstalledReturnsToTheChoice) {
    LineReport r;
    build(r, 1, 136);
    keys({key::Right, key::Right, key::Enter, key::Enter, 'B'});
    EXPECT_FALSE(r.CETLAPOR(136, "TES"));
    EXPECT_TRUE(saw("No printers installed - Cannot continue"));
    EXPECT_TRUE(work_files().empty());
}

TEST_F(LaserTest, JobsPerPageAndCopyAndTheirPdf) {
    std::vector<print::LaserJob> jobs;
    std::vector<std::string> printers;
    int fail_job = -1;
    // Every laser job is captured with its printer name instead of being sent. jobs.size() is read
    // after the push, so fail_job = 2 makes the second job fail.
    set_laser_sink([&](const print::LaserJob& j, const std::string& p) {
        jobs.push_back(j);
        printers.push_back(p);
        if (static_cast<int>(jobs.size()) == fail_job) return print::Status::fail("Printer tidak menjawab");
        return print::Status{};
    });
    for (int width : {136, 130}) {
        jobs.clear();
        printers.clear();
        // Only the 130-wide pass fails a job. It expects one extra Enter for the alert and the
        // failure text, yet still counts six jobs and printed as true.
        fail_job = width == 130 ? 2 : -1;
        LineReport r;
        build(r, 2, width);
        const std::string base = r.base();
        // The engine closes the pages before they are read.
        keys({key::CtrlY});
        text("1-2");
        keys({key::Enter});
        text("3");
        keys({key::Enter, key::Enter});
        if (fail_job > 0) keys({key::Enter});  // the failed job's alert
        bool printed = false;
        // The report's work area is closed before PRNTEST reads the pages back by their base name.
        ws().close("lapor");
        PRNTEST("HP_LASER", base, width, width > 130, 2, true, printed);
        EXPECT_TRUE(printed);
        EXPECT_TRUE(saw("CETAK KE PRINTER LASER"));
        EXPECT_TRUE(saw("Lucida Console"));
        EXPECT_TRUE(saw24("Tekan ENTER untuk Cetak"));
        if (fail_job > 0) {
            EXPECT_TRUE(saw("StartDoc() failed"));
        }
        // Three copies of pages 1-2: 1, 1, 1, 2, 2, 2, each its own job.
        ASSERT_EQ(jobs.size(), 6u);
        // With three copies of pages 1-2, the jobs arrive as page 1 three times and then page 2
        // three times, so i < 3 means page 1.
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const auto& j = jobs[i];
            EXPECT_EQ(printers[i], "HP_LASER");
            EXPECT_EQ(j.title, kLaserJobTitle);
            EXPECT_EQ(j.landscape, width > 130);
            ASSERT_EQ(j.pages.size(), 1u);
            const auto& p = j.pages[0];
            const int page = i < 3 ? 1 : 2;
            EXPECT_EQ(p[0].text, "");
            EXPECT_EQ(p[1].text, "");
            EXPECT_EQ(p[2].text, "\xda\xc4\xc4\xc4\xc4\xbf LAPORAN HALAMAN " + std::to_string(page));
            EXPECT_EQ(p[2].size, 14);
            EXPECT_EQ(p.back().size, 7);
            EXPECT_EQ(p.back().text, "Halaman : " + std::to_string(page) + "/2  dicetak Tgl. 15-03-2024, 12:34:56");
            // Each page holds two blank lines, then the heading and three lines, then the size-7
            // footer. The last page also holds seven lines beginning with the signature box at
            // index 6, so it has 14 entries against 7.
            EXPECT_EQ(p.size(), page == 2 ? 2u + 4u + 7u + 1u : 2u + 4u + 1u);
            if (page == 2) {
                EXPECT_EQ(p[6].text, double_signature_box()[0]);
            }
        }
        // A landscape page (width 136) keeps 12. A portrait one divides its width by 7.5, so 130
        // gives about 17.33.
        EXPECT_DOUBLE_EQ(jobs[0].font_width, width > 130 ? 12 : width / 7.5);
        // The last page on paper: size, orientation, the text and box characters.
        const std::string pdf = dir.path() + "/page" + std::to_string(width) + ".pdf";
        ASSERT_TRUE(print::write_pdf(jobs.back(), pdf));
        EXPECT_EQ(pdf_info(pdf, "Pages"), "1");
        // rfind(x, 0) == 0 is a starts-with test, because pdfinfo may append more text after the
        // size in points.
        EXPECT_EQ(pdf_info(pdf, "Page size").rfind(width > 130 ? "1008 x 612 pts" : "612 x 1008 pts", 0), 0u)
            << pdf_info(pdf, "Page size");
        const std::string txt = testsupport::capture("pdftotext -layout '" + pdf + "' - 2>&1");
        EXPECT_NE(txt.find("\u250c\u2500\u2500\u2500\u2500\u2510 LAPORAN HALAMAN 2"), std::string::npos) << txt;
        EXPECT_NE(txt.find("BARIS-2-3 ---"), std::string::npos);
        EXPECT_NE(txt.find("-#"), std::string::npos);  // the whole width is on the page
        EXPECT_NE(txt.find("DIBUAT"), std::string::npos);
        EXPECT_NE(txt.find("Halaman : 2/2"), std::string::npos);
        // The report's files are removed so that the next width starts without the previous pass's
        // files.
        erase_report_files(base, ".dbf");
    }
    // Pages "0" or Esc print nothing.
    jobs.clear();
    // A page answer of "0", and then Esc at the dialog, must both end without a job and leave
    // printed false.
    LineReport r;
    build(r, 1, 80);
    ws().close("lapor");
    bool printed = false;
    keys({key::CtrlY});
    text("0");
    keys({key::Enter, key::Enter});
    PRNTEST("HP_LASER", r.base(), 80, false, 1, true, printed);
    keys({key::Esc});
    PRNTEST("HP_LASER", r.base(), 80, false, 1, true, printed);
    EXPECT_FALSE(printed);
    EXPECT_TRUE(jobs.empty());
}

// ---- a private CUPS scheduler ----

using Listener = testsupport::LoopbackPrinter;

class PrivateCupsReport : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        // When the private scheduler cannot start, the test is skipped with the scheduler's own
        // reason instead of failing.
        if (std::string why = cupsd_.start(); !why.empty()) GTEST_SKIP() << why;
    }
    void TearDown() override {
        cupsd_.stop();
        ReportTest::TearDown();
    }
    bool add_printer(const std::string& name, int port, bool make_default) {
        return cupsd_.add_printer(name, port, make_default);
    }
    testsupport::PrivateCupsd cupsd_;
};

TEST_F(PrivateCupsReport, PrinterLaserJobArrives) {
    Listener other, laser;
    // The non-default printer has its own listener. Its empty result at the end shows that the job
    // went only to the default printer.
    ASSERT_TRUE(add_printer("EPSON_LX", other.port(), false));
    ASSERT_TRUE(add_printer("HP_LASER", laser.port(), true));
    LineReport r;
    for (int p = 1; p <= 2; ++p) {
        r.new_page();
        r.line("\xc9\xcd\xcd\xbb KARTU PIUTANG " + std::to_string(p));
    }
    // Printer Laser; the list stands on the default printer; page 2; one copy; Enter.
    keys({key::Right, key::Right, key::Enter, key::Enter, key::CtrlY});
    text("2");
    keys({key::Enter, key::Enter, key::Enter});
    EXPECT_TRUE(r.CETLAPOR(136, "KARTU PIUTANG"));
    EXPECT_TRUE(saw("HP_LASER"));
    auto got = laser.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(0, 4), "%PDF");
    const std::string pdf = dir.path() + "/arrived.pdf";
    testsupport::write_file(pdf, got[0]);
    std::string txt = testsupport::capture("pdftotext -layout '" + pdf + "' - 2>&1");
    EXPECT_NE(txt.find("KARTU PIUTANG 2"), std::string::npos) << txt;
    // Only page 2 was requested, so page 1's heading must be absent from the received PDF.
    EXPECT_EQ(txt.find("KARTU PIUTANG 1"), std::string::npos);
    EXPECT_NE(testsupport::capture("pdfinfo '" + pdf + "'").find("1008 x 612 pts"), std::string::npos);
    EXPECT_TRUE(work_files().empty());

    // A report 130 columns wide goes in portrait.
    LineReport narrow;
    narrow.new_page();
    narrow.line("TEGAK");
    // The 130-wide report takes every default in the dialog. The second PDF received must be
    // portrait, where the 136-wide one was landscape.
    keys({key::Right, key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    EXPECT_TRUE(narrow.CETLAPOR(130, "TEGAK"));
    got = laser.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    testsupport::write_file(pdf, got[1]);
    EXPECT_NE(testsupport::capture("pdfinfo '" + pdf + "'").find("612 x 1008 pts"), std::string::npos);
    EXPECT_TRUE(other.wait_for(0).empty());
}

// A document printed once on "Printer Laser": it counts as printed only when the job
// completed; a job waiting on a stopped printer is cancelled with Esc and counts not.
TEST_F(PrivateCupsReport, PrintedOnceOnTheLaserPrinterOnlyWhenTheJobCompleted) {
    using namespace std::chrono_literals;
    Listener laser;
    // A stopped printer is made the system default, so the job queues and never completes, which
    // leaves it to be cancelled with Esc.
    ASSERT_TRUE(cupsd_.add_stopped_printer("DIAM", laser.port()));
    ASSERT_EQ(std::system("lpadmin -d DIAM >/dev/null 2>&1"), 0);
    {
        LineReport r;
        r.new_page();
        r.line("FORM PELUNASAN");
        // Printer Laser; the default printer; the dialog as it stands; Enter to print.
        keys({key::Right, key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
        pause(2s);
        keys({key::Esc});    // the job waits: cancel it
        keys({key::Enter});  // its message
        keys({key::Esc});    // Batal
        EXPECT_FALSE(r.CETLAPOR(80, "FORM", 10, 0, 1, true, false, true));
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(saw("Mencetak... job 1 (DIAM)"));
        // The cancelled job is job 1, and CETLAPOR returns false for it. The later job on a
        // running printer is job 2 and must reach Completed before printing counts.
        EXPECT_EQ(print::job_status(1).state, print::JobState::Cancelled);
    }
    ASSERT_TRUE(add_printer("JALAN", laser.port(), true));
    LineReport r;
    r.new_page();
    r.line("FORM PELUNASAN");
    keys({key::Right, key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    pause(60s);
    EXPECT_TRUE(r.CETLAPOR(80, "FORM", 10, 0, 1, true, false, true));
    EXPECT_EQ(print::job_status(2).state, print::JobState::Completed);
    const auto got = laser.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(0, 4), "%PDF");
}

// ---- the margin form ----

class MarginTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        // The existing row belongs to a workstation whose name extends this one's. The save must
        // append a separate row rather than overwrite that one.
        shellcore::make_table(data, "SETUP", setup_fields(),
                              {{"\xEEKASIR-012", " 9.00 9.00 9.00 9.009999"}, {"NOTT", "0000012"}},
                              {{"SETUP.NTX", "SETUP"}});
    }
    std::vector<std::pair<std::string, std::string>> setup_rows() {
        storage::Workspace w;
        auto& a = w.use(data + "SETUP.DBF", "S", false);
        std::vector<std::pair<std::string, std::string>> out;
        for (a.go_top(); !a.eof(); a.skip()) out.emplace_back(a.str("SETUP"), a.str("KET"));
        return out;
    }
};

TEST_F(MarginTest, SaveWritesThisWorkstationsRowByItsWholeName) {
    // The four margins are written in five-character fields with two decimals, and 12.345 fills
    // all five as "12.35". The two page lengths follow in two-character fields, "50" and " 7".
    EXPECT_EQ(margin_value(1.5, 0.75, 1, 12.345, 50, 7), " 1.50 0.75 1.0012.3550 7");
    // A workstation whose name begins another's ("KASIR-01", "KASIR-012") gets a row of
    // its own on the first "simpan".
    keys({key::Enter, key::Enter});  // page lengths kept (45, 70)
    text("1.5");
    keys({key::Enter});
    text("0.7");
    keys({key::Enter});
    text("1");
    keys({key::Enter});
    text("2");
    keys({key::Enter});
    keys({'s'});
    install_actions();
    run_action(Action{"SETMGRN", {}, {}});
    EXPECT_TRUE(saw("Set Margin Printer"));
    EXPECT_TRUE(saw("setting margin printer"));
    auto rows = setup_rows();
    ASSERT_EQ(rows.size(), 3u);
    // The other workstation's row is untouched: its 24 characters are padded with 36 spaces to the
    // field's 60.
    EXPECT_EQ(rows[0].second, std::string(" 9.00 9.00 9.00 9.009999") + std::string(36, ' '));
    EXPECT_EQ(rows[2].first, "\xEEKASIR-01 ");
    EXPECT_EQ(rows[2].second.substr(0, 24), " 1.50 0.70 1.00 2.004570");
    EXPECT_DOUBLE_EQ(g().NLEFTMARGIN, 1.5);
    EXPECT_DOUBLE_EQ(g().NRIGHTMARGIN, 0.7);
    EXPECT_DOUBLE_EQ(g().NBOTTOMMARGIN, 2);
    // The action closes the Setup area it opened, so nothing is left selected under that alias.
    EXPECT_EQ(ws().find("Setup"), nullptr);  // all closed
    // A second save replaces that row; "exit" changes nothing; Esc on the alert shows the form again.
    text("60");  // a full field moves on by itself
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    keys({key::Esc});
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, 's'});
    SETMGRN();
    rows = setup_rows();
    ASSERT_EQ(rows.size(), 3u);
    // The 60 typed into the first field replaces the stored 45, and the row is replaced in place
    // with the count staying at three. The same value is also loaded into NBARISLAND.
    EXPECT_EQ(rows[2].second.substr(0, 24), " 1.50 0.70 1.00 2.006070");
    EXPECT_EQ(g().NBARISLAND, 60);
    text("10");
    // Typing 10 and then leaving with 'e' must alter neither the stored row nor NBARISLAND.
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, 'e'});
    SETMGRN();
    EXPECT_EQ(setup_rows()[2].second.substr(0, 24), " 1.50 0.70 1.00 2.006070");
    EXPECT_EQ(g().NBARISLAND, 60);
    reset_actions();
}

}  // namespace
