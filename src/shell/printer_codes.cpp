// The printed bytes of report pages.
#include "shell/printer_codes.h"

#include <algorithm>

#include "print/escp.h"
#include "shell/report_work.h"
#include "data/run_state.h"
#include "data/text.h"

namespace shell {

using namespace report_work;
namespace escp = print::escp;

namespace report_work {

// Drops trailing blanks, then a last byte above 250, then the blanks before that byte. So "TOTAL",
// two blanks, byte 255 and two more blanks gives "TOTAL".
std::string strip_marker(std::string_view line) {
    std::string s = data::rtrim(line);
    if (!s.empty() && static_cast<unsigned char>(s.back()) > 250) s.pop_back();
    return data::rtrim(s);
}

// Only byte 255 as the last non-blank byte makes a line bold. Other bytes above 250 are removed by
// strip_marker but do not count here.
bool has_bold_marker(std::string_view line) {
    std::string s = data::rtrim(line);
    return !s.empty() && static_cast<unsigned char>(s.back()) == 255;
}

// The first fixed columns always show, padded with blanks; the rest of the line is scrolled by
// offset. With fixed 10, offset 30 and cols 80, columns 0..9 and 40..109 are joined into at most
// 80 characters. A start past the line's end leaves only the padded left part.
std::string visible_part(std::string_view line, int fixed, int offset, int cols) {
    std::string left(line.substr(0, std::min<std::size_t>(line.size(), static_cast<std::size_t>(fixed))));
    left.resize(static_cast<std::size_t>(fixed), ' ');
    const std::size_t from = static_cast<std::size_t>(fixed + offset);
    std::string rest = from < line.size() ? std::string(line.substr(from, static_cast<std::size_t>(cols - fixed)))
                                          : std::string();
    return left + rest;
}

}  // namespace report_work

// Every line is preceded by a new-line code, and a form feed ends the page. Bold-marked lines are
// wrapped in double strike and italic. Every line is condensed, with elite added when width is
// above 235.
std::string CETAKKERTAS(const std::vector<std::string>& lines, int width, int page, int pages,
                        std::string_view signer, bool receipt, bool no_signature) {
    std::string b;
    auto line = [&b](std::string_view text) {
        b += escp::kNewLine;
        b += text;
    };
    for (const auto& l : lines) {
        const bool marked = has_bold_marker(l);
        b += escp::kNewLine;
        if (marked) {
            b += escp::kDoubleStrikeOn;
            b += escp::kItalicOn;
        }
        if (width > 235) b += escp::kEliteOn;
        b += escp::kCondensed;
        b += strip_marker(l);
        if (marked) {
            b += escp::kDoubleStrikeOff;
            b += escp::kItalicOff;
        }
    }
    // The signature box comes only on the last page, and a receipt's box has a fifth column for
    // the receiver. A receipt's earlier pages get a "Paraf" line and blank lines instead.
    // no_signature skips all of this, but not the footer.
    if (!no_signature) {
        const bool last = page == pages;
        std::string name(signer.substr(0, std::min<std::size_t>(signer.size(), 15)));
        // The signer and both STP names are cut or padded to 15 characters to fill the box's
        // 15-wide cells.
        name.resize(15, ' ');
        std::string s5 = data::g().STP[5], s6 = data::g().STP[6];
        s5.resize(15, ' ');
        s6.resize(15, ' ');
        if (last && !receipt) {
            const std::string edge = "*-----------------------------------------------------------------*";
            line(edge);
            line("|     DIBUAT    |TGL. |   DIPERIKSA   |TGL. | MENGETAHUI    |TGL. |");
            line("|---------------|-----|---------------|-----|---------------|-----|");
            line("|               |     |               |     |               |     |");
            line("|               |     |               |     |               |     |");
            line("|" + name + "|     |" + s5 + "|     |" + s6 + "|     |");
            line(edge);
        } else if (last && receipt) {
            const std::string edge = "*---------------------------------------------------------------------------------------*";
            line(edge);
            line("|     DIBUAT    |TGL. |   DIPERIKSA   |TGL. | MENGETAHUI    |TGL. | YANG MENERIMA |TGL. |");
            line("|---------------|-----|---------------|-----|---------------|-----|---------------|-----|");
            line("|               |     |               |     |               |     |               |     |");
            line("|               |     |               |     |               |     |               |     |");
            line("|" + name + "|     |" + s5 + "|     |" + s6 + "|     |               |     |");
            line(edge);
        } else if (receipt) {
            line("");
            line("  Paraf");
            for (int i = 0; i < 4; ++i) line("");
        }
    }
    std::string footer = "Dicetak : " + now_date() + ", " + now_time();
    // Receipts carry no page number in the footer.
    if (!receipt) footer += "  Halaman : " + num(page) + "/" + num(pages);
    line(footer);
    b += escp::kFormFeed;
    return b;
}

// Each line is the 80-column view from visible_part, with elite turned on per line. A marker is
// removed only when it ends that view. Elite is turned off once, after the footer.
std::string CETAKSEBAGIAN(const std::vector<std::string>& lines, int fixed, int offset, int page, int pages) {
    std::string b;
    for (const auto& l : lines) {
        b += escp::kNewLine;
        b += escp::kEliteOn;
        b += strip_marker(visible_part(l, fixed, offset, 80));
    }
    b += escp::kNewLine;
    b += "Dicetak : " + now_date() + ", " + now_time() + " Halaman : -= " + num(page) + "/" + num(pages) + " =-";
    b += escp::kEliteOff;
    b += escp::kFormFeed;
    return b;
}

// Each attribute letter found in d adds its code, in this list's order and not d's: "GB" gives
// bold on before underline on. 'N' has no matching code in codes_after.
std::string codes_before(std::string_view d) {
    std::string b;
    auto has = [d](char c) { return d.find(c) != std::string_view::npos; };
    if (has('N')) b += escp::kNormalPitch;
    if (has('C')) b += escp::kCondensed;
    if (has('S')) b += escp::kEliteOn;
    if (has('L')) b += escp::kWideOn;
    if (has('B')) b += escp::kBoldOn;
    if (has('D')) b += escp::kDoubleStrikeOn;
    if (has('M')) b += escp::kItalicOn;
    if (has('G')) b += escp::kUnderlineOn;
    if (has('H')) b += escp::kTallOn;
    return b;
}

// Undoes codes_before letter by letter. Condensed is ended by returning to normal pitch, so 'C'
// needs no separate off code.
std::string codes_after(std::string_view d) {
    std::string b;
    auto has = [d](char c) { return d.find(c) != std::string_view::npos; };
    if (has('C')) b += escp::kNormalPitch;
    if (has('S')) b += escp::kEliteOff;
    if (has('L')) b += escp::kWideOff;
    if (has('B')) b += escp::kBoldOff;
    if (has('D')) b += escp::kDoubleStrikeOff;
    if (has('M')) b += escp::kItalicOff;
    if (has('G')) b += escp::kUnderlineOff;
    if (has('H')) b += escp::kTallOff;
    return b;
}

// The first table letter found in d wins, in table order: "gr" gives "r+/n". Colours use
// lower-case letters and print codes use upper-case, so one detek can carry both. With no colour
// letter the result is "w/n".
std::string line_colour(std::string_view d) {
    static const std::pair<char, const char*> table[] = {{'r', "r+/n"}, {'g', "g+/n"}, {'b', "b+/n"},
                                                         {'y', "gr+/n"}, {'m', "br+/n"}, {'o', "bg+/n"}};
    for (const auto& [c, colour] : table)
        if (d.find(c) != std::string_view::npos) return colour;
    return "w/n";
}

// The same frame as CETAKKERTAS's non-receipt box, but with three blank rows and no names.
const std::vector<std::string>& signature_box() {
    static const std::vector<std::string> box = {
        "*-----------------------------------------------------------------*",
        "|     DIBUAT    |TGL. |   DIPERIKSA   |TGL. | MENGETAHUI    |TGL. |",
        "|---------------|-----|---------------|-----|---------------|-----|",
        "|               |     |               |     |               |     |",
        "|               |     |               |     |               |     |",
        "|               |     |               |     |               |     |",
        "*-----------------------------------------------------------------*",
    };
    return box;
}

std::string page_footer(int page, int pages) {
    return "Halaman : " + num(page) + "/" + num(pages) + "  dicetak Tgl. " + now_date() + ", " + now_time();
}

// A negative margin counts as none. Each line carries its own detek codes before and after, so its
// attributes end on the same line. With signature, the box is added on the last page and the
// footer on every page; without it, only the lines and the form feed are written.
std::string CETAKLAPORAN(const std::vector<ReportLine>& lines, int page, int pages, int left_margin, bool signature) {
    const std::string margin(static_cast<std::size_t>(std::max(0, left_margin)), ' ');
    std::string b;
    auto line = [&](std::string_view text) {
        b += escp::kNewLine;
        b += margin;
        b += text;
    };
    for (const auto& l : lines) line(codes_before(l.detek) + data::rtrim(l.lap) + codes_after(l.detek));
    if (signature && page == pages)
        for (const auto& l : signature_box()) line(l);
    if (signature) line(page_footer(page, pages));
    b += escp::kFormFeed;
    return b;
}

// Detek codes are not applied here. Each line's 80-column view is trimmed and gets elite on, and
// elite is turned off once before the form feed.
std::string CETAKSEBAGIAN(const std::vector<ReportLine>& lines, int fixed, int offset, int page, int pages,
                          bool signature) {
    std::string b;
    for (const auto& l : lines) {
        b += escp::kNewLine;
        b += escp::kEliteOn;
        b += data::rtrim(visible_part(l.lap, fixed, offset, 80));
    }
    if (signature && page == pages)
        for (const auto& l : signature_box()) {
            b += escp::kNewLine;
            b += l;
        }
    if (signature) {
        b += escp::kNewLine;
        b += page_footer(page, pages);
    }
    b += escp::kEliteOff;
    b += escp::kFormFeed;
    return b;
}

}  // namespace shell
