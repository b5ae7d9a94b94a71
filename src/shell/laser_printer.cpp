// "Printer Laser" for the engine's page tables, and the workstation's margin form.
#include "shell/laser_printer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "screen/alert.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/picklist.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"

namespace shell {

namespace {

using screen::scr;

// One sink is shared by the whole process. Until set_laser_sink fills it, it is empty, and PRNTEST
// prints through print_laser.
LaserSink& sink() {
    static LaserSink s;
    return s;
}

std::string fmt_margin(double v) {
    char buf[32];
    // The value is clamped to 0..99.99, and "%5.2f" always gives five characters, e.g. 1.5 → "
    // 1.50".
    std::snprintf(buf, sizeof buf, "%5.2f", std::clamp(v, 0.0, 99.99));
    return buf;
}

std::string fmt_lines(int n) {
    char buf[16];
    // The count is clamped to 0..99, and "%2d" gives two characters, e.g. 7 → " 7".
    std::snprintf(buf, sizeof buf, "%2d", std::clamp(n, 0, 99));
    return buf;
}

storage::Decimal dec(double v, int scale) { return storage::Decimal::from_double(v, scale); }

}  // namespace

const std::vector<std::string>& double_signature_box() {
    static const std::vector<std::string> box = {
        "*-----------------------------------------------------------------*  *-------------------------------------------*",
        "|     DIBUAT    |TGL. |   DIPERIKSA   |TGL. | MENGETAHUI    |TGL. |  |   DIPERIKSA   |TGL. | MENGETAHUI    |TGL. |",
        "|---------------|-----|---------------|-----|---------------|-----|  |---------------|-----|---------------|-----|",
        "|               |     |               |     |               |     |  |               |     |               |     |",
        "|               |     |               |     |               |     |  |               |     |               |     |",
        "|               |     |               |     |               |     |  |               |     |               |     |",
        "*-----------------------------------------------------------------*  *-------------------------------------------*",
    };
    return box;
}

LaserLayout laser_layout(int width, bool landscape) {
    const data::RunState& st = data::g();
    LaserLayout l;
    // Landscape takes NLEFTMARGIN and portrait NRIGHTMARGIN. SETMGRN stores "Left LndScp" in the
    // first and "Left Ptrait" in the second.
    const double margin = landscape ? st.NLEFTMARGIN : st.NRIGHTMARGIN;
    l.margins.left = margin;
    l.margins.top = st.NTOPMARGIN;
    l.margins.bottom = st.NBOTTOMMARGIN;
    // The width plus three margins is compared with the printable columns. Only when it is larger
    // is the font narrowed. For example, width 136 and margin 1.0 in landscape gives 139, and a
    // font width of 139 / 12 ≈ 11.58.
    const double total = width + margin * 3;
    if (total > print::printable_columns(landscape, 12)) l.font_width = total / (landscape ? 12.0 : 7.5);
    return l;
}

print::LaserJob laser_page_job(const std::vector<ReportLine>& lines, int width, bool landscape, int page, int pages,
                               bool signature) {
    print::LaserJob job;
    job.title = std::string(kLaserJobTitle);
    job.landscape = landscape;
    const LaserLayout l = laser_layout(width, landscape);
    job.font_width = l.font_width;
    job.margins = l.margins;
    print::Page p;
    // Each page starts with two empty lines before the report lines.
    p.push_back({"", 0});
    p.push_back({"", 0});
    for (const auto& line : lines) p.push_back({data::rtrim(line.lap), line.font});
    // The signature box is added only to the last page of the report, and only when asked for.
    if (signature && page == pages)
        for (const auto& b : double_signature_box()) p.push_back({b, 0});
    p.push_back({page_footer(page, pages), 7});
    // Each job carries exactly one page.
    job.pages.push_back(std::move(p));
    return job;
}

void set_laser_sink(LaserSink s) { sink() = std::move(s); }

void PRINTWINDOWS(std::string_view base, int width, bool landscape, int pages, bool signature, bool& printed,
                  bool once) {
    print::Printers list = print::list_printers();
    // With no printer installed the screen is never touched.
    if (list.names.empty()) {
        screen::alert("No printers installed - Cannot continue");
        return;
    }
    screen::SavedScreen saved;
    const std::string colour = data::g().colour_screen ? "W+/br" : "W+/n";
    ISHADOW(7, 15, 20, 65, colour, true);
    screen::PickList pick(8, 16, 19, 64, list.names, colour);
    // A negative default index starts the list at its first entry. choice is 1-based; 0 or less
    // means nothing was picked.
    const int choice = pick.run(std::max(0, list.default_index));
    saved.put_back();
    if (choice <= 0) return;
    PRNTEST(list.names[static_cast<std::size_t>(choice - 1)], base, width, landscape, pages, signature, printed,
            once);
}

void PRNTEST(const std::string& printer, std::string_view base, int width, bool landscape, int pages,
             bool signature, bool& printed, bool once) {
    screen::SavedScreen saved;
    const bool colour_screen = data::g().colour_screen;
    const std::string colour = colour_screen ? "Gr+/br,Gr+/b" : "W+/w,n/w";
    ISHADOW(8, 22, 14, 57, colour, true);
    CETAK(9, 23, "      CETAK KE PRINTER LASER     ", colour);
    CETAK(11, 23, "     Halaman :", colour);
    CETAK(12, 23, "        Copy :", colour);
    CETAK(13, 23, "        Font :", colour);
    // An empty printer name is only rejected after the window is drawn. The screen is put back
    // before the alert.
    if (printer.empty()) {
        saved.put_back();
        screen::alert("Cannot Create Printer");
        return;
    }
    CETAK(13, 38, std::string(kLaserFont), colour);
    screen::Form f(colour);
    // The default range is "1-<pages>", padded to at least 11 characters so the field leaves room
    // to type a longer range.
    std::string range = "1-" + std::to_string(pages);
    range.resize(std::max<std::size_t>(range.size(), 11), ' ');
    f.text(11, 38, range);
    f.number(12, 38, storage::Decimal::from_int(1), "999").valid([](screen::Form&, screen::Field& fld) {
        return fld.num() >= storage::Decimal::from_int(1) && fld.num() <= storage::Decimal::from_int(999);
    });
    screen::ReadResult r = f.read();
    if (r.escaped) return;
    const std::vector<int> list = page_list(f.field(0).str(), pages);
    // The copy count is rounded to the nearest whole number. The field's check keeps it between 1
    // and 999.
    const int copies = static_cast<int>(f.field(1).num().to_double() + 0.5);
    // An empty page list, or any key other than Enter at the prompt, prints nothing.
    if (list.empty() || PESAN("Tekan ENTER untuk Cetak", colour_screen ? "Gr+/r" : "/w") != screen::key::Enter) return;
    saved.put_back();
    // A document printed once counts only when each of its jobs completed; the first
    // that does not ends the print.
    bool all_done = true;
    for (int page : list) {
        const std::vector<ReportLine> lines = MEMBACAFILE(base, page).value_or(std::vector<ReportLine>{});
        const print::LaserJob job = laser_page_job(lines, width, landscape, page, pages, signature);
        for (int c = 0; c < copies && all_done; ++c) {
            print::Status st = sink() ? sink()(job, printer) : print::print_laser(job, printer);
            if (!st) {
                screen::alert("StartDoc() failed;" + data::fit_row(st.message));
                // Without `once`, a failure is only reported, and the remaining copies and pages
                // still print.
                if (once) all_done = false;
            } else if (once && st.job_id > 0 && !follow_print_job(st.queue, st.job_id)) {
                all_done = false;
            } else {
                // Any job that goes through sets `printed`. With `once`, the check below can still
                // clear it.
                printed = true;
            }
        }
        if (!all_done) break;
    }
    // With `once`, one failure clears `printed` even after earlier pages went through.
    if (once && !all_done) printed = false;
}

std::string margin_value(double left_land, double left_port, double top, double bottom, int lines_land,
                         int lines_port) {
    // The saved value has a fixed layout of 24 characters: left landscape, left portrait, top,
    // bottom (five each), then landscape and portrait lines (two each).
    return fmt_margin(left_land) + fmt_margin(left_port) + fmt_margin(top) + fmt_margin(bottom) +
           fmt_lines(lines_land) + fmt_lines(lines_port);
}

void SETMGRN() {
    const screen::SavedScreen saved(screen::SavedScreen::Refresh);
    data::RunState& st = data::g();
    const std::string box = st.colour_screen ? "W+/bg" : "W/w";
    const std::string fields = "Gr+/bg,W+/r+";
    // The form starts from the values of the run state and keeps the last entries when the
    // question sends it back.
    double land = st.NLEFTMARGIN, port = st.NRIGHTMARGIN, top = st.NTOPMARGIN, bottom = st.NBOTTOMMARGIN;
    int lines_land = st.NBARISLAND, lines_port = st.NBARISPORT;
    for (;;) {
        ISHADOW(4, 27, 16, 53, box, true);
        CETAK(5, 28, "   Set Margin Printer    ", box);
        CETAK(7, 28, " Baris/Halaman", box);
        CETAK(8, 28, "   . Portrait  :", box);
        CETAK(9, 28, "   . LandScape :", box);
        CETAK(11, 28, " Margin", box);
        CETAK(12, 28, " . Left LndScp :", box);
        CETAK(13, 28, " . Left Ptrait :", box);
        CETAK(14, 28, " . Top         :", box);
        CETAK(15, 28, " . Bottom      :", box);
        screen::Form f(fields);
        f.number(8, 44, storage::Decimal::from_int(lines_land), "99");
        f.number(9, 44, storage::Decimal::from_int(lines_port), "99");
        f.number(12, 44, dec(land, 2), "99.99");
        f.number(13, 44, dec(port, 2), "99.99");
        f.number(14, 44, dec(top, 2), "99.99");
        f.number(15, 44, dec(bottom, 2), "99.99");
        // Esc on the form leaves without saving (Esc on the question comes back here).
        if (f.read().escaped) break;
        lines_land = static_cast<int>(std::lround(f.field(0).num().to_double()));
        lines_port = static_cast<int>(std::lround(f.field(1).num().to_double()));
        land = f.field(2).num().to_double();
        port = f.field(3).num().to_double();
        top = f.field(4).num().to_double();
        bottom = f.field(5).num().to_double();
        // A choice of 0 redraws the form with the entered values, 2 leaves without saving, and 1
        // ("simpan") falls through to save.
        const int c = screen::alert("setting margin printer", {"simpan", "exit"});
        if (c == 0) continue;
        if (c == 2) break;
        // The run state takes the new values before the setup file is tried, so they hold for this
        // session even when storing them fails.
        st.NBARISLAND = lines_land;
        st.NBARISPORT = lines_port;
        st.NLEFTMARGIN = land;
        st.NRIGHTMARGIN = port;
        st.NTOPMARGIN = top;
        st.NBOTTOMMARGIN = bottom;
        // If the setup file cannot be opened or indexed, nothing is stored and no message is
        // shown.
        if (data::BUKAFILE(data::kSetupFile, false, 5, data::kSetupAlias) && data::SETINDEX(data::kSetupFile)) {
            if (!data::SETUP_PUT(data::margin_key(), margin_value(land, port, top, bottom, lines_land, lines_port)))
                PESAN("Margin printer tidak bisa disimpan");
        }
        // The tables are closed and the form left after one save attempt, whatever its result.
        data::close_all();
        break;
    }
}

}  // namespace shell
