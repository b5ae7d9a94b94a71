// Text reports: their page files, their viewer and their output choice.
#include "shell/text_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "os/paths.h"
#include "screen/alert.h"
#include "screen/box.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "screen/viewer.h"
#include "shell/messages.h"
#include "shell/printer_codes.h"
#include "shell/report_work.h"
#include "data/table_access.h"
#include "data/text.h"

namespace shell {

using namespace report_work;
using screen::scr;
namespace key = screen::key;

namespace {

// Draws the viewer's key list as one shadowed bar per key, from row 4 down to row 19 for the 16
// entries, then waits for any key.
void help_text_viewer() {
    auto& s = scr();
    const screen::SavedScreen saved;
    static const std::vector<std::pair<std::string, std::string>> items = {
        {"Panah Atas", "Naik satu baris"},
        {"Panah Bawah", "Turun satu baris"},
        {"Page Up", "Naik satu layar"},
        {"Page Down", "Turun satu layar"},
        {"Panah Kiri", "Geser ke kiri satu kolom"},
        {"Panah Kanan", "Geser ke kanan satu kolom"},
        {"Ctrl+Kiri", "Geser ke kiri satu layar"},
        {"Ctrl+Kanan", "Geser ke kanan satu layar"},
        {"Home", "Ke batas kiri"},
        {"End", "Ke batas kanan"},
        {"Ctrl+Page Up", "Ke halaman sebelumnya"},
        {"Ctrl+Page Down", "Ke halaman selanjutnya"},
        {"Ctrl+Enter", "Menuju halaman ke N"},
        {"F10", "Cetak halaman ini ke printer"},
        {"F9", "Cetak selebar layar halaman ini"},
        {"Esc", "Keluar"},
    };
    const auto body = screen::parse_colour("w+/Br").standard();
    const auto name = screen::parse_colour("gr+/br").standard();
    int row = 4;
    for (const auto& [k, what] : items) {
        s.fill(row, 12, row, 67, ' ', body);
        std::string kn = k;
        // Padding or cutting the key name to 15 characters keeps it inside columns 13..27, so
        // every description starts at column 29.
        kn.resize(15, ' ');
        s.put(row, 13, kn, name);
        s.put(row, 29, what, body);
        screen::draw_shadow(row, 12, row, 67);
        ++row;
    }
    TENGAH(23, "tekan sembarang tombol", true);
    s.read_key();
}

// The current page number and its lines are shared by the load lambda, the draw callback and the
// key handler. Loading a page swaps the lines in place and scrolls back to the top. Page 0, which
// ask_page allows, holds no lines and shows no file name.
void text_viewer(std::string_view base, int width, int pages, std::string_view title, int fixed, int header_lines,
                 std::string_view signer, bool receipt, bool no_signature) {
    auto& s = scr();
    const screen::SavedScreen saved;
    int page = 1;
    screen::VectorLines src(MEMBACAFILE(base, page, width));
    screen::TextView v(2, 0, 22, 79, src, "w/n");
    v.width = width;
    // `fixed` is the 1-based first scrolling column, while the view wants a count of fixed
    // columns. So fixed 1 gives 0 fixed columns and fixed 11 gives 10, clamped to 0..79.
    v.fixed_cols = std::clamp(fixed - 1, 0, 79);
    // n header lines keep n + 1 lines in view, and any negative value keeps none. For example, -1
    // gives 0 and 2 gives 3.
    v.header_lines = header_lines >= 0 ? header_lines + 1 : 0;
    ClockShown clock(0, 71, "w+/b+");
    auto load = [&](int p) {
        page = p;
        // A page below 1 is given no lines instead of a file read.
        src.lines() = p >= 1 ? MEMBACAFILE(base, p, width) : std::vector<std::string>{};
        v.set_source(src);
        v.scroll_to(0);
    };
    v.on_draw = [&](screen::TextView&) {
        const auto a = screen::parse_colour("gr+/br+").standard();
        s.fill(1, 0, 1, 79, ' ', a);
        const std::string file = page >= 1 ? os::resolve_nocase(text_page_file(base, page)) : std::string();
        s.put(1, 0, "File : " + file, a);
        // The counter keeps its place until it needs more room, and is never cut.
        const std::string counter = "Hal. : " + num(page) + "/" + num(pages);
        // The counter starts at column 65 and moves left only once 65 plus its length would pass
        // kCols, so a long page count is never cut.
        s.put(1, std::min(65, screen::kCols - static_cast<int>(counter.size())), counter, a);
        s.fill(23, 0, 23, 79, ' ', screen::parse_colour("w/n").standard());
        s.set_colour("w/n");
        TENGAH(23, "F1 - Petunjuk");
        clock.draw();
    };
    v.on_key = [&](screen::TextView& tv, int k) {
        switch (k) {
            case key::CtrlPgUp:
                if (page > 1) load(page - 1);
                return screen::TextView::Action::Continue;
            case key::CtrlPgDn:
                if (page < pages) load(page + 1);
                return screen::TextView::Action::Continue;
            case key::CtrlEnter:
                // ask_page takes a page between 0 and the page count; nothing is loaded when no
                // page is chosen.
                if (auto p = ask_page(page, 0, pages)) load(*p);
                return screen::TextView::Action::Continue;
            case key::F10:
                // F10 prints only a real page (1 or more). F9 is handed the view's fixed columns
                // and horizontal offset, so it follows the current scroll.
                if (page >= 1) print_one(title, CETAKKERTAS(src.lines(), width, page, pages, signer, receipt, no_signature));
                return screen::TextView::Action::Continue;
            case key::F9:
                print_one(title, CETAKSEBAGIAN(src.lines(), tv.fixed_cols, tv.offset(), page, pages));
                return screen::TextView::Action::Continue;
            case key::F1:
                help_text_viewer();
                return screen::TextView::Action::Continue;
            default:
                // Every other key, including the scrolling keys, is left to TextView.
                return screen::TextView::Action::Default;
        }
    };
    s.clear(screen::parse_colour("w/n").standard());
    v.run();
}

}  // namespace

// The report directory is created when missing, and the base is the first free name from prefix
// "I" tested with its first page "1.txt".
std::string CIPTAFILE() {
    ensure_report_dir();
    return first_free("I", "1.txt");
}

std::string text_page_file(std::string_view base, int page) { return std::string(base) + num(page) + ".txt"; }

// A base registered as a spool, meaning a TextReport still alive, is read from that spool. Any
// other base runs close_pages_of first and is then read from its page file, whose name is matched
// without case.
std::vector<std::string> MEMBACAFILE(std::string_view base, int page, int width) {
    std::string bytes;
    if (const Spool* spool = spool_of(base)) {
        bytes = spool->page(page);
    } else {
        close_pages_of(base);
        std::ifstream in(os::resolve_nocase(text_page_file(base, page)), std::ios::binary);
        if (!in) return {};
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> out;
    // Each LF ends a line and a CR just before it is dropped. A last line without LF is kept, and
    // a final LF adds no empty line: "A\r\nB" gives {"A","B"} and "A\r\n" gives {"A"}. A width of
    // 0 or less keeps lines whole.
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string l = bytes.substr(at, end - at);
        at = end + 1;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (width > 0 && static_cast<int>(l.size()) > width) l.resize(static_cast<std::size_t>(width));
        out.push_back(std::move(l));
    }
    return out;
}

// The output choice repeats until an answer other than 1..3 is given, showing the saved screen
// after each one. Printing and copying read every page again through MEMBACAFILE, so a spool or
// file is read the same way as in the viewer.
void LAPORAN(std::string_view base, int width, int pages, std::string_view title, int fixed, int header_lines,
             std::string_view signer, bool receipt, bool no_signature) {
    ReportFiles files{std::string(base), ".txt"};
    const screen::SavedScreen saved(screen::SavedScreen::Colour | screen::SavedScreen::Refresh);
    for (;;) {
        const int c = screen::alert("Cetak Laporan " + std::string(title), {"Monitor", "Printer", "Copy ke File", "Batal"});
        if (c == 1) {
            text_viewer(base, width, pages, title, fixed, header_lines, signer, receipt, no_signature);
        } else if (c == 2) {
            const std::optional<PrintChoice> pc = print_dialog(20, 60, "w/br+", "       CETAK LAPORAN KE PRINTER", pages, title);
            // The screen is put back before printing starts, so the dialog does not stay under the
            // print run.
            saved.show();
            if (pc)
                print_run(title, pc->pages, pc->copies, pc->stop, [&](int p) {
                    return CETAKKERTAS(MEMBACAFILE(base, p, width), width, p, pages, signer, receipt, no_signature);
                });
        } else if (c == 3) {
            copy_dialog(pages, [&](int p) {
                std::vector<std::string> out;
                for (const auto& l : MEMBACAFILE(base, p, width)) out.push_back(strip_marker(l));
                return out;
            });
        } else {
            break;
        }
        saved.show();
    }
}

// The base stays in reserved() for the report's whole life. The spool is registered under the
// base, which is how MEMBACAFILE finds pages that exist only in the spool. The destructor undoes
// both in reverse order.
TextReport::TextReport() : base_(CIPTAFILE()) {
    reserved().insert(base_);
    spool_ = std::make_unique<Spool>(local_new_name(base_));
    register_spool(base_, spool_.get());
}

TextReport::~TextReport() {
    unregister_spool(base_);
    reserved().erase(base_);
}

bool TextReport::ok() const { return spool_->error().empty(); }
std::string TextReport::message() const { return spool_->error(); }

// Even an empty line starts a page, so a page break after it yields a page.
void TextReport::line(std::string_view text) {
    page_ += text;
    page_ += "\r\n";
    ++lines_;
    has_page_ = true;
}

// Only a started page reaches the spool, so two breaks in a row add one page. written_ counts
// every page handed over, whether or not the spool kept it; ok() tells which.
void TextReport::flush() {
    if (!has_page_) return;
    ++written_;
    has_page_ = false;
    spool_->add(page_);
    page_.clear();
    lines_ = 0;
}

void TextReport::page_break() { flush(); }

// All counters go back to zero together with the spool, so pages() is 0 afterwards.
void TextReport::start_over() {
    spool_->clear();
    page_.clear();
    lines_ = 0;
    has_page_ = false;
    written_ = 0;
}

// The last page is flushed first, so written_ holds the full page count passed on. When the spool
// reports an error, that message is shown instead of the output choice.
void TextReport::LAPORAN(int width, std::string_view title, int fixed, int header_lines, std::string_view signer,
                         bool receipt, bool no_signature) {
    flush();
    if (const std::string error = message(); !error.empty()) {
        PESAN(data::fit_row(error));
        return;
    }
    shell::LAPORAN(base_, width, written_, title, fixed, header_lines, signer, receipt, no_signature);
}

}  // namespace shell
