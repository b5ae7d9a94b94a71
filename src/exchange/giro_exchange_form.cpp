// The selection form and list of a giro or return note for another branch.
#include <optional>

#include "exchange/giro_exchange.h"
#include "books/areas.h"
#include "books/giro_register.h"
#include "reports/kernel/picture.h"
#include "screen/browse.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"

namespace exchange {

using namespace books;

namespace {

using data::pad;
using data::trim;

// Gives fields.size() when the name is absent, so callers need the field in the layout.
std::size_t pos_of(const RowImage& r, std::string_view name) {
    for (std::size_t i = 0; i < r.fields.size(); ++i)
        if (data::upper(r.fields[i].name) == name) return i;
    return r.fields.size();
}
storage::Decimal amount(const RowImage& r, std::string_view name) {
    // A blank or non-numeric text counts as zero.
    return storage::Decimal::parse(trim(r.raw[pos_of(r, name)])).value_or(storage::Decimal{});
}
std::string date_text(const RowImage& r, std::string_view name) {
    const std::string raw = r.raw[pos_of(r, name)];
    // The raw field holds the date as DTOS text; an unreadable one shows as the empty date's form.
    return storage::Date::from_dtos(raw).value_or(storage::Date{}).dmy();
}

// The column order of the browse and the listing: listing_line's widths, its skip of index 5
// (ACCOUNT) and the date columns 6 and 7 in list_notes all depend on it.
const char* const kFields[] = {"FORM", "NOMOR", "KDCB", "TT", "RELASI", "ACCOUNT", "TANGGAL", "TG_TERIMA", "KET", "DEBET", "KREDIT"};

std::vector<std::string> cells(const RowImage& r) {
    std::vector<std::string> out;
    for (const char* f : kFields) {
        const std::string n = f;
        if (n == "TANGGAL" || n == "TG_TERIMA") out.push_back(date_text(r, n));
        else if (n == "DEBET" || n == "KREDIT") out.push_back(reports::figure(amount(r, n), "9,999,999,999.99"));
        else out.push_back(r.raw[pos_of(r, n)]);
    }
    return out;
}

// One listing line: the row's cells in their list widths.
std::string listing_line(const std::vector<std::string>& c) {
    // Without ACCOUNT these widths sum to 119, and the nine separating spaces make 128,
    // kNoteListingWidth.
    const int widths[] = {5, 20, 6, 7, 9, 10, 10, 10, 20, 16, 16};
    std::string out;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (i == 5) continue;  // the account stays on the screen
        if (!out.empty()) out += ' ';
        const std::size_t w = static_cast<std::size_t>(widths[i]);
        std::string t = c[i].substr(0, w);
        // DEBET and KREDIT (indexes 9 and 10) are right-aligned: "1,000.00" in width 16 gets 8
        // leading spaces; the other cells are cut to width and padded on the right.
        out += i >= 9 ? std::string(w - t.size(), ' ') + t : data::pad(t, static_cast<int>(w));
    }
    return out;
}

// The list of the selected rows: F10 stores them, F4 prints them, Esc leaves.
void list_notes(const NoteAreas& t, NoteSelection& sel, bool giro) {
    auto& s = screen::scr();
    const screen::SavedScreen saved;
    shell::ISHADOW(2, 0, 22, 79, "gr+/b", false);
    const screen::Attr at = screen::parse_colour("gr+/b").standard();
    const std::string title = giro ? "XXXX" : "KIRIM RETUR U/ CABANG LAIN";
    s.put(2, (80 - static_cast<int>(title.size())) / 2, title, at);
    const std::string legend = "Esc) Batal,  F4) Cetak,  F10) Simpan )";
    s.put(18, (80 - static_cast<int>(legend.size())) / 2, legend, screen::parse_colour("g/gr+").standard());
    // The balance is DEBET minus KREDIT over all rows; it is drawn once, since the list only lets
    // the dates change.
    auto sums = [&] {
        storage::Decimal d, k;
        for (const RowImage& r : sel.rows) {
            d = d + amount(r, "DEBET");
            k = k + amount(r, "KREDIT");
        }
        s.put(19, 50, "DEBET : ", at);
        s.put(19, 60, screen::format_number(d, "99,999,999,999.99"), at);
        s.put(20, 50, "KREDIT : ", at);
        s.put(20, 60, screen::format_number(k, "99,999,999,999.99"), at);
        s.put(21, 50, "SALDO : ", at);
        s.put(21, 60, screen::format_number(d - k, "99,999,999,999.99"), at);
    };
    sums();
    screen::VectorBrowseSource src;
    for (const RowImage& r : sel.rows) src.rows().push_back(cells(r));
    std::vector<screen::BrowseColumn> cols = {{"FORM"},       {"NOMOR"},      {"KDCB"},       {"NO.TT"},
                                              {"RELASI"},     {"ACCOUNT"},    {"TANGGAL", 10}, {"TG TERIMA", 10},
                                              {"KETERANGAN"}, {"           DEBET"}, {"         KREDIT"}};
    screen::Browse b(3, 1, 17, 78, cols, src, "gr+/b");
    b.frozen = 1;
    // F10 stores the rows after a Yes and, stored or not, closes the list with a message.
    b.on_key = [&](screen::Browse& br, int key) {
        if (key == screen::key::F10) {
            const bool ok = shell::TANYA("Yakin data akan disimpan (Y/T)", "W+/r") && store_notes(t, sel, giro);
            shell::PESAN(ok ? "Proses transfer berhasil" : "Proses Transfer Gagal");
            return screen::Browse::Action::Leave;
        }
        if (key == screen::key::Esc) return screen::Browse::Action::Leave;
        if (key == screen::key::F4) {
            // The screen is put back when the printed report returns.
            const screen::SavedScreen here;
            shell::TextReport rep;
            for (const std::string& l : note_listing(sel, giro)) rep.line(l);
            rep.LAPORAN(kNoteListingWidth, giro ? "DAFTAR GIRO U/ CABANG LAIN" : "DAFTAR RETUR U/ CABANG LAIN");
            return screen::Browse::Action::Continue;
        }
        // Enter on TANGGAL or TG_TERIMA edits that date in sel itself, so F10 stores the edited
        // value.
        if (key == screen::key::Enter && (br.col() == 6 || br.col() == 7)) {
            const long row = src.position();
            // A browse position outside the selection is ignored.
            if (row < 0 || row >= static_cast<long>(sel.rows.size())) return screen::Browse::Action::Continue;
            RowImage& r = sel.rows[static_cast<std::size_t>(row)];
            const std::string name = br.col() == 6 ? "TANGGAL" : "TG_TERIMA";
            screen::Form f("W+/r,W+/r");
            f.date(br.row_on_screen(), br.col_x(br.col()),
                   storage::Date::from_dtos(r.raw[pos_of(r, name)]).value_or(storage::Date{}));
            if (!f.read().escaped) {
                const storage::Date d = f.field(0).date();
                // An emptied date is stored as 8 spaces, the width of a DTOS date.
                r.raw[pos_of(r, name)] = d.empty() ? std::string(8, ' ') : d.dtos();
                src.rows()[static_cast<std::size_t>(row)] = cells(r);
                br.refresh_current();
            }
            // The cursor moves one column right whether the edit was kept or escaped.
            br.set_col(br.col() + 1);
            return screen::Browse::Action::Continue;
        }
        return screen::Browse::Action::Default;
    };
    b.run();
}

}  // namespace

std::vector<std::string> note_listing(const NoteSelection& sel, bool giro) {
    std::vector<std::string> out;
    // Every row of a selection has the same KDCB, as collect_note keeps only the chosen branch, so
    // the first row names it.
    const std::string branch =
        sel.rows.empty() ? std::string() : trim(sel.rows.front().raw[pos_of(sel.rows.front(), "KDCB")]);
    out.push_back(giro ? "DAFTAR GIRO U/ CABANG LAIN" : "DAFTAR RETUR U/ CABANG LAIN");
    out.push_back("Kd. Cabang : " + branch);
    out.push_back("");
    out.push_back(listing_line({"FORM", "NOMOR", "KDCB", "NO.TT", "RELASI", "", "TANGGAL", "TG TERIMA", "KETERANGAN",
                                "DEBET", "KREDIT"}));
    // The rule is as wide as the heading line, 128 characters.
    const std::string rule(out.back().size(), '-');
    out.push_back(rule);
    storage::Decimal d, k;
    for (const RowImage& r : sel.rows) {
        out.push_back(listing_line(cells(r)));
        d = d + amount(r, "DEBET");
        k = k + amount(r, "KREDIT");
    }
    out.push_back(rule);
    const std::string pic = "9,999,999,999.99";
    // 33 is two 16-wide figures and a space; with a 128 rule the lead is 95, where the DEBET
    // column begins, so the totals stand under DEBET and KREDIT.
    const std::size_t lead = rule.size() - 33;
    out.push_back(data::pad("Jumlah", static_cast<int>(lead)) + reports::figure(d, pic) + " " +
                  reports::figure(k, pic));
    out.push_back(data::pad("Saldo", static_cast<int>(lead)) + reports::figure(d - k, pic));
    return out;
}

namespace {

void input(bool giro) {
    // The directory is read from SETUP; close_all below shuts SETUP with the other areas.
    if (!data::OPEN_SETUP()) return;
    const std::string dir = exchange_dir(kDirGiro);
    NoteAreas areas;
    // Opening stops at the first failure and then every table is closed; giro_rl and KrGr_rl are
    // opened only for giros.
    const bool ok = (areas.giro = open_area(giro_layout(), books::GIRO5)) &&
                    (!giro || (areas.giro_rl = open_area(giro_rl_layout(), books::GIRO_RL1))) &&
                    (areas.kirim = open_exchange_area(dir, "KirimGr", true)) &&
                    (!giro || (areas.krgr_rl = open_exchange_area(dir, "KrGr_rl", true)));
    if (!ok) {
        data::close_all();
        return;
    }
    auto& s = screen::scr();
    screen::SavedScreen saved;
    std::string branch, number;
    // Each round asks for another note until Esc or a blank number; the last branch and number
    // stay as the next round's defaults.
    for (;;) {
        shell::ISHADOW(8, 20, 12, 60, "W+/b", true);
        const screen::Attr at = screen::parse_colour("W+/b").standard();
        s.put(9, 22, giro ? "Data Giro U/ Cabang Lain" : "Data Retur U/ Cabang Lain", at);
        s.put(10, 21, giro ? " Kd. Cabang : ......" : "  Kd. Cabang : ......", at);
        s.put(11, 21, giro ? " Nomor Giro : ...................." : " Nomor Retur : ....................", at);
        NoteSelection sel;
        screen::Form f("Gr+/b,W/r");
        const int fc = giro ? 35 : 36;  // where the labels' dots begin
        // CARICABANG may rewrite the typed code, which is padded back to 6 before the field shows
        // it.
        f.text(10, fc, pad(branch, 6), "@!").valid([](screen::Form&, screen::Field& fl) {
            std::string code = fl.str();
            const bool okb = shell::CARICABANG(code, false);
            fl.set_str(pad(code, 6));
            return okb;
        });
        f.text(11, fc, pad(number, 20), "@!").valid([&](screen::Form& form, screen::Field& fl) {
            std::string t = fl.str();
            if (trim(t).empty()) return false;
            // A '?' opens the register lookup on numbers of that kind, starting from the text
            // before the '?'; the chosen number replaces the field.
            if (t.find('?') != std::string::npos) {
                shell::Lookup l;
                l.alias = "GIRO";
                l.fields = {"NOMOR", "KDCB", "TT", "RELASI", "TANGGAL", "TG_TERIMA", "DEBET", "KREDIT"};
                l.headings = {"NOMOR", "KDCB", "TT", "RELASI", "TANGGAL", "TG. TERIMA", "DEBET", "KREDIT"};
                l.prefix = giro ? "GIRO" : "RETR";
                const std::optional<std::string> v = shell::LOOKUP(l, trim(t.substr(0, t.find('?'))));
                if (!v) return false;
                t = *v;
                fl.set_str(pad(t, 20));
            }
            // field(0) is the branch; collecting here refuses a number without rows for that
            // branch and leaves sel ready for the list.
            sel = collect_note(areas, form.field(0).str(), t, giro);
            return !sel.rows.empty();
        });
        const screen::ReadResult r = f.read();
        branch = f.field(0).str();
        number = f.field(1).str();
        if (r.escaped || trim(number).empty()) break;
        // sel holds the rows of the number's last validation.
        list_notes(areas, sel, giro);
    }
    // The screen is put back before the tables are closed.
    saved.put_back();
    data::close_all();
}

}  // namespace

void BG1() { input(true); }
void RT1() { input(false); }

}  // namespace exchange
