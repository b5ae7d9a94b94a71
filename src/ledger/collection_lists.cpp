// Collection lists: entry of a list per collector, and its print as text or as a
// spreadsheet, split by kind and company or as one list.
#include "ledger/collection_lists.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "books/areas.h"
#include "ledger/receivable_entry_common.h"
#include "reports/kernel/picture.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/grid_entry.h"
#include "shell/lookups.h"
#include "data/counters.h"
#include "shell/spreadsheets.h"
#include "data/fields.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"

namespace ledger {

using namespace books;

using storage::Date;
using storage::Decimal;
using storage::Value;

// Built once and shared. Each TAGIHAN row is one invoice of one list, keyed by NOMOR, with the
// balance billed in JUMLAH and the invoice amount in NOMINAL.
const TableLayout& tagihan_layout() {
    using namespace data::fields;
    static const TableLayout s{"TAGIHAN",
                             {C("NOMOR", kTagihanNoWidth), C("FORM", 5), C("CODE_ID", kCodeIdWidth),
                              C("RELASI", kRelasiWidth), C("NOTA", kNotaWidth), C("TIPE", 2), N("NOMINAL", 16, 2),
                              N("JUMLAH", 16, 2), D("TG_TAGIH"), D("TG_INPUT"), D("TG_TEMPO"), C("PENAGIH", 4),
                              C("SALES", 4)},
                             index_defs("TAGIHAN")};
    return s;
}

void create_tagihan_table(const std::string& dir) { create_table(dir, tagihan_layout()); }

// The branch is trimmed and then padded. For example, " B1" and "B1" give the same key, "NOTG"
// followed by "B1" padded to kKdcbWidth.
std::string list_counter_key(std::string_view branch) { return "NOTG" + pad(trim(branch), kKdcbWidth); }

namespace {

namespace key = screen::key;

constexpr const char* kColour = "w+/b";
constexpr const char* kFieldColour = "gr+/b,n/w";
constexpr const char* kGridColour = "w+/b,n/w";
constexpr const char* kKeyColour = "gr+/b";
constexpr int kListNo = 7;  // characters of the list number in use

// The tables of the lists: the customers, the ledger (PIUTANG3 controlling), the lists
// (TAGIHAN) and the salesmen.
struct Tables {
    storage::WorkArea& relasi;
    storage::WorkArea& piutang;
    storage::WorkArea& tagihan;
    storage::WorkArea& sales;
};

// DT1 needs the setup table open because the list counters are read and taken from it.
bool open_setup() {
    return books::open_table(data::kSetupFile, {std::string(data::kSetupFile)}, 1, data::kSetupAlias);
}

// The list-number lookup over TAGIHAN.
shell::Lookup list_lookup() {
    shell::Lookup l;
    l.alias = "TAGIHAN";
    l.fields = {"NOMOR", "NOTA", "RELASI"};
    l.headings = {"Nomor", "Nota", "RELASI"};
    return l;
}

// Seeks in TAGIHAN3 under a KeepPlace guard. TAKE_NUMBER uses this as its in-use test when it
// takes a list number.
bool list_exists(storage::WorkArea& t, const std::string& nomor) {
    const KeepPlace kept(t);
    t.set_order(TAGIHAN3);
    return t.seek(pad(nomor, kTagihanNoWidth));
}

// ---- DT1 ----------------------------------------------------------------------------

struct Line {
    // A blank invoice of full width, so an empty grid row compares and shows as blank.
    std::string nota = std::string(kNotaWidth, ' ');
    std::string relasi, form, code_id, sales, tipe;
    Decimal nominal{0, 2}, jumlah{0, 2};
    Date tanggal, tempo;
    bool has_invoice() const { return !trim(nota).empty(); }
    // Only lines with an invoice and a non-zero billed amount are written by save_paired. They
    // also decide whether save takes a number.
    bool saved() const { return has_invoice() && !jumlah.is_zero(); }
};

// Column indices of the grid. They must match the positions run_grid fills in its cols vector.
enum Col { kNo, kNota, kRelasi, kPiutang, kTagihan, kForm, kId };

class Lines : public shell::GridLines<Line> {
public:
    Value get(int row, int col) const override {
        const Line& l = at(row);
        switch (col) {
        case kNo: return shell::line_number(row);
        case kNota: return Value::text(l.nota);
        case kRelasi: return Value::text(pad(l.relasi, kRelasiWidth));
        case kPiutang: return Value::num(l.nominal);
        case kTagihan: return Value::num(l.jumlah);
        case kForm: return Value::text(pad(l.form, 5));
        default: return Value::text(pad(l.code_id, kCodeIdWidth));
        }
    }
    // Only the invoice cell is stored by the grid. The rest of the line is filled by the Nota
    // cell's validator through take_invoice_line.
    void put(int row, int col, const Value& x) override {
        if (col == kNota) at(row).nota = pad(x.s, kNotaWidth);
    }
    // After the row is erased, blank_after reworks the rows past the last line that has an
    // invoice.
    bool remove_row(int row) override {
        if (!erase(row, true)) return false;
        blank_after(&Line::has_invoice);
        return true;
    }
};

// Fills a line from the invoice's rows: the first row gives customer, amount, company,
// salesman, due date, type and date; the last row with a debit its kind; all rows the
// balance. False for an unknown invoice.
bool take_invoice_line(storage::WorkArea& p, Line& l, const std::string& nota) {
    // A blank invoice number is refused before any seek. The loop starts at the row the seek
    // found, so that row is in the balance too. For example, one debit row of 1,000,000 and one
    // credit row of 400,000 give a jumlah of 600,000.
    p.set_order(PIUTANG3);
    const std::string k = pad(trim(nota), kNotaWidth);
    if (trim(k).empty() || !p.seek(k)) return false;
    l.nota = k;
    l.relasi = p.str("RELASI");
    l.nominal = p.num("DEBET").rescaled(2);
    l.code_id = p.str("CODE_ID");
    l.sales = p.str("SALES");
    l.tempo = p.date("TEMPO");
    l.tipe = p.str("TIPE");
    l.tanggal = p.date("TANGGAL");
    l.form = p.str("FORM");
    Decimal bal{0, 2};
    // The loop relies on PIUTANG3 keeping an invoice's rows together. It stops at the first row
    // with another NOTA.
    for (; !p.eof() && p.raw("NOTA") == k; p.skip()) {
        if (!p.num("DEBET").is_zero()) l.form = p.str("FORM");
        bal += p.num("DEBET") - p.num("KREDIT");
    }
    l.jumlah = bal.rescaled(2);
    return true;
}

// State of one list on the DT1 screen. It holds the header fields, whether the list was found in
// TAGIHAN, and its grid lines.
struct Dt1 {
    explicit Dt1(const Tables& tables) : t(tables) {}
    const Tables& t;
    std::string branch = std::string(kKdcbWidth, ' ');
    std::string nomor = std::string(kListNo, ' ');
    std::string offered;  // the number the branch's counter offered
    Date tanggal;
    std::string penagih = std::string(4, ' ');
    // Set by load when at least one TAGIHAN row has the number. save takes a new number only while
    // this is false.
    bool existed = false;
    Lines lines;

    // The date and collector come from the first stored row. Each line is rebuilt from the ledger
    // when its invoice is still there, and otherwise from the stored row. A blank line is added at
    // the end for entry.
    void load(const std::string& no) {
        lines.v.clear();
        existed = false;
        storage::WorkArea& a = t.tagihan;
        a.set_order(TAGIHAN3);
        walk_key(a, TAGIHAN3, pad(no, kTagihanNoWidth), "NOMOR", [&] {
            if (!existed) {
                tanggal = a.date("TG_TAGIH");
                penagih = pad(a.str("PENAGIH"), 4);
            }
            existed = true;
            Line l;
            if (!take_invoice_line(t.piutang, l, a.str("NOTA"))) {
                l.nota = pad(a.str("NOTA"), kNotaWidth);
                l.relasi = a.str("RELASI");
                l.form = a.str("FORM");
                l.code_id = a.str("CODE_ID");
                l.tipe = a.str("TIPE");
                l.sales = a.str("SALES");
                l.tempo = a.date("TG_TEMPO");
                l.nominal = a.num("NOMINAL").rescaled(2);
            }
            // The billed amount stored in the list always overrides the ledger balance that
            // take_invoice_line computed.
            l.jumlah = a.num("JUMLAH").rescaled(2);
            lines.v.push_back(l);
        });
        lines.v.push_back(Line{});
    }

    // Asks for confirmation first. A list with no saved line takes no number. An existing list
    // keeps its number and only passes it to SETUP_COUNTER after its lines are written.
    bool save() {
        if (!shell::TANYA("Yakin data akan disimpan (Y/T)")) return false;
        const bool any = std::any_of(lines.v.begin(), lines.v.end(), [](const Line& l) { return l.saved(); });
        const std::string ckey = list_counter_key(branch);
        data::NumberHold hold;  // another new list of the branch waits until this one is written
        if (!existed && any) {
            // A new list takes its number under the counter lock; a free number the clerk
            // typed is kept.
            auto taken = data::TAKE_NUMBER(
                ckey, trim(nomor), data::kReceiptNumber, [this](const std::string& n) { return list_exists(t.tagihan, n); },
                trim(nomor) != offered, &hold);
            if (!taken) return false;
            nomor = pad(*taken, kListNo);
        }
        storage::WorkArea& a = t.tagihan;
        a.set_order(TAGIHAN3);
        const Date today = data::today();
        auto write = [&](storage::WorkArea& r, const Line& l) {
            r.put("NOMOR", pad(nomor, kTagihanNoWidth));
            r.put("FORM", l.form);
            r.put("CODE_ID", l.code_id);
            r.put("RELASI", l.relasi);
            r.put("NOTA", l.nota);
            r.put("TIPE", l.tipe);
            r.put("SALES", l.sales);
            r.put("NOMINAL", l.nominal);
            r.put("JUMLAH", l.jumlah);
            r.put("TG_TAGIH", tanggal);
            r.put("TG_TEMPO", l.tempo);
            r.put("PENAGIH", penagih);
            // TG_INPUT is set only while it is empty, so correcting a list keeps the date its rows
            // were first entered.
            if (r.date("TG_INPUT").empty()) r.put("TG_INPUT", today);
        };
        // If save_paired fails, save returns false before the counter is touched.
        if (!lines.save_paired(a, pad(nomor, kTagihanNoWidth), &Line::saved, write)) return false;
        if (existed && any) data::SETUP_COUNTER(ckey, trim(nomor), data::kReceiptNumber);
        return true;
    }
};

// Fills footer rows 18 to 21 for the current line. The customer fields stay blank when the line
// has no customer or the seek in RELASI fails.
void show_info(storage::WorkArea& r, const Lines& lines, int row) {
    const Line& l = lines.v[static_cast<std::size_t>(row)];
    std::string nama, alamat, telp, kota;
    if (!trim(l.relasi).empty() && r.seek(pad(l.relasi, kRelasiWidth))) {
        nama = trim(r.str("NAMA"));
        alamat = trim(r.str("ALAMAT"));
        telp = trim(r.str("TELP"));
        kota = trim(r.str("KOTA"));
    }
    show_text(18, 1, "Nama   : " + nama, 78, kColour);
    show_text(19, 1, "Alamat : " + alamat, 78, kColour);
    show_text(20, 1, "Telp.  : " + telp, 78, kColour);
    show_text(21, 1, "Kota   : " + kota, 40, kColour);
    show_text(21, 42, "Tgl. " + l.tanggal.dmy() + "  Tempo " + l.tempo.dmy(), 37, kColour);
}

void run_grid(Dt1& d) {
    std::vector<screen::GridColumn> cols(7);
    cols[kNo] = {" No.", 4, "999", false, {}, {}};
    cols[kNota] = {"Nota", kNotaWidth, "@!", true, {}, {}};
    cols[kRelasi] = {"Relasi", kRelasiWidth, "@!", false, {}, {}};
    cols[kPiutang] = {"       Piutang", 14, "999,999,999.99", false, {}, {}};
    cols[kTagihan] = {"       Tagihan", 14, "999,999,999.99", false, {}, {}};
    cols[kForm] = {"Form", 5, "@!", false, {}, {}};
    cols[kId] = {"Id", 4, "@!", false, {}, {}};
    shell::Lookup pl;
    pl.alias = "PIUTANG";
    pl.fields = {"NOTA", "RELASI", "TIPE"};
    pl.headings = {"Invoice", "Relasi", "Tepe"};
    // Refuses an invoice already on another row, naming that row counted from 1. For example, a
    // duplicate at index 2 is reported as "urutan ke 3". Also refuses an unknown invoice.
    // Otherwise the whole line is replaced with the invoice's data.
    cols[kNota].valid = shell::CODE_CELL(pl, [&d](int row, std::string& code) {
        const std::string k = pad(trim(code), kNotaWidth);
        for (int i = 0; i < d.lines.rows(); ++i)
            if (i != row && d.lines.v[static_cast<std::size_t>(i)].nota == k && !trim(k).empty()) {
                shell::PESAN("Nota " + trim(k) + " ini telah diisikan pada urutan ke " + std::to_string(i + 1));
                return false;
            }
        Line l;
        if (!take_invoice_line(d.t.piutang, l, k)) return false;
        d.lines.v[static_cast<std::size_t>(row)] = l;
        code = l.nota;
        return true;
    });
    screen::Grid g(3, 1, 15, 78, cols, d.lines, kGridColour);
    // Deleting is refused while only one row remains, so the grid never becomes empty.
    g.on_delete = [&d](screen::Grid&, int) { return d.lines.rows() > 1; };
    // next_line is told whether the edited line has a non-zero billed amount.
    g.after_edit = [&d](screen::Grid& gr, int row, int, int) {
        d.lines.next_line(gr, row, kNota, !d.lines.at(row).jumlah.is_zero());
    };
    g.on_key = [&d](screen::Grid& gr, int k) {
        // Ins inserts a blank line above the current row, except on the last row.
        if (k == key::Ins && gr.row() < d.lines.rows() - 1) {
            d.lines.v.insert(d.lines.v.begin() + gr.row(), Line{});
            gr.go(gr.row(), kNota);
        }
        return screen::Grid::Action::Continue;
    };
    g.on_move = [&d](screen::Grid& gr) { show_info(d.t.relasi, d.lines, gr.row()); };
    bool saved = false;
    g.on_save = shell::save_key([&] { return d.save(); }, &saved);
    shell::entry_key_help(16, 1, kKeyColour, kColour);
    g.go(0, kNota);
    g.run();
    // After a save, the number, lines, collector and date are reset for the next list. The branch
    // stays as it was.
    if (saved) {
        d.nomor = std::string(kListNo, ' ');
        d.lines.v.clear();
        d.existed = false;
        d.penagih = std::string(4, ' ');
        d.tanggal = data::today();
    }
}

}  // namespace

// Needs the "I" right at level "4". Any table that fails to open closes all of them. Each pass
// reads a header, then runs the grid. A blank number or Esc ends the loop.
void DT1() {
    data::close_all();
    if (!shell::LOGIN_OK(shell::KUNCI("I", "4"))) {
        data::close_all();
        return;
    }
    data::close_all();
    storage::WorkArea *relasi = nullptr, *piutang = nullptr, *tagihan = nullptr, *sales = nullptr;
    if (!((relasi = open_area("RELASI", {"RELASI"}, 1, "RELASI")) && (piutang = open_area(piutang_layout(), PIUTANG3)) &&
          (tagihan = open_area(tagihan_layout(), TAGIHAN3)) && (sales = open_area("SALES", {"SALES"}, 1, "SALES")) &&
          open_setup())) {
        data::close_all();
        return;
    }
    const Tables t{*relasi, *piutang, *tagihan, *sales};
    Dt1 d(t);
    d.tanggal = data::today();
    run_entry(kColour, "DATA TAGIHAN SALESMAN", [&] {
        const std::string head = "CABANG : ......  No. Tagih : .......  Tgl. Tagih : ..........  Sales : ....";
        // Field columns are found from the dot runs in the template, plus one for 1-based columns.
        // "......" first matches the CABANG run. "......." first matches No. Tagih, because the
        // CABANG run has only 6 dots. For example, "CABANG : " is 9 characters, so c_branch is 10.
        const int c_branch = 1 + static_cast<int>(head.find("......"));
        const int c_no = 1 + static_cast<int>(head.find("......."));
        const int c_date = 1 + static_cast<int>(head.find(".........."));
        const int c_sales = 1 + static_cast<int>(head.rfind("...."));
        for (;;) {
            draw_title("DATA TAGIHAN SALESMAN", kColour);
            screen::scr().put(2, 1, head, screen::parse_colour(kColour).standard());
            screen::Form f(kFieldColour);
            f.end_keys = {};
            bool blank_number = false;
            screen::Field& fb = f.text(2, c_branch, d.branch, "@!");
            screen::Field& fno = f.text(2, c_no, d.nomor, "@!");
            screen::Field& fdate = f.date(2, c_date, d.tanggal);
            screen::Field& fsales = f.text(2, c_sales, d.penagih, "@!");
            // The branch is accepted even when its counter is used up, because it can still be
            // used to correct lists. Only the first kListNo characters of the stored counter are
            // used. The offer replaces the number field only while no existing list is loaded.
            fb.valid([&](screen::Form&, screen::Field& fld) {
                std::string c = fld.str();
                if (!shell::CARICABANG(c, false)) return false;
                fld.set_str(pad(c, kKdcbWidth));
                d.branch = pad(c, kKdcbWidth);
                const auto stored = data::SETUP_RAW(list_counter_key(d.branch));
                std::optional<std::string> held;
                if (stored && !trim(*stored).empty()) held = trim(*stored).substr(0, kListNo);
                // A used-up counter offers nothing; the branch still serves to correct lists.
                const auto offer = data::OFFER_NUMBER(held, data::kReceiptNumber);
                if (!offer) shell::PESAN(data::counter_full_message(list_counter_key(d.branch)));
                d.offered = offer.value_or("");
                if (!d.existed) fno.set_str(pad(d.offered, kListNo));
                return true;
            });
            // A blank number clears the remaining gets and ends the loop. The offered number
            // starts a new list. Any other number loads whatever rows it has, and an existing
            // list's date and collector are copied into their fields.
            fno.valid([&](screen::Form& form, screen::Field& fld) {
                std::string t = fld.str();
                if (!shell::ASK_CODE(t, list_lookup())) return false;
                t = pad(trim(t), kListNo);
                fld.set_str(t);
                if (trim(t).empty()) {
                    blank_number = true;
                    form.clear_gets();
                    return true;
                }
                d.nomor = t;
                // The number offered for a new list, saved meanwhile by another
                // workstation, stays a new one (the save moves it on).
                if (data::IS_OFFERED(t, d.offered)) {
                    d.existed = false;
                    d.lines.v.clear();
                } else {
                    d.load(t);
                }
                if (d.existed) {
                    fdate.set_date(d.tanggal);
                    fsales.set_str(d.penagih);
                }
                return true;
            });
            fsales.valid(shell::PICKER_VALID([&t](std::string& c) { return CSALES(t.sales, c); }));
            const screen::ReadResult r = f.read();
            // Esc, a blank number from the validator, or a number field left blank all end the
            // entry.
            if (r.escaped || blank_number || trim(fno.str()).empty()) break;
            d.branch = pad(fb.str(), kKdcbWidth);
            d.nomor = pad(trim(fno.str()), kListNo);
            d.tanggal = fdate.date();
            d.penagih = pad(fsales.str(), 4);
            // A new list gets one blank line so the grid has a row to start on.
            if (!d.existed && d.lines.v.empty()) d.lines.v.push_back(Line{});
            d.lines.blank_after(&Line::has_invoice);
            run_grid(d);
        }
    });
}

// ---- DT2, DT3 -----------------------------------------------------------------------

namespace {

struct Item {
    std::string form, code_id, relasi, nota, nama, kota;
    Date tanggal, tempo;
    Decimal nominal{0, 2}, jumlah{0, 2};
};

// from is the list's TG_TAGIH date. to is six days later, so the period covers seven days.
struct List {
    std::string nomor;
    Date from, to;
    std::string penagih, nama_penagih;
    std::vector<Item> items;
};

std::string amount(Decimal v) { return reports::figure(v, "999,999,999.99"); }

// Column widths of a printed line (232 columns with the separators).
constexpr int kW[] = {3, 20, 12, 10, 13, 10, 14, 14, 12, 10, 10, 10, 12, 12, 12, 12, 14, 15};
constexpr int kCols = 18;
// Each earlier column adds its width plus one separator. For example, col_start(2) is 3+1+20+1 =
// 25, and col_start(6) is 74, where the PIUTANG column starts.
int col_start(int c) {
    int at = 0;
    for (int i = 0; i < c; ++i) at += kW[i] + 1;
    return at;
}

// Pads each of the 18 cells to its width, with "|" between them. Missing trailing cells print
// blank, so the item lines fill only the first eight.
std::string cells(const std::vector<std::string>& v) {
    std::string s;
    for (int i = 0; i < kCols; ++i) {
        if (i) s += "|";
        std::string t = i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : std::string();
        s += pad(t, kW[i]);
    }
    return s;
}

// For example, a 10-character text in width 20 gets 5 leading spaces and is padded to 20. A text
// longer than the width gets no leading space.
std::string centred(std::string_view t, int w) {
    const int left = std::max(0, (w - static_cast<int>(t.size())) / 2);
    return pad(std::string(static_cast<std::size_t>(left), ' ') + std::string(t), w);
}

// A caption followed by the two sums in the amount columns.
std::string sum_line(const std::string& caption, Decimal nominal, Decimal jumlah) {
    const int at = col_start(6);
    return pad(caption, at - 2) + " |" + amount(nominal) + "|" + amount(jumlah) + "|";
}

// The list number is right-aligned to kTagihanWidth. The rule of "=" ends with rule_tail. The
// group captions span NOTA PENJUALAN over columns 1 to 7, PENERIMAAN over 8 to 12, POTONGAN over
// 13 to 15, and T O T A L over 16.
void text_heading(shell::LineReport& rep, const List& l, const std::string& rule_tail) {
    const std::string right = "NOMOR : " + trim(l.nomor);
    rep.line(pad("TAGIHAN PIUTANG", kTagihanWidth - static_cast<int>(right.size())) + right, "NBH");
    rep.line("PERIODE : " + l.from.dmy() + " s/d " + l.to.dmy(), "NB");
    rep.line("SALES   : " + trim(l.penagih) + " - " + trim(l.nama_penagih), "NB");
    rep.line(std::string(static_cast<std::size_t>(kTagihanWidth) - rule_tail.size(), '=') + rule_tail);
    const int c1 = col_start(1), c8 = col_start(8), c13 = col_start(13), c16 = col_start(16), c17 = col_start(17);
    std::string g = std::string(static_cast<std::size_t>(c1), ' ') + centred("NOTA PENJUALAN", c8 - c1 - 1) + "|" +
                    centred("PENERIMAAN", c13 - c8 - 1) + "|" + centred("POTONGAN", c16 - c13 - 1) + "|" +
                    centred("T O T A L", c17 - c16 - 1) + "|";
    rep.line(g);
    rep.line(cells({"No.", "RELASI", "KOTA", "Tg. SJ", "No. SJ", "Tg. JT", "PIUTANG", "TAGIHAN", "TUNAI", "No.", "Bank",
                    "Tg. JT", "Jumlah", "Discount", "Materai", "Retur", "", "KETERANGAN"}));
    rep.line(std::string(kTagihanWidth, '-'));
}

// One document of the text print: the items given, with page breaks by the count,
// customer sub-totals, the total and the closing block.
void text_document(shell::LineReport& rep, const List& l, const std::vector<const Item*>& items,
                   const std::string& rule_tail, int per_page) {
    rep.new_page();
    text_heading(rep, l, rule_tail);
    int count = 0;
    // Starts a new page when n more lines would pass per_page, but only when something is already
    // on the current page. Then n lines are counted.
    auto room = [&](int n) {
        if (count + n > per_page && count > 0) {
            rep.new_page();
            text_heading(rep, l, rule_tail);
            count = 0;
        }
        count += n;
    };
    Decimal tn{0, 2}, tj{0, 2}, due{0, 2}, not_due{0, 2};
    int no = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = *items[i];
        room(1);
        ++no;
        rep.line(cells({reports::figure(Decimal::from_int(no), "999"), it.nama.substr(0, 20), it.kota.substr(0, 12),
                        it.tanggal.dmy(), trim(it.nota).substr(0, 13), it.tempo.dmy(), amount(it.nominal),
                        amount(it.jumlah)}));
        tn += it.nominal;
        tj += it.jumlah;
        (it.tempo <= l.to ? due : not_due) += it.jumlah;
        // A sub-total is printed where the next item's customer differs. The sums take every item
        // so far with this customer, not only the adjacent run.
        if (i + 1 == items.size() || items[i + 1]->relasi != it.relasi) {
            Decimal sn{0, 2}, sj{0, 2};
            for (std::size_t k = 0; k <= i; ++k)
                if (items[k]->relasi == it.relasi) {
                    sn += items[k]->nominal;
                    sj += items[k]->jumlah;
                }
            // Reserves three lines: the rule, the sub-total and the blank line.
            room(3);
            rep.line(std::string(kTagihanWidth, '-'));
            rep.line(sum_line("              ** Sub Total [" + trim(it.relasi) + "] " + trim(it.nama) + " **", sn, sj));
            rep.line("");
        }
    }
    rep.line(std::string(kTagihanWidth, '='));
    rep.line(sum_line("** T O T A L **", tn, tj));
    rep.line(std::string(kTagihanWidth, '='));
    rep.line("");
    rep.line(pad("TARGET     :", 40) + pad("TANDA TERIMA TAGIHAN", 40) + "TANDA TERIMA SETORAN");
    rep.line("REALISASI  :");
    rep.line("PROSENTASE :");
    rep.line("");
    rep.line(pad("Piutang Jatuh Tempo s/d " + l.to.dmy(), 40) + ": " + amount(due));
    rep.line(pad("piutang belum Jatuh Tempo ", 40) + ": " + amount(not_due));
    rep.line(std::string(42, ' ') + std::string(14, '-'));
    rep.line(pad("", 40) + ": " + amount(due + not_due));
    rep.line("");
    std::string sig, br;
    // Five signature columns of 25 characters, each with a bracket line printed three blank lines
    // below.
    for (const char* s : {"DISERAHKAN,", "DITERIMA,", "DITERIMA,", "DISETOR,", "MENGETAHUI (BM)"}) {
        sig += pad(s, 25);
        br += pad("(                  )", 25);
    }
    rep.line(sig);
    rep.line("");
    rep.line("");
    rep.line("");
    rep.line(br);
}

// A global print is one document. Otherwise each run of consecutive items with the same form and
// company is its own document. Its rule ends with the company code, padded with "=" to 4, then "N"
// for kPiutPlus or "T". For example, code "AB" gives "AB==N".
void text_output(const List& l, bool global, int per_page) {
    shell::LineReport rep;
    std::vector<const Item*> all;
    for (const auto& it : l.items) all.push_back(&it);
    if (global) {
        text_document(rep, l, all, "", per_page);
    } else {
        std::size_t i = 0;
        while (i < all.size()) {
            std::size_t e = i;
            while (e < all.size() && all[e]->form == all[i]->form && all[e]->code_id == all[i]->code_id) ++e;
            std::vector<const Item*> part(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(e));
            std::string tail = trim(all[i]->code_id);
            while (tail.size() < 4) tail += "=";
            tail += all[i]->form == kPiutPlus ? "N" : "T";
            text_document(rep, l, part, tail, per_page);
            i = e;
        }
    }
    // Output goes to CETLAPOR only when the report reports itself ok.
    if (rep.ok()) rep.CETLAPOR(kTagihanWidth, kTagihanTitle, 0, 0, 9, false, false, true);
}

// Builds one sheet with the same columns as the text print. Here the sub-totals are reset after
// each run of one customer. The due and not-due figures follow the same rule as the text print.
void sheet_output(const List& l) {
    using shell::XlsKind;
    shell::XlsReport x("TAGIHAN");
    if (!x.ok()) return;
    const std::string np = "NOTA PENJUALAN", pn = "PENERIMAAN", pt = "POTONGAN";
    x.sheet("", {"TAGIHAN PIUTANG ", "PERIODE : " + l.from.dmy() + " s/d " + l.to.dmy()},
            {{"No.", XlsKind::Number},
             {"RELASI", XlsKind::Text, np},
             {"KOTA", XlsKind::Text, np},
             {"TG. SJ", XlsKind::Date, np},
             {"NO. SJ", XlsKind::Code, np},
             {"TG. JT", XlsKind::Date, np},
             {"PIUTANG", XlsKind::Amount, np},
             {"TAGIHAN", XlsKind::Amount, np},
             {"TUNAI", XlsKind::Amount, pn},
             {"NO.", XlsKind::Text, pn},
             {"BANK", XlsKind::Text, pn},
             {"TG. JT", XlsKind::Text, pn},
             {"JUMLAH", XlsKind::Amount, pn},
             {"DISCOUNT", XlsKind::Amount, pt},
             {"MATERAI", XlsKind::Amount, pt},
             {"RETUR", XlsKind::Amount, pt},
             {"TOTAL", XlsKind::Amount},
             {"KETERANGAN", XlsKind::Text}});
    x.book().text(1, 17, trim(l.nomor));
    x.book().text(2, 9, "SALES   : " + trim(l.penagih) + " - " + trim(l.nama_penagih));
    Decimal due{0, 2}, not_due{0, 2}, tn{0, 2}, tj{0, 2};
    Decimal sn{0, 2}, sj{0, 2};
    long long no = 0;
    for (std::size_t i = 0; i < l.items.size(); ++i) {
        const Item& it = l.items[i];
        x.row({++no, trim(it.nama), trim(it.kota), it.tanggal, trim(it.nota), it.tempo, it.nominal, it.jumlah});
        sn += it.nominal;
        sj += it.jumlah;
        tn += it.nominal;
        tj += it.jumlah;
        (it.tempo <= l.to ? due : not_due) += it.jumlah;
        if (i + 1 == l.items.size() || l.items[i + 1].relasi != it.relasi) {
            x.group({std::monostate{}, "Sub Total", std::monostate{}, std::monostate{}, std::monostate{},
                     std::monostate{}, sn, sj},
                    36);
            sn = sj = Decimal(0, 2);
        }
    }
    x.total({std::monostate{}, "TOTAL", std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, tn, tj});
    x.skip();
    x.row({std::monostate{}, "TARGET"});
    x.row({std::monostate{}, "REALISASI"});
    x.skip();
    x.row({std::monostate{}, "Piutang Jatuh Tempo s/d " + l.to.dmy(), std::monostate{}, std::monostate{},
           std::monostate{}, std::monostate{}, std::monostate{}, due});
    x.row({std::monostate{}, "Piutang belum jatuh tempo ", std::monostate{}, std::monostate{}, std::monostate{},
           std::monostate{}, std::monostate{}, not_due});
    x.row({std::monostate{}, "Total ", std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
           std::monostate{}, due + not_due});
    x.finish();
}

// The list's rows in TAGIHAN1 order with the customer's name and city and the
// invoice's date from its first ledger row.
void read_list(const Tables& tables, List& l) {
    l.items.clear();
    storage::WorkArea& t = tables.tagihan;
    storage::WorkArea& p = tables.piutang;
    storage::WorkArea& r = tables.relasi;
    p.set_order(PIUTANG3);
    walk_key(t, TAGIHAN1, pad(l.nomor, kTagihanNoWidth), "NOMOR", [&] {
        Item it;
        it.form = t.str("FORM");
        it.code_id = t.str("CODE_ID");
        it.relasi = t.str("RELASI");
        it.nota = t.str("NOTA");
        it.tempo = t.date("TG_TEMPO");
        it.nominal = t.num("NOMINAL").rescaled(2);
        it.jumlah = t.num("JUMLAH").rescaled(2);
        if (p.seek(pad(it.nota, kNotaWidth))) it.tanggal = p.date("TANGGAL");
        if (r.seek(pad(it.relasi, kRelasiWidth))) {
            it.nama = trim(r.str("NAMA"));
            it.kota = trim(r.str("KOTA"));
        }
        l.items.push_back(it);
    });
}

// TAGIHAN opens in TAGIHAN1 order. The number validator seeks in TAGIHAN3 and always switches back
// to TAGIHAN1 before returning.
void print_list(bool global) {
    data::close_all();
    storage::WorkArea *relasi = nullptr, *piutang = nullptr, *tagihan = nullptr, *sales = nullptr;
    if (!((relasi = open_area("RELASI", {"RELASI"}, 1, "RELASI")) && (sales = open_area("SALES", {"SALES"}, 1, "SALES")) &&
          (piutang = open_area(piutang_layout(), PIUTANG3)) && (tagihan = open_area(tagihan_layout(), TAGIHAN1)))) {
        data::close_all();
        return;
    }
    const Tables tables{*relasi, *piutang, *tagihan, *sales};
    const char* title = global ? "CETAK TAGIHAN GLOBAL" : "CETAK DATA TAGIHAN";
    run_entry(kColour, title, [&] {
        for (;;) {
            auto& s = screen::scr();
            screen::SavedScreen under;
            shell::ISHADOW(8, 18, 16, 62, kColour, true);
            shell::CENTER(9, title, "GR+/B");
            const screen::Attr a = screen::parse_colour(kColour).standard();
            s.put(11, 20, "Nomor Tagih : ", a);
            s.put(12, 20, "Tanggal : ", a);
            s.put(13, 20, "s/d Tanggal : ", a);
            s.put(14, 20, "Penagih : ", a);
            s.put(15, 20, "Baris/Hal : ", a);
            List l;
            bool blank = false;
            screen::Form f(kFieldColour);
            f.end_keys = {};
            f.text(11, 34, std::string(kListNo, ' '), "@!").valid([&](screen::Form& form, screen::Field& fld) {
                std::string t = fld.str();
                if (!shell::ASK_CODE(t, list_lookup())) return false;
                t = pad(trim(t), kListNo);
                fld.set_str(t);
                if (trim(t).empty()) {
                    blank = true;
                    form.clear_gets();
                    return true;
                }
                storage::WorkArea& tg = tables.tagihan;
                tg.set_order(TAGIHAN3);
                const bool found = tg.seek(pad(t, kTagihanNoWidth));
                if (found) {
                    l.nomor = t;
                    l.from = tg.date("TG_TAGIH");
                    // For example, a list dated on the 1st gets a period that ends on the 7th.
                    l.to = l.from.add_days(6);
                    l.penagih = tg.str("PENAGIH");
                    storage::WorkArea& sl = tables.sales;
                    l.nama_penagih = sl.seek(pad(l.penagih, 4)) ? trim(sl.str("NAMA")) : std::string();
                    show_text(12, 34, l.from.dmy(), 10, kColour);
                    show_text(13, 34, l.to.dmy(), 10, kColour);
                    show_text(14, 34, trim(l.penagih) + " " + l.nama_penagih, 27, kColour);
                }
                tg.set_order(TAGIHAN1);
                return found;
            });
            // Rows per page default to 50 for the global print and 40 for the split print. The
            // value is read back from field 1, and never below 1.
            f.number(15, 34, Decimal::from_int(global ? 50 : 40), "999");
            const screen::ReadResult r = f.read();
            if (r.escaped || blank || l.nomor.empty()) break;
            const int per_page = std::max(1, static_cast<int>(f.field(1).num().int_part()));
            // The box goes before the output dialogs, which open over its rows.
            under.put_back();
            // Choice 0, no button taken, goes back to the number box. Choice 1 writes the
            // spreadsheet, and 2 writes the text print.
            const int choice = screen::alert("Output laporan", {"Excel", "Text"});
            if (choice == 0) continue;
            read_list(tables, l);
            if (choice == 1)
                sheet_output(l);
            else
                text_output(l, global, per_page);
        }
    });
}

}  // namespace

// DT2 prints one document per form and company. DT3 prints the whole list as one document.
void DT2() { print_list(false); }
void DT3() { print_list(true); }

}  // namespace ledger
