// The line-buffer engine's output: viewer, output choice and LineReport.
#include "shell/line_report.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "os/paths.h"
#include "screen/alert.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "screen/viewer.h"
#include "shell/copy_dialog.h"
#include "shell/laser_printer.h"
#include "shell/messages.h"
#include "shell/printer_codes.h"
#include "shell/report_work.h"
#include "data/table_access.h"

namespace shell {

using namespace report_work;
using screen::scr;
namespace key = screen::key;

namespace {

// Adapts the page being viewed to the viewer: each row shows a line's lap text in the colour
// line_colour gives its detek. The lines are replaced on every page change, so the viewer must be
// handed the source again.
class PageLines : public screen::LineSource {
public:
    std::vector<ReportLine> lines;
    int count() const override { return static_cast<int>(lines.size()); }
    std::string line(int i) const override { return lines[static_cast<std::size_t>(i)].lap; }
    std::string colour(int i) const override { return line_colour(lines[static_cast<std::size_t>(i)].detek); }
};

// F9 and F10: the printed-once refusal, else the page to the printer. True when it printed.
bool viewer_print(bool already_printed, std::string_view title, const std::string& bytes, bool once) {
    // The refusal uses only the flag passed in; nothing is sent to print_one in that case.
    if (already_printed) {
        screen::alert("pernah dicetak");
        return false;
    }
    return print_one(title, bytes, once);
}

// Viewer over the page tables, one page at a time, starting at page 1. A page that cannot be read
// shows as empty because of value_or. `printed` is set to true whenever F9 or F10 reports a print.
// `already_printed` is the value given by the caller and is never changed here.
void LAPORANTENAN(std::string_view base, int width, int pages, std::string_view title, int left_margin,
                  int fixed_cols, int header_lines, bool signature, bool already_printed, bool& printed,
                  bool once) {
    auto& s = scr();
    const screen::SavedScreen saved;
    int page = 1;
    PageLines src;
    src.lines = MEMBACAFILE(base, page).value_or(std::vector<ReportLine>{});
    screen::TextView v(1, 0, 23, 79, src, "w/n");
    v.width = width;
    // Both settings are clamped before use. header_lines 1 (the default) becomes 0 header rows in
    // the viewer, and 30 becomes 22, which is the same upper bound that Ctrl+Plus keeps.
    v.fixed_cols = std::clamp(fixed_cols, 0, 79);
    v.header_lines = std::clamp(header_lines, 1, 23) - 1;
    v.header_colour = "w/";
    v.page_step = 20;
    v.pan_step = 10;
    ClockShown clock(0, 71, "w+/b");
    // Switching pages also moves the view to the first line, so a short page is never shown
    // scrolled past its end.
    auto load = [&](int p) {
        page = p;
        src.lines = MEMBACAFILE(base, p).value_or(std::vector<ReportLine>{});
        v.set_source(src);
        v.scroll_to(0);
    };
    // Row 0 holds the page table's name, the page counter and the clock. Row 24 holds the key
    // reminder, and both rows are repainted on every draw.
    v.on_draw = [&](screen::TextView&) {
        const std::string bar = "w+/b";
        const auto a = screen::parse_colour(bar).standard();
        s.fill(0, 0, 0, 79, ' ', a);
        // A spooled page shows the name its page table is made under.
        const std::string file = spool_of(base) ? local_new_name(std::string(base) + num(page)) + ".DBF"
                                                : os::resolve_nocase(std::string(base) + num(page) + ".Dbf");
        s.put(0, 0, file, a);
        // Centred, or after a long path, before the clock.
        const std::string counter = "Halaman : " + num(page) + "/" + num(pages);
        const int centred = 40 - static_cast<int>(counter.size()) / 2;
        const int after = static_cast<int>(file.size()) + 2;
        s.put(0, std::max(centred, std::min(after, 70 - static_cast<int>(counter.size()))), counter, a);
        clock.draw();
        s.fill(24, 0, 24, 79, ' ', a);
        CENTER(24, " F1 -> Petunjuk, F10 -> Print Halaman ini ", bar);
    };
    // Page keys keep the page within 1..pages. '+'/'-' and Ctrl+Plus/Ctrl+Minus change the fixed
    // columns (0..79) and header rows (0..22). Every other key returns Default and is left to the
    // viewer's own handling.
    v.on_key = [&](screen::TextView& tv, int k) {
        using A = screen::TextView::Action;
        switch (k) {
            case key::CtrlPgUp:
                if (page > 1) load(page - 1);
                return A::Continue;
            case key::CtrlPgDn:
                if (page < pages) load(page + 1);
                return A::Continue;
            case key::CtrlEnter:
                if (auto p = ask_page(page, 1, pages)) load(*p);
                return A::Continue;
            case '+':
                tv.fixed_cols = std::min(tv.fixed_cols + 1, 79);
                return A::Continue;
            case '-':
                tv.fixed_cols = std::max(tv.fixed_cols - 1, 0);
                return A::Continue;
            case key::CtrlPlus:
                tv.header_lines = std::min(tv.header_lines + 1, 22);
                return A::Continue;
            case key::CtrlMinus:
                tv.header_lines = std::max(tv.header_lines - 1, 0);
                return A::Continue;
            // F10 prints the whole page with the report's left margin. F9 prints it as currently
            // viewed, using the present fixed columns and horizontal offset.
            case key::F10:
                if (viewer_print(already_printed, title,
                                 CETAKLAPORAN(src.lines, page, pages, left_margin, signature), once))
                    printed = true;
                return A::Continue;
            case key::F9:
                if (viewer_print(already_printed, title,
                                 CETAKSEBAGIAN(src.lines, tv.fixed_cols, tv.offset(), page, pages, signature), once))
                    printed = true;
                return A::Continue;
            case key::F1:
                PETUNJUK();
                return A::Continue;
            default:
                return A::Default;
        }
    };
    s.clear(screen::parse_colour("w/n").standard());
    v.run();
}

// The text-printer dialog of the engine. True when the report was printed.
bool CETAKPRINTER(std::string_view base, int pages, std::string_view title, int left_margin, bool signature,
                  bool once) {
    // A cancelled dialog (nullopt) ends with false and nothing printed.
    const std::optional<PrintChoice> pc = print_dialog(22, 57, "w+/b", " -= CETAK LAPORAN KE PRINTER =-  ", pages, title);
    if (!pc) return false;
    // Pages are read as they are printed.
    return print_run(
        title, pc->pages, pc->copies, pc->stop,
        [&](int p) {
            auto lines = MEMBACAFILE(base, p).value_or(std::vector<ReportLine>{});
            return CETAKLAPORAN(lines, p, pages, left_margin, signature);
        },
        once);
}

}  // namespace

// Loops on the output choice until a printer succeeds or the user cancels. Monitor and Copy ke
// File return to the choice afterwards. Esc, "Batal" and any other answer fall to default and end
// the loop.
bool CETLAPOR(std::string_view base, int width, int pages, std::string_view title, int left_margin, int fixed_cols,
              int header_lines, bool signature, bool printed, bool once) {
    ReportFiles files{std::string(base), ".dbf"};
    close_pages_of(base);
    // With no pages the choice is never shown and the result is false.
    if (pages <= 0) return false;
    const screen::SavedScreen saved(screen::SavedScreen::Colour | screen::SavedScreen::Refresh);
    bool result = false;
    bool done = false;
    while (!done) {
        const int c = screen::alert("Laporan Mau Dicetak Ke", {"Monitor", "Printer", "Printer Laser", "Copy ke File", "Batal"},
                                    "w+/br+", "Gr+/br+,gr+/b");
        switch (c) {
            // The viewer receives `printed` as its refusal flag and `result` as its out-flag. A
            // print from the viewer therefore makes the final answer true while the choice stays
            // open.
            case 1:
                LAPORANTENAN(base, width, pages, title, left_margin, fixed_cols, header_lines, signature, printed, result,
                             once);
                break;
            case 2:
                if (printed) {
                    screen::alert("pernah dicetak");
                } else if (CETAKPRINTER(base, pages, title, left_margin, signature, once)) {
                    result = true;
                    done = true;
                }
                break;
            case 3:
                if (printed) {
                    screen::alert("pernah dicetak");
                } else {
                    bool laser = false;
                    // Landscape is chosen only for reports wider than 130 columns. A width of 136
                    // prints landscape, while 132 or 80 prints portrait.
                    PRINTWINDOWS(base, width, width > 130, pages, signature, laser, once);
                    if (laser) {
                        result = true;
                        done = true;
                    }
                }
                break;
            case 4:
                COPYKE(base, pages);
                break;
            default:
                done = true;
                break;
        }
        // The saved screen is shown again after every choice, including the one that ends the
        // loop.
        saved.show();
    }
    return result;
}

// Static help box for the viewer keys. Its height follows the item count: with 15 items, bottom =
// 2 + 3 + 15 + 2 = 22. The heading is at row 3, the rule at row 4, the items on rows 5..19 and the
// prompt on row 21.
void PETUNJUK() {
    auto& s = scr();
    const screen::SavedScreen saved;
    const std::string colour = "w+/b";
    static const std::vector<std::pair<std::string, std::string>> items = {
        {"Panah", "Geser " "\x18\x19\x1b\x1a"},
        {"Ctrl+Panah Kanan", "Geser ke kanan sepuluh kolom"},
        {"Ctrl+Panah Kiri", "Geser ke kiri  sepuluh kolom"},
        {"Page Up", "Geser ke atas  duapuluh baris"},
        {"Page Down", "Geser ke bawah duapuluh baris"},
        {"Ctrl+Page Up", "Ke halaman sebelumnya"},
        {"Ctrl+Page Down", "Ke halaman selanjutnya"},
        {"Ctrl+Enter", "Menuju halaman ke N"},
        {"F10", "Cetak ke printer"},
        {"F9", "Cetak selebar Halaman ini"},
        {"Esc", "Keluar"},
        {"+", "Tambah batas kiri"},
        {"-", "Kurangi batas kiri"},
        {"Ctrl +", "Tambah batas atas"},
        {"Ctrl -", "Kurangi batas atas"},
    };
    const int top = 2;
    const int bottom = top + 3 + static_cast<int>(items.size()) + 2;
    ISHADOW(top, 10, bottom, 69, colour, true);
    int row = top + 1;
    CETAK(row++, 12, "Tombol             Keterangan", colour);
    CETAK(row++, 12, std::string(56, '-'), colour);
    for (const auto& [k, what] : items) {
        // Key names are padded or cut to 20 characters so the descriptions form one column.
        std::string kn = k;
        kn.resize(20, ' ');
        CETAK(row++, 12, kn + what, colour);
    }
    ++row;
    CETAK(row, 12, "    Tekan sembarang tombol, Kembali ke laporan", colour);
    s.read_key();
}

// The report reserves its base, creates its spool under the local form of that name and registers
// the spool under the base. It also stores close_page in pending_pages() under the local name plus
// "*", so the open page can be closed from outside.
LineReport::LineReport() : base_(LCIPTAFILE()) {
    reserved().insert(base_);
    const std::string local_base = local_new_name(base_);
    spool_ = std::make_unique<Spool>(local_base);
    register_spool(base_, spool_.get());
    pending_ = local_base + "*";
    pending_pages()[pending_] = [this] { close_page(); };
}

// The destructor undoes the constructor's registrations in reverse order before the spool member
// is destroyed.
LineReport::~LineReport() {
    pending_pages().erase(pending_);
    unregister_spool(base_);
    reserved().erase(base_);
}

// Does nothing without an open page. open_ is cleared before the page is added, so a failed add is
// reported once and never retried. The page text is dropped either way.
void LineReport::close_page() {
    if (!open_) return;
    open_ = false;
    if (!spool_->add(page_)) fail(spool_->error());
    page_.clear();
}

// Only the first failure reaches the screen, fitted to one row. Later failures just keep ok_
// false.
void LineReport::fail(const std::string& message) {
    if (ok_) PESAN(data::fit_row(message));
    ok_ = false;
}

// The open page is thrown away without being spooled, unlike in close_page. ok_ is left as it was.
void LineReport::start_over() {
    spool_->clear();
    page_.clear();
    open_ = false;
    pages_ = 0;
    lines_ = 0;
}

// The page is opened even when the report has already failed. The return value is ok_, so a
// failure while spooling the previous page shows up here.
bool LineReport::new_page() {
    close_page();
    ++pages_;
    lines_ = 0;
    show_page_number(pages_);
    open_ = true;
    return ok_;
}

// The first line opens page 1 implicitly. On a failed report new_page returns false and the line
// is not written. lines_ counts only lines that reached the page text.
bool LineReport::line(std::string_view text, std::string_view detek, int font) {
    if (!open_ && !new_page()) return false;
    if (!spool_line(page_, text, detek, font)) {
        fail("Gagal menulis halaman laporan: DtFont " + num(font));
        return false;
    }
    ++lines_;
    return true;
}

// The last page must be closed before the output choice reads the spool. A failed report returns
// false without showing the choice.
bool LineReport::CETLAPOR(int width, std::string_view title, int left_margin, int fixed_cols, int header_lines,
                          bool signature, bool printed, bool once) {
    close_page();
    if (!ok_) return false;
    return shell::CETLAPOR(base_, width, pages_, title, left_margin, fixed_cols, header_lines, signature, printed,
                           once);
}

}  // namespace shell
