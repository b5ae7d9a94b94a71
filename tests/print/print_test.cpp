// Text printer to files and devices, and the laser PDF checked with poppler.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "os/cp437.h"
#include "print/escp.h"
#include "print/print.h"
#include "helpers.h"

using printtest::capture;
using printtest::Scratch;
using printtest::slurp;

namespace {

// Every byte value, ESC/P sequences among them, in one page of printer output.
std::string escp_page() {
    using namespace print::escp;
    std::string s;
    for (auto code : {kReset, kNormalPitch, kCondensed, kBoldOn}) s += code;
    s += "TOTAL PIUTANG";
    for (auto code : {kBoldOff, kNewLine, kUnderlineOn}) s += code;
    s += "\xc4\xc4\xc4";
    for (auto code : {kUnderlineOff, kNewLine, kTallOn, kDoubleStrikeOn, kItalicOn}) s += code;
    s += "line";
    for (auto code : {kDoubleStrikeOff, kItalicOff, kTallOff, kNewLine}) s += code;
    for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
    s += kFormFeed;
    return s;
}

}  // namespace

TEST(PrintRaw, FileReceivesTheBytesUnchanged) {
    Scratch dir;
    const std::string bytes = escp_page();
    const std::string path = dir.file("lpt.prn");

    print::Status st = print::print_raw(print::Target::file(path), "Laporan", bytes);
    ASSERT_TRUE(st) << st.message;
    EXPECT_EQ(slurp(path), bytes);
    EXPECT_EQ(bytes.substr(0, 10), std::string("\x1b@\x12\x0f\x1b" "ETOTAL", 10));

    // Several writes in one job, to an existing file that is replaced.
    print::RawJob job;
    ASSERT_TRUE(job.open(print::Target::file(path), "Laporan"));
    ASSERT_TRUE(job.write(bytes.substr(0, 10)));
    ASSERT_TRUE(job.write(""));
    ASSERT_TRUE(job.write(bytes.substr(10)));
    ASSERT_TRUE(job.finish()) << job.message();
    EXPECT_EQ(slurp(path), bytes);

    // A device path is opened as it is (here a file that already exists).
    st = print::print_raw(print::Target::device(path), "Laporan", "\x1b@");
    ASSERT_TRUE(st) << st.message;
    EXPECT_EQ(slurp(path).substr(0, 2), "\x1b@");
}

TEST(PrintRaw, FailuresAreReportedNeverSuccess) {
    Scratch dir;
    struct Case {
        const char* what;
        print::Target target;
    };
    const std::vector<Case> cases = {
        {"full device", print::Target::device("/dev/full")},
        {"missing device", print::Target::device(dir.file("no-such-lp0"))},
        {"file in a missing directory", print::Target::file(dir.file("nodir/out.prn"))},
        {"no path", print::Target::device("")},
    };
    for (const Case& c : cases) {
        print::Status st = print::print_raw(c.target, "Laporan", escp_page());
        EXPECT_FALSE(st) << c.what;
        EXPECT_FALSE(st.message.empty()) << c.what;
    }

    // Once a write failed, the job stays failed and finishing it fails too.
    print::RawJob job;
    ASSERT_TRUE(job.open(print::Target::device("/dev/full"), "Laporan"));
    EXPECT_FALSE(job.write("abc"));
    EXPECT_NE(job.message().find("/dev/full"), std::string::npos) << job.message();
    EXPECT_FALSE(job.write("def"));
    EXPECT_FALSE(job.finish());
    EXPECT_TRUE(job.failed());

    print::RawJob unopened;
    EXPECT_FALSE(unopened.write("x"));
    EXPECT_FALSE(unopened.finish());
}

TEST(PrintRaw, WithoutSchedulerFallsBackToTheDevice) {
    Scratch dir;
    print::set_cups_server(dir.file("no-cupsd.sock"));
    EXPECT_FALSE(print::cups_available());
    EXPECT_TRUE(print::list_printers().names.empty());
    EXPECT_FALSE(print::list_printers().message.empty());
    EXPECT_EQ(print::default_printer(), "");

    print::Target t;
    print::Status st = print::choose_text_printer("", "/dev/usb/lp0", t);
    ASSERT_TRUE(st) << st.message;
    EXPECT_EQ(t.kind, print::Target::Kind::Device);
    EXPECT_EQ(t.name, "/dev/usb/lp0");

    st = print::choose_text_printer("EPSON", "", t);
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find("CUPS"), std::string::npos) << st.message;

    // The device stands in for the scheduler: where it cannot be opened either, the
    // clerk reads that the print service is not running, the device's failure after it.
    st = print::print_raw(print::Target::device(dir.file("no-such-lp0")), "Laporan", "abc");
    EXPECT_FALSE(st);
    EXPECT_EQ(st.message.rfind("Layanan cetak (CUPS) tidak berjalan (", 0), 0u) << st.message;
    EXPECT_NE(st.message.find("no-such-lp0: File atau folder tidak ada (No such file or directory))"), std::string::npos)
        << st.message;

    // A CUPS job without a scheduler fails at once.
    st = print::print_raw(print::Target::cups(), "Laporan", "abc");
    EXPECT_FALSE(st);
    st = print::print_pdf_bytes("", "Laporan", "%PDF-1.5");
    EXPECT_FALSE(st);
    print::set_cups_server("");
}

// ------------------------------------------------------------------ laser PDF

namespace {

struct Word {
    double x_min, y_min, x_max, y_max;
    std::string text;
};

// Words of page `page` with their boxes, from pdftotext -bbox.
std::vector<Word> words_of(const std::string& pdf, int page) {
    std::string html = capture("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) +
                               " '" + pdf + "' - 2>/dev/null");
    std::vector<Word> out;
    std::regex re(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                       (*it)[5]});
    return out;
}

Word find_word(const std::vector<Word>& words, const std::string& text) {
    for (const Word& w : words)
        if (w.text == text) return w;
    ADD_FAILURE() << "no word " << text;
    return {};
}

std::string info_field(const std::string& info, const std::string& key) {
    auto pos = info.find(key + ":");
    if (pos == std::string::npos) return {};
    auto start = info.find_first_not_of(' ', pos + key.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
}

}  // namespace

TEST(PrintLaser, TwoLinePageOnLegalPaperInBothOrientations) {
    Scratch dir;
    // CP437 box characters as the reports draw them.
    const std::string box = "\xda\xc4\xc4\xc4\xc2\xc4\xc4\xbf  \xb3 KODE \xb3 \xc9\xcd\xbb";
    for (bool landscape : {false, true}) {
        print::LaserJob job;
        job.title = "Laporan Piutang";
        job.landscape = landscape;
        job.pages.push_back({{box + "      ", 0}, {"PT MAJU JAYA   Rp 1,234,567.89   ", 10}});
        const std::string path = dir.file(landscape ? "land.pdf" : "port.pdf");
        print::Status st = print::write_pdf(job, path);
        ASSERT_TRUE(st) << st.message;

        std::string info = capture("pdfinfo '" + path + "'");
        EXPECT_EQ(info_field(info, "Pages"), "1");
        EXPECT_EQ(info_field(info, "Title"), "Laporan Piutang");
        std::string size = info_field(info, "Page size");
        EXPECT_NE(size.find(landscape ? "1008 x 612 pts" : "612 x 1008 pts"), std::string::npos) << size;

        // The text in reading order, box characters as on screen.
        std::string text = capture("pdftotext -layout '" + path + "' -");
        for (const char* piece : {"┌───┬──┐", "│ KODE │ ╔═╗", "PT MAJU JAYA", "Rp 1,234,567.89\n"})
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
        EXPECT_LT(text.find("KODE"), text.find("PT MAJU"));
        // Each character in its own column: 12 point lines at the font's own
        // width, 10 point ones narrower.
        auto words = words_of(path, 1);
        ASSERT_EQ(words.size(), 10u);
        const Word top = find_word(words, "┌───┬──┐");
        const double adv12 = (top.x_max - top.x_min) / 8;
        EXPECT_NEAR(find_word(words, "KODE").x_min - top.x_min, 12 * adv12, 0.5);
        const Word jaya = find_word(words, "JAYA");
        const double adv10 = (jaya.x_max - jaya.x_min) / 4;
        EXPECT_NEAR(adv10, adv12 * 10 / 12, 0.3);
        EXPECT_NEAR(find_word(words, "Rp").x_min - top.x_min, 15 * adv10, 0.5);
        EXPECT_NEAR(find_word(words, "PT").x_min, top.x_min, 0.5);
    }
}

TEST(PrintLaser, MarginsFontWidthAndSizesOnPaper) {
    Scratch dir;
    // A 163-column line in landscape at 163/12 characters per inch spans 12 inches.
    std::string wide = "A" + std::string(161, '-') + "Z";
    print::LaserJob job;
    job.landscape = true;
    job.font_width = 163.0 / 12.0;
    job.margins = {2.0, 1.0, 1.0};  // centimetres
    job.pages.push_back({{"", 0}, {wide, 0}, {"kecil", 7}});
    const std::string path = dir.file("wide.pdf");
    ASSERT_TRUE(print::write_pdf(job, path));

    auto words = words_of(path, 1);
    ASSERT_EQ(words.size(), 2u);
    const double left = 18 + 2.0 * 72 / 2.54;
    EXPECT_NEAR(words[0].x_min, left, 1.5);
    EXPECT_NEAR(words[0].x_max - words[0].x_min, 12 * 72, 2.0);
    // The blank first line still takes its 12 points; the top margin is 1 cm.
    EXPECT_NEAR(words[0].y_max, 18 + 72 / 2.54 + 12 + 12, 3.0);
    // The small line is smaller and sits right under it.
    EXPECT_LT(words[1].y_max - words[1].y_min, (words[0].y_max - words[0].y_min) * 0.75);
    EXPECT_NEAR(words[1].y_max - words[0].y_max, 7, 2.0);

    EXPECT_EQ(print::printable_columns(true, 12), 162);
    EXPECT_EQ(print::printable_columns(false, 12), 96);
}

TEST(PrintLaser, LinesPastTheBottomMarginGoOnANewSheet) {
    Scratch dir;
    print::LaserJob job;
    job.margins = {0, 0, 2.0};
    print::Page page;
    for (int i = 1; i <= 90; ++i) page.push_back({"BARIS " + std::to_string(i), 0});
    job.pages.push_back(page);
    job.pages.push_back({{"HALAMAN DUA", 0}});
    const std::string path = dir.file("long.pdf");
    ASSERT_TRUE(print::write_pdf(job, path));
    // (1008 - 18 - 18 - 56.7) / 12 = 76 lines fit on the first sheet.
    EXPECT_EQ(info_field(capture("pdfinfo '" + path + "'"), "Pages"), "3");
    std::string first = capture("pdftotext -f 1 -l 1 '" + path + "' -");
    std::string second = capture("pdftotext -f 2 -l 2 '" + path + "' -");
    EXPECT_NE(first.find("BARIS 76\n"), std::string::npos);
    EXPECT_EQ(first.find("BARIS 77\n"), std::string::npos);
    EXPECT_EQ(second.find("BARIS 77\n"), 0u) << second;
    EXPECT_NE(capture("pdftotext -f 3 -l 3 '" + path + "' -").find("HALAMAN DUA"), std::string::npos);

    // Saving into a directory that does not exist fails.
    EXPECT_FALSE(print::write_pdf(job, dir.file("nodir/x.pdf")));
    EXPECT_FALSE(print::write_pdf(job, "/dev/full"));
}
