// Kwitansi: invoice kwitansi entry and print, free-text kwitansi entry and print, and
// the removal of printed kwitansi.
#include "ledger/kwitansi.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "books/areas.h"
#include "books/setting_keys.h"
#include "ledger/receivable_entry_common.h"
#include "print/escp.h"
#include "print/print.h"
#include "reports/kernel/picture.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "shell/grid_entry.h"
#include "shell/lookups.h"
#include "data/counters.h"
#include "data/fields.h"
#include "shell/messages.h"
#include "data/pairing_save.h"
#include "shell/report_output.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "shell/calendar_words.h"

namespace ledger {

using namespace books;

using storage::Date;
using storage::Decimal;
using storage::Value;

// KWIT_1 holds one row per kwitansi: number, date, payer, the three payment-to lines, and CETAK.
// print_one sets CETAK once the form has reached the printer, and KW2 and KW3 select rows by it.
// The layout is built on the first call and shared after that.
const TableLayout& kwit1_layout() {
    using namespace data::fields;
    static const TableLayout s{"KWIT_1",
                             {C("NOMOR", kKwitNoWidth), D("TANGGAL"), C("DARI", 100), C("KET1", 30), C("KET2", 30),
                              C("KET3", 30), L("CETAK")},
                             index_defs("KWIT_1")};
    return s;
}

// KWIT_2 holds the invoice lines of a KW1 kwitansi, one row per invoice, joined to the header by
// NOMOR. FORM records which ledger kind the line came from.
const TableLayout& kwit2_layout() {
    using namespace data::fields;
    static const TableLayout s{"KWIT_2", {C("NOMOR", kKwitNoWidth), C("NOTA", kNotaWidth), C("FORM", 5)}, index_defs("KWIT_2")};
    return s;
}

// KWIT_3 holds the five free-text lines of a KW11 kwitansi, one row per number. Its index is named
// here instead of through index_defs.
const TableLayout& kwit3_layout() {
    using namespace data::fields;
    static const TableLayout s{"KWIT_3",
                             {C("NOMOR", kKwitNoWidth), C("NOTES1", 60), C("NOTES2", 60), C("NOTES3", 60),
                              C("NOTES4", 60), C("NOTES5", 60)},
                             {{"KWIT_3", "Nomor"}}};
    return s;
}

void create_kwit_tables(const std::string& dir) {
    create_table(dir, kwit1_layout());
    create_table(dir, kwit2_layout());
    create_table(dir, kwit3_layout());
}

// Example: a debit of 1,110,000 with both rates at 11 gives a divisor of 111. DPP is 111,000,000 /
// 111 = 1,000,000 and PPN is 12,210,000 / 111 = 110,000, which together make the total. When the
// two rates differ, the parts no longer add up to the debit.
KwitSplit kwit_split(Decimal debit, Decimal ppn_rate, Decimal dpp_rate) {
    KwitSplit s;
    s.total = debit;
    // debit / ((100 + base rate) / 100), and the tax on it, each taken once from the debit
    const Decimal divisor = Decimal(100, 0) + dpp_rate;
    s.dpp = Decimal::quotient(debit.times(100), divisor, storage::kQuotientScale);
    s.ppn = Decimal::quotient(debit * ppn_rate, divisor, storage::kQuotientScale);
    return s;
}

namespace {

namespace key = screen::key;
namespace escp = print::escp;

constexpr const char* kColour = "w+/b";
constexpr const char* kFieldColour = "gr+/b,n/w";
constexpr const char* kGridColour = "w+/b,n/w";
constexpr const char* kKeyColour = "gr+/b";
constexpr const char* kAsk = "Yakin data akan disimpan (Y/T)";

// ---- tables -----------------------------------------------------------------------

// The tables a kwitansi routine opened, each on its first index: the headers (KWIT_1),
// the invoice lines (KWIT_2) and the free-text lines (KWIT_3), the ledger for the
// invoice forms, and the tax register and its rates for the invoice print when they
// exist. A routine leaves null what it does not use.
struct Kwit {
    // Each pointer is set by an open_* helper here. The routines release them all together through
    // data::close_all.
    storage::WorkArea* head = nullptr;
    storage::WorkArea* lines = nullptr;
    storage::WorkArea* notes = nullptr;
    storage::WorkArea* piutang = nullptr;
    storage::WorkArea* pajak = nullptr;
    storage::WorkArea* rates = nullptr;
};

// The setup table must be open for the counter, the default lines, the place and the cut-off, all
// read through data::SETUP_*.
bool open_setup() {
    return books::open_table(data::kSetupFile, {std::string(data::kSetupFile)}, 1, data::kSetupAlias);
}
// Opens the table on its first index and stores the area in into. Returns false when it did not
// open.
bool open_kwit(storage::WorkArea*& into, const TableLayout& desc) { return (into = open_area(desc, 1)) != nullptr; }

// The tables of the invoice forms, or false (closed again) when one did not open.
bool open_invoice_kwit(Kwit& t) {
    // The tables open in this order and the chain stops at the first failure, leaving the later
    // pointers null; close_all then closes the ones already opened. The ledger is kept on
    // PIUTANG3, the invoice-and-kind order every lookup here relies on.
    if (open_setup() && (t.piutang = open_area(piutang_layout(), PIUTANG3)) && open_kwit(t.lines, kwit2_layout()) &&
        open_kwit(t.head, kwit1_layout()))
        return true;
    data::close_all();
    return false;
}

// The tables of the free-text forms, or false (closed again) when one did not open.
bool open_free_text_kwit(Kwit& t) {
    if (open_setup() && open_kwit(t.notes, kwit3_layout()) && open_kwit(t.head, kwit1_layout())) return true;
    data::close_all();
    return false;
}

// The tax register and its rate table are read when they exist; a missing one leaves
// the cut-off rule.
void open_tax_tables(Kwit& t) {
    // Either pointer stays null when its file is missing, and rates_of checks both before use.
    if (data::find_table_file("Pajak")) t.pajak = books::open_area("Pajak", {"Pajak1"}, 1, "PAJAK");
    if (data::find_table_file("trfpajak")) t.rates = books::open_area("trfpajak", {"trfpajak"}, 1, "TRFPAJAK");
}

// ---- the header every kwitansi form edits ---------------------------------------------

struct Head {
    // Every text field starts blank at its record width so the form edits full-width fields.
    std::string nomor = std::string(kKwitNoWidth, ' ');
    Date tanggal;
    std::string dari = std::string(100, ' ');
    std::string ket[3] = {std::string(30, ' '), std::string(30, ' '), std::string(30, ' ')};
    std::string notes[5] = {std::string(60, ' '), std::string(60, ' '), std::string(60, ' '), std::string(60, ' '),
                            std::string(60, ' ')};
    // True when the number matched a saved kwitansi other than the one just offered. It decides
    // between updating a kwitansi and taking a new number.
    bool existed = false;
    std::string offered;  // the number offered for a new kwitansi
};

// Setup key under which the highest kwitansi number saved so far is kept.
constexpr const char* kKwitCounter = "KWITANSI2";

// A fresh header offering the number after the highest kwitansi saved (blank when that
// counter is used up).
Head new_head() {
    Head h;
    std::optional<std::string> held;
    const auto stored = data::SETUP_RAW(kKwitCounter);
    // A missing or blank counter leaves held empty. A stored value is cut to the number width
    // before the next number is offered.
    if (stored && !trim(*stored).empty()) held = trim(*stored).substr(0, kKwitNoWidth);
    // When there is no number to offer, both the offer and the field stay blank.
    h.offered = data::OFFER_NUMBER(held, data::kReceiptNumber).value_or("");
    h.nomor = pad(h.offered, kKwitNoWidth);
    h.tanggal = data::today();
    return h;
}

// A new kwitansi takes its number under the counter's lock: when another workstation
// saved it meanwhile, the next free one (and the clerk is told); a free number the
// clerk typed is kept. The hold keeps the counter locked until the kwitansi is written.
bool take_number(storage::WorkArea& k, Head& h, data::NumberHold& hold) {
    // A number counts as in use when KWIT_1 already has a header with it.
    auto in_use = [&k](const std::string& n) {
        k.set_order(1);
        return k.seek(pad(n, kKwitNoWidth));
    };
    // The last flag says whether the clerk typed a number other than the one offered, so that a
    // free number the clerk chose is kept.
    auto taken = data::TAKE_NUMBER(kKwitCounter, trim(h.nomor), data::kReceiptNumber, in_use,
                                    trim(h.nomor) != trim(h.offered), &hold);
    if (!taken) return false;
    // The granted number replaces both the typed number and the offer.
    h.nomor = pad(*taken, kKwitNoWidth);
    h.offered = *taken;
    return true;
}

// One invoice line of the grid.
struct Line {
    std::string nota = std::string(kNotaWidth, ' ');
    Date tanggal;
    Decimal jumlah{0, 2};
    std::string form;
    // A line is kept once it has an invoice number. Its date and amount come only from take_line
    // or GETNOMOR.
    bool has_data() const { return !trim(nota).empty(); }
};

// The "KWITANSI3" rows: the default "Pembayaran ke" lines.
void default_lines(Head& h) {
    for (auto& k : h.ket) k = std::string(30, ' ');
    const auto rows = data::SETUP_FAMILY("KWITANSI3");
    // Up to three KWITANSI3 rows fill the lines in order. With two rows the third line stays
    // blank, and rows beyond the third are ignored.
    for (std::size_t i = 0; i < rows.size() && i < 3; ++i) h.ket[i] = pad(rows[i].second, 30);
}

void load_head(Head& h, storage::WorkArea& k) {
    // The number and notes are not read here. GETNOMOR sets the number and reads the notes from
    // KWIT_3.
    h.tanggal = k.date("TANGGAL");
    h.dari = pad(k.str("DARI"), 100);
    h.ket[0] = pad(k.str("KET1"), 30);
    h.ket[1] = pad(k.str("KET2"), 30);
    h.ket[2] = pad(k.str("KET3"), 30);
}

// The invoice's balance from the row the area stands on to the end of its rows.
Decimal balance_from_here(storage::WorkArea& p, const std::string& nota_key) {
    Decimal b{0, 2};
    const std::uint32_t rec = p.recno();
    // Example: standing on a PIUT+ row with a debit of 500,000, followed by a row with a credit of
    // 200,000 for the same invoice, gives 300,000. Rows before the starting one are not counted.
    for (; !p.eof() && p.raw("NOTA") == nota_key; p.skip()) b += p.num("DEBET") - p.num("KREDIT");
    // Going back to the starting record leaves the caller's position as it was.
    p.go_to(rec);
    return b;
}

// The number check of the kwitansi forms: "?" looks the kwitansi up; an existing one
// loads its header (and its invoice or free-text lines), a new one the default lines.
bool GETNOMOR(const Kwit& t, std::string& text, Head& h, std::vector<Line>* lines, bool notes) {
    shell::Lookup l;
    l.alias = "KWIT_1";
    l.fields = {"NOMOR", "TANGGAL", "DARI"};
    l.headings = {"nomor", "tanggal", "dari"};
    // A refused code leaves the head as it was.
    if (!shell::ASK_CODE(text, l)) return false;
    h.nomor = pad(trim(text), kKwitNoWidth);
    text = h.nomor;
    if (lines) lines->clear();
    // A blank number is accepted with nothing loaded. KW1 and KW11 then return to their form, and
    // KW2 prints every unprinted kwitansi.
    if (trim(h.nomor).empty()) return true;
    storage::WorkArea& k = *t.head;
    k.set_order(1);
    // The number offered for a new kwitansi, saved meanwhile by another workstation,
    // stays a new one (the save moves it on).
    h.existed = !data::IS_OFFERED(h.nomor, h.offered) && k.seek(h.nomor);
    // A new kwitansi starts from the setup's payment-to lines and blank notes.
    if (!h.existed) {
        default_lines(h);
        for (auto& n : h.notes) n = std::string(60, ' ');
    } else {
        load_head(h, k);
        if (lines) {
            storage::WorkArea& d = *t.lines;
            storage::WorkArea& p = *t.piutang;
            p.set_order(PIUTANG3);
            // Each KWIT_2 row of the number becomes a line, showing the date and debit of the
            // ledger row for that invoice and kind. When that row is gone the line gets a blank
            // date and zero. Unlike take_line, the amount here is the row's debit alone, not a
            // balance.
            walk_key(d, 1, h.nomor, "NOMOR", [&] {
                Line ln;
                ln.nota = pad(d.str("NOTA"), kNotaWidth);
                ln.form = d.str("FORM");
                // The kind is padded to the FORM width of five so the key matches PIUTANG3.
                if (p.seek(ln.nota + pad(ln.form, 5))) {
                    ln.tanggal = p.date("TANGGAL");
                    ln.jumlah = p.num("DEBET").rescaled(2);
                }
                lines->push_back(ln);
            });
        }
        if (notes) {
            storage::WorkArea& n = *t.notes;
            n.set_order(1);
            // A header with no KWIT_3 row gets blank notes.
            if (n.seek(h.nomor))
                for (int i = 0; i < 5; ++i) h.notes[i] = pad(n.str("NOTES" + std::to_string(i + 1)), 60);
            else
                for (auto& n : h.notes) n = std::string(60, ' ');
        }
    }
    // A trailing blank line gives the grid a row for entering the next invoice. It is added to new
    // and loaded kwitansi alike.
    if (lines) lines->push_back(Line{});
    return true;
}

// ---- KW1 --------------------------------------------------------------------------

class Lines : public shell::GridLines<Line> {
public:
    // Column 0 is the line number, 1 the invoice, 2 its date, and every later column the amount.
    Value get(int row, int col) const override {
        const Line& l = at(row);
        switch (col) {
        case 0: return shell::line_number(row);
        case 1: return Value::text(l.nota);
        case 2: return Value::date(l.tanggal);
        default: return Value::num(l.jumlah);
        }
    }
    void put(int row, int col, const Value& x) override {
        // Only the invoice column takes input here. The date and amount are filled by the cell
        // check through take_line.
        if (col == 1) at(row).nota = pad(x.s, kNotaWidth);
    }
    bool remove_row(int row) override {
        if (!erase(row, true)) return false;
        // After the erase, a blank line is kept at the end so entry can continue.
        blank_after(&Line::has_data);
        return true;
    }
};

// The invoice check of a grid line: a "PIUT+" row, else a "PIUTP" row, gives the
// line its date and kind; the amount is the balance from that row on.
bool take_line(storage::WorkArea& p, Line& l, const std::string& code) {
    const std::string nota = pad(trim(code), kNotaWidth);
    // A blank code is refused.
    if (trim(nota).empty()) return false;
    p.set_order(PIUTANG3);
    std::string kind;
    // A PIUT+ row is preferred and PIUTP is the fallback. An invoice with neither is refused.
    if (p.seek(nota + std::string(kPiutPlus)))
        kind = kPiutPlus;
    else if (p.seek(nota + std::string(kPiutP)))
        kind = kPiutP;
    else
        return false;
    l.nota = nota;
    l.tanggal = p.date("TANGGAL");
    l.form = kind;
    // The amount is the balance from the found row to the end of the invoice's rows, so credits
    // booked after that row lower it.
    l.jumlah = balance_from_here(p, nota).rescaled(2);
    return true;
}

void show_sum(const Lines& l) {
    Decimal s{0, 2};
    // The blank line adds zero to the sum.
    for (const auto& x : l.v) s += x.jumlah;
    show_text(22, 40, "Jumlah : " + screen::format_number(s, "9,999,999,999.99"), 30, kColour);
}

bool save_kw1(const Kwit& t, Head& h, Lines& lines) {
    if (!shell::TANYA(kAsk)) return false;
    // Lines with an invoice number, counted before anything is written.
    const auto written = std::count_if(lines.v.begin(), lines.v.end(), [](const Line& l) { return l.has_data(); });
    data::NumberHold hold;  // another new kwitansi waits until this one is written
    if (!h.existed) {
        // A new kwitansi with no lines counts as saved, without taking a number or writing
        // anything.
        if (written == 0) return true;  // nothing to keep
        // The number is taken under the hold, which keeps the counter locked until this function
        // ends, so two stations cannot write the same new number.
        if (!take_number(*t.head, h, hold)) return false;
        // From here on, a second save of the same entry updates this kwitansi instead of taking
        // another number.
        h.existed = true;
    }
    storage::WorkArea& k = *t.head;
    k.set_order(1);
    storage::WorkArea& d = *t.lines;
    d.set_order(1);
    auto write = [&](storage::WorkArea& r, const Line& l) {
        r.put("NOMOR", h.nomor);
        r.put("NOTA", l.nota);
        r.put("FORM", l.form);
    };
    // The invoice lines are written first. A failure there returns before the header or the
    // counter is touched.
    if (!lines.save_paired(d, h.nomor, &Line::has_data, write)) return false;

    // SAVE_HEAD works on the header with this number. The first callback sets the number, the
    // second the fields every save writes, and written > 0 tells it whether any line was kept.
    const bool head_saved = data::SAVE_HEAD(
        k, h.nomor, written > 0, [&](storage::WorkArea& a) { a.put("NOMOR", h.nomor); },
        [&](storage::WorkArea& a) {
            a.put("TANGGAL", h.tanggal);
            a.put("DARI", h.dari);
            a.put("KET1", h.ket[0]);
            a.put("KET2", h.ket[1]);
            a.put("KET3", h.ket[2]);
        });
    if (!head_saved) return false;
    // The counter moves on only after both the lines and the header have been saved.
    data::SETUP_COUNTER(kKwitCounter, trim(h.nomor), data::kReceiptNumber);
    return true;
}

void draw_head(std::string_view title, int notes) {
    draw_title(title, kColour);
    auto& s = screen::scr();
    const screen::Attr a = screen::parse_colour(kColour).standard();
    s.put(3, 2, "No. Kwitansi  : ", a);
    s.put(4, 2, "Tanggal       : ", a);
    s.put(5, 2, "Terima Dari   : ", a);
    // Three payment-to captions sit on rows 6 to 8. The note captions follow from row 9, one per
    // note line.
    for (int i = 0; i < 3; ++i) s.put(6 + i, 2, "Pembayaran ke :", a);
    for (int i = 0; i < notes; ++i) s.put(9 + i, 2, "Guna membayar :", a);
}

// The header fields of the entry forms, bound to the head; the number field's check
// fills the others when it loads a kwitansi.
struct HeadFields {
    screen::Field* nomor = nullptr;
    screen::Field* tanggal = nullptr;
    screen::Field* dari = nullptr;
    screen::Field* ket[3] = {};
    screen::Field* notes[5] = {};
};

// The field pointers stay valid only while f lives. Note fields past notes stay null, and
// fill_fields and take_fields skip them.
HeadFields head_form(screen::Form& f, Head& h, int notes) {
    HeadFields hf;
    hf.nomor = &f.text(3, 18, h.nomor, "@!");
    hf.tanggal = &f.date(4, 18, h.tanggal);
    hf.dari = &f.text(5, 18, h.dari, "@s50");
    for (int i = 0; i < 3; ++i) hf.ket[i] = &f.text(6 + i, 18, h.ket[i]);
    for (int i = 0; i < notes; ++i) hf.notes[i] = &f.text(9 + i, 18, h.notes[i]);
    return hf;
}

void fill_fields(HeadFields& hf, const Head& h) {
    // The number field is left to its own check, which has already set it.
    hf.tanggal->set_date(h.tanggal);
    hf.dari->set_str(h.dari);
    for (int i = 0; i < 3; ++i) hf.ket[i]->set_str(h.ket[i]);
    for (int i = 0; i < 5; ++i)
        if (hf.notes[i]) hf.notes[i]->set_str(h.notes[i]);
}

void take_fields(const HeadFields& hf, Head& h) {
    // Values are padded back to record widths. The number is trimmed first so leading blanks do
    // not shift it within the key.
    h.nomor = pad(trim(hf.nomor->str()), kKwitNoWidth);
    h.tanggal = hf.tanggal->date();
    h.dari = pad(hf.dari->str(), 100);
    for (int i = 0; i < 3; ++i) h.ket[i] = pad(hf.ket[i]->str(), 30);
    for (int i = 0; i < 5; ++i)
        if (hf.notes[i]) h.notes[i] = pad(hf.notes[i]->str(), 60);
}


// ---- printing -----------------------------------------------------------------------

struct CutOff {
    // These defaults apply when setup has no CUTOFFPPN, or when a part of it does not parse.
    Date date = *Date::from_ymd(2022, 4, 1);
    Decimal old_rate{10, 0};
};

CutOff cut_off() {
    CutOff c;
    if (auto raw = data::SETUP_RAW("CUTOFFPPN")) {
        std::string v = *raw;
        // Padded to 15 characters so the substrings below stay in range on a short value.
        // Characters 0 to 9 are the date in d/m/y and 11 to 14 the old rate; each keeps its
        // default when it does not parse.
        v.resize(std::max<std::size_t>(v.size(), 15), ' ');
        if (auto d = Date::parse_dmy(v.substr(0, 10))) c.date = *d;
        if (auto r = Decimal::parse(trim(v.substr(11, 4)))) c.old_rate = *r;
    }
    return c;
}

// PPN and base rates of an invoice.
std::pair<Decimal, Decimal> rates_of(const Kwit& t, const std::string& nota, Date tanggal, const CutOff& c) {
    storage::WorkArea* pj = t.pajak;
    // Rates are taken, in order, from the rate table's row for the invoice when that table has
    // both rate fields; otherwise from the tax register's PPN and DPP through percent_of, used for
    // both rates; otherwise from the cut-off rule.
    if (pj) {
        pj->set_order(1);
        // Without a tax register row, the cut-off rule applies even when the rate table has the
        // invoice.
        if (pj->seek(pad(nota, kNotaWidth))) {
            storage::WorkArea* tr = t.rates;
            if (tr && tr->field_index("TARIF_PPN") >= 0 && tr->field_index("TARIF_DPP") >= 0) {
                tr->set_order(1);
                if (tr->seek(pad(nota, kNotaWidth))) return {tr->num("TARIF_PPN"), tr->num("TARIF_DPP")};
            }
            if (pj->field_index("PPN") >= 0 && pj->field_index("DPP") >= 0) {
                const Decimal r = storage::percent_of(pj->num("PPN"), pj->num("DPP"), 0);
                return {r, r};
            }
        }
    }
    // An invoice dated before the cut-off uses the old rate. One dated on or after it, or undated,
    // uses 11 for both rates.
    const Decimal r = !tanggal.empty() && tanggal < c.date ? c.old_rate : Decimal(11, 0);
    return {r, r};
}

// Rounded to the rupiah, half away from zero.
std::string whole(Decimal v, std::string_view picture) { return reports::figure(v.rescaled(0), picture); }

std::string place() {
    // Falls back to kKwitDefaultPlace when setup has no place.
    std::string p = data::SETUP_VALUE(books::kKwitansiPlace);
    return p.empty() ? std::string(kKwitDefaultPlace) : p;
}

constexpr std::string_view NL = escp::kNewLine;

// The company lines and the title of every kwitansi.
std::string heading() {
    // Entries 1 to 3 of the setup's STP are the company lines. The first is printed double-struck
    // and tall.
    const auto& stp = data::g().STP;
    std::string b;
    b += std::string(escp::kNormalPitch) + std::string(escp::kEliteOn);
    b += std::string(escp::kDoubleStrikeOn) + std::string(escp::kTallOn) + trim(stp[1]) + std::string(escp::kTallOff) +
         std::string(escp::kDoubleStrikeOff) + std::string(NL);
    b += trim(stp[2]) + std::string(NL);
    b += trim(stp[3]) + std::string(NL);
    b += escp::kEliteOff;
    // 32 blanks indent the title. The heading ends with elite pitch switched back on for the body,
    // and each form turns it off before its form feed.
    b += std::string(escp::kDoubleStrikeOn) + std::string(escp::kTallOn) + std::string(32, ' ') + "K W I T A N S I" +
         std::string(escp::kTallOff) + std::string(escp::kDoubleStrikeOff) + std::string(NL);
    b += escp::kEliteOn;
    b += NL;
    return b;
}

// "Telah terima dari" with the text broken before position 66 at a blank.
std::string received_from(std::string_view caption, const std::string& dari, int indent) {
    const std::string t = trim(dari);
    std::string b(caption);
    // Up to 65 characters fit on the first line.
    if (t.size() <= 65) return b + t + std::string(NL);
    // Example: an 80-character text whose last blank at or before position 64 is at 58. The first
    // line ends after 58 characters plus a hyphen, and the rest goes on the next line under the
    // indent. With no blank, or only one at the start, the cut is at 65.
    std::size_t cut = t.rfind(' ', 64);
    if (cut == std::string::npos || cut == 0) cut = 65;
    b += t.substr(0, cut) + "-" + std::string(NL);
    b += std::string(static_cast<std::size_t>(indent), ' ') + trim(t.substr(cut)) + std::string(NL);
    return b;
}

std::string tall(const std::string& s) { return std::string(escp::kTallOn) + s + std::string(escp::kTallOff); }

// The printed bytes of an invoice kwitansi (the KWIT_1 area on its header).
std::string kwitansi_bytes(const Kwit& t, storage::WorkArea& k, bool with_ppn, const CutOff& c) {
    const std::string nomor = k.str("NOMOR");
    storage::WorkArea& p = *t.piutang;
    storage::WorkArea& d = *t.lines;
    p.set_order(PIUTANG3);
    struct Row {
        std::string nota;
        KwitSplit s;
    };
    std::vector<Row> rows;
    Decimal sdpp{0, 2}, sppn{0, 2};
    Decimal amount{0, 2};
    // Each KWIT_2 row of the number becomes a printed row. Its invoice is sought by number alone,
    // so the debit and date come from the invoice's first row in PIUTANG3 order. An invoice no
    // longer in the ledger prints zero and takes the undated rates.
    walk_key(d, 1, pad(nomor, kKwitNoWidth), "NOMOR", [&] {
        Row r;
        r.nota = d.str("NOTA");
        Date tg;
        Decimal debit{0, 2};
        if (p.seek(pad(r.nota, kNotaWidth))) {
            tg = p.date("TANGGAL");
            debit = p.num("DEBET");
        }
        const auto [ppn, dpp] = rates_of(t, r.nota, tg, c);
        r.s = kwit_split(debit, ppn, dpp);
        sdpp += r.s.dpp;
        sppn += r.s.ppn;
        // The printed amount is the sum of these debits, not of the balances KW1 showed.
        amount += debit;
        rows.push_back(r);
    });

    std::string b = heading();
    b += "Nomor              : " + tall(nomor) + std::string(NL);
    b += received_from("Telah terima dari  : ", k.str("DARI"), 21);
    b += "Uang sejumlah      : " + tall(" " + whole(amount, "999,999,999,999")) + std::string(NL);
    b += "Untuk pembayaran   : " + std::string(NL);
    // 66 dashes cover the DPP, PPN and total columns; 36 cover the total alone.
    const std::string rule(with_ppn ? 66 : 36, '-');
    b += rule + std::string(NL);
    b += std::string(with_ppn ? "No Nota                       DPP            PPN            TOTAL"
                              : "No Nota                       TOTAL") +
         std::string(NL);
    b += rule + std::string(NL);
    int n = 0;
    for (const Row& r : rows) {
        ++n;
        std::string l = reports::figure(Decimal::from_int(n), "99") + ". " + pad(r.nota, 15);
        if (with_ppn) l += " " + whole(r.s.dpp, "99,999,999,999") + " " + whole(r.s.ppn, "99,999,999,999");
        l += "  " + whole(r.s.total, "999,999,999,999");
        b += l + std::string(NL);
    }
    b += rule + std::string(NL);
    std::string j = pad("Jumlah", 19);
    if (with_ppn) j += " " + whole(sdpp, "99,999,999,999") + " " + whole(sppn, "99,999,999,999");
    j += "  " + whole(amount, "999,999,999,999");
    b += j + std::string(NL);
    // The amount in words comes back as two lines, printed one under the other at the same indent.
    const auto words = shell::TERBILANG(amount, 65);
    b += "Terbilang          : " + words.first + std::string(NL);
    b += std::string(21, ' ') + words.second + std::string(NL);
    std::string at = place() + ", " + k.date("TANGGAL").dmy();
    // The place and date are right-aligned in 30 columns when shorter than that.
    if (at.size() < 30) at = std::string(30 - at.size(), ' ') + at;
    b += "Pembayaran ke      : " + pad(k.str("KET1"), 30) + " " + at + std::string(NL);
    b += std::string(21, ' ') + trim(k.str("KET2")) + std::string(NL);
    b += std::string(21, ' ') + trim(k.str("KET3")) + std::string(NL);
    b += escp::kEliteOff;
    b += escp::kFormFeed;
    return b;
}

// The printed bytes of a free-text kwitansi.
std::string free_text_bytes(const Kwit& kw, storage::WorkArea& k) {
    std::string b = heading();
    b += "Nomor              : " + tall(k.str("NOMOR")) + std::string(NL);
    b += received_from("Telah terima dari  : ", k.str("DARI"), 21);
    // A free-text kwitansi prints zero as its amount, in figures and in words. Its purpose comes
    // from the notes.
    b += "Uang Sejumlah      : " + tall(" " + whole(Decimal(0, 0), "999,999,999,999")) + std::string(NL);
    b += "Untuk pembayaran   :" + std::string(NL);
    storage::WorkArea& t = *kw.notes;
    t.set_order(1);
    if (t.seek(k.str("NOMOR")))
        for (int i = 1; i <= 5; ++i) {
            const std::string l = trim(t.str("NOTES" + std::to_string(i)));
            // Blank note lines are skipped, so the printed lines close up.
            if (!l.empty()) b += std::string(21, ' ') + l + std::string(NL);
        }
    b += std::string(NL) + std::string(NL);
    b += std::string(67, ' ') + place() + ", " + k.date("TANGGAL").dmy() + std::string(NL);
    const auto words = shell::TERBILANG(Decimal(0, 2), 65);
    b += "       Terbilang          : " + words.first + std::string(NL);
    b += std::string(28, ' ') + words.second + std::string(NL);
    b += "       Pembayaran ke      : " + trim(k.str("KET1")) + std::string(NL);
    b += std::string(28, ' ') + trim(k.str("KET2")) + std::string(NL);
    b += std::string(28, ' ') + trim(k.str("KET3")) + std::string(NL);
    b += escp::kEliteOff;
    b += escp::kFormFeed;
    return b;
}

// Sends the bytes to the text printer; true only once they were printed whole.
bool to_printer(const std::string& bytes) { return shell::print_document("KWITANSI", bytes); }

// Marks the header the area stands on printed.
void mark_printed(storage::WorkArea& k) {
    // When the record cannot be locked it stays unprinted, and KW2's run over unprinted kwitansi
    // prints it again.
    if (!data::LOCK_REC(k)) return;
    k.put("CETAK", true);
    k.unlock_record();
}

// Prints the kwitansi the KWIT_1 area stands on and marks it printed when it reached
// the printer.
void print_one(storage::WorkArea& k, const std::string& bytes) {
    // The message waits for a key so the forms can be loaded. A print that did not finish leaves
    // the kwitansi unprinted.
    shell::PESAN("pasang kwitansi dengan betul, tekan sembarang u/ cetak");
    if (to_printer(bytes)) mark_printed(k);
}

}  // namespace

void KW1() {
    data::close_all();
    Kwit t;
    if (!open_invoice_kwit(t)) return;
    Head h = new_head();
    Lines lines;
    run_entry(kColour, "", [&] {
        for (;;) {
            draw_head("", 1);
            screen::Form f(kFieldColour);
            f.end_keys = {};
            HeadFields hf = head_form(f, h, 0);
            // The number check loads a saved kwitansi into every field and the grid. For a new one
            // it fills only the payment-to lines.
            hf.nomor->valid([&](screen::Form&, screen::Field& fld) {
                std::string text = fld.str();
                if (!GETNOMOR(t, text, h, &lines.v, false)) {
                    fld.set_str(text);
                    return false;
                }
                fld.set_str(text);
                if (h.existed) fill_fields(hf, h);
                else
                    for (int i = 0; i < 3; ++i) hf.ket[i]->set_str(h.ket[i]);
                return true;
            });
            const screen::ReadResult r = f.read();
            if (r.escaped) break;
            const bool existed = h.existed;
            const std::string offered = h.offered;
            take_fields(hf, h);
            h.existed = existed;
            h.offered = offered;
            // A blank number returns to the form.
            if (trim(h.nomor).empty()) continue;
            // Makes sure a blank line sits at the end of the grid to enter on.
            lines.blank_after(&Line::has_data);

            std::vector<screen::GridColumn> cols(4);
            cols[0] = {"No.", 3, "99.", false, {}, {}};
            cols[1] = {"Nota", kNotaWidth, "@!", true, {}, {}};
            cols[2] = {"Tanggal", 10, "", false, {}, {}};
            cols[3] = {"          Jumlah", 16, "9,999,999,999.99", false, {}, {}};
            shell::Lookup pl;
            pl.alias = "PIUTANG";
            pl.fields = {"NOTA", "TANGGAL", "RELASI"};
            pl.headings = {"nota", "tanggal", "relasi"};
            // The cell looks invoices up in PIUTANG and replaces the whole grid line with
            // take_line's result, so the date, kind and amount follow the invoice typed.
            cols[1].valid = shell::CODE_CELL(pl, [&](int row, std::string& code) {
                Line l;
                if (!take_line(*t.piutang, l, code)) return false;
                lines.v[static_cast<std::size_t>(row)] = l;
                code = l.nota;
                return true;
            });
            screen::Grid g(10, 2, 20, 60, cols, lines, kGridColour);
            g.on_delete = [&](screen::Grid&, int) { return lines.rows() > 1; };
            g.after_edit = [&](screen::Grid& gr, int row, int, int) { lines.next_line(gr, row, 1); };
            g.on_move = [&](screen::Grid&) { show_sum(lines); };
            bool saved = false;
            g.on_save = shell::save_key([&] { return save_kw1(t, h, lines); }, &saved);
            shell::entry_key_help(22, 2, kKeyColour, kColour);
            show_sum(lines);
            g.go(0, 1);
            g.run();
            // After a save, the next kwitansi starts with a fresh offer and an empty grid.
            // Otherwise the entry stays for another try.
            if (saved) {
                h = new_head();
                lines.v.clear();
            }
        }
    });
}

void KW2() {
    data::close_all();
    Kwit t;
    if (!open_invoice_kwit(t)) return;
    // The tax tables are optional, and the cut-off is read once for the whole run.
    open_tax_tables(t);
    const CutOff c = cut_off();
    run_entry(kColour, "", [&] {
        for (;;) {
            shell::ISHADOW(9, 20, 14, 60, kColour, true);
            auto& s = screen::scr();
            const screen::Attr a = screen::parse_colour(kColour).standard();
            s.put(10, 22, "No. Kwitansi : ", a);
            s.put(11, 22, "dengan PPN   : ", a);
            s.put(12, 22, "Tarif PPN :", a);
            Head h;
            screen::Form f(kFieldColour);
            f.end_keys = {};
            // The number field is the form's field 0 and the PPN flag is field 1, as read back
            // below.
            f.text(10, 37, std::string(kKwitNoWidth, ' '), "@!").valid([&](screen::Form&, screen::Field& fld) {
                std::string text = fld.str();
                const bool ok = GETNOMOR(t, text, h, nullptr, false);
                fld.set_str(text);
                return ok;
            });
            f.logical(11, 37, true, "Y");
            const Decimal potong = Decimal::parse(data::SETUP_VALUE(books::kPotongPpn)).value_or(Decimal(0, 0));
            f.number(12, 37, potong, "99");
            const screen::ReadResult r = f.read();
            if (r.escaped) break;
            const std::string nomor = pad(trim(f.field(0).str()), kKwitNoWidth);
            const bool with_ppn = f.field(1).logical();
            storage::WorkArea& k = *t.head;
            // Record numbers are gathered in table order before any printing, so marking each
            // kwitansi printed does not change the set being walked.
            if (trim(nomor).empty()) {
                // Every kwitansi not printed yet, in table order.
                k.set_order(0);
                std::vector<std::uint32_t> todo;
                for (k.go_top(); !k.eof(); k.skip())
                    if (!k.logical("CETAK")) todo.push_back(k.recno());
                k.set_order(1);
                for (std::uint32_t rec : todo) {
                    k.go_to(rec);
                    print_one(k, kwitansi_bytes(t, k, with_ppn, c));
                }
            } else {
                k.set_order(1);
                // An unknown number prints nothing.
                if (k.seek(nomor)) print_one(k, kwitansi_bytes(t, k, with_ppn, c));
            }
        }
    });
}

void KW3() {
    data::close_all();
    Kwit t;
    // Removal needs only the three kwitansi tables. Any failure closes what did open and leaves.
    if (!(open_kwit(t.lines, kwit2_layout()) && open_kwit(t.notes, kwit3_layout()) && open_kwit(t.head, kwit1_layout()))) {
        data::close_all();
        return;
    }
    const int k = shell::PESAN("proses hapus data kwitansi yg sudah cetak, tehan H u/ hapus");
    // Only H or h continues; any other key leaves without deleting.
    if (k == 'H' || k == 'h') {
        storage::WorkArea& h = *t.head;
        h.set_order(0);
        std::vector<std::pair<std::uint32_t, std::string>> printed;
        for (h.go_top(); !h.eof(); h.skip())
            if (h.logical("CETAK")) printed.push_back({h.recno(), h.str("NOMOR")});
        auto drop = [](storage::WorkArea& a, const std::string& nomor) {
            a.set_order(1);
            // Each row with the number is deleted, one seek at a time. Returns false when a row
            // cannot be locked.
            while (a.seek(pad(nomor, kKwitNoWidth))) {
                if (!data::LOCK_REC(a)) return false;
                a.delete_record();
                a.unlock_record();
            }
            return true;
        };
        for (const auto& [rec, nomor] : printed) {
            // A kwitansi's lines are removed before its header. A lock failure stops the run with
            // that header still marked printed, so a later run tries it again.
            if (!drop(*t.lines, nomor) || !drop(*t.notes, nomor)) break;
            h.set_order(0);
            // drop changed only the other areas, so the header is found again by record number.
            h.go_to(rec);
            if (!data::LOCK_REC(h)) break;
            h.delete_record();
            h.unlock_record();
        }
    }
    data::close_all();
}

void KW11() {
    data::close_all();
    Kwit t;
    if (!open_free_text_kwit(t)) return;
    Head h = new_head();
    run_entry(kColour, "BUAT KWITANSI", [&] {
        for (;;) {
            draw_head("BUAT KWITANSI", 5);
            screen::Form f(kFieldColour);
            f.end_keys = {};
            HeadFields hf = head_form(f, h, 5);
            hf.nomor->valid([&](screen::Form&, screen::Field& fld) {
                std::string text = fld.str();
                const bool ok = GETNOMOR(t, text, h, nullptr, true);
                fld.set_str(text);
                if (ok && !trim(text).empty()) {
                    if (h.existed) fill_fields(hf, h);
                    else {
                        for (int i = 0; i < 3; ++i) hf.ket[i]->set_str(h.ket[i]);
                        for (int i = 0; i < 5; ++i) hf.notes[i]->set_str(h.notes[i]);
                    }
                }
                return ok;
            });
            const screen::ReadResult r = f.read();
            if (r.escaped) break;
            take_fields(hf, h);
            if (trim(h.nomor).empty()) continue;
            // Only the first choice saves. Anything else returns to the form with the entries
            // kept.
            if (screen::alert("yakin akan disimpan?", {"ya", "tidak"}) != 1) continue;
            data::NumberHold hold;  // another new kwitansi waits until this one is written
            // A new kwitansi takes its number first. When that fails, nothing is written.
            if (!h.existed && !take_number(*t.head, h, hold)) continue;
            storage::WorkArea& k = *t.head;
            k.set_order(1);
            // An existing header is locked and rewritten. Otherwise a record is appended with the
            // number.
            if (k.seek(h.nomor)) {
                if (!data::LOCK_REC(k)) continue;
            } else {
                if (!data::APP_REC(k)) continue;
                k.put("NOMOR", h.nomor);
            }
            k.put("TANGGAL", h.tanggal);
            k.put("DARI", h.dari);
            for (int i = 0; i < 3; ++i) k.put("KET" + std::to_string(i + 1), h.ket[i]);
            // The header is unlocked before the notes are written. A failure on the notes row
            // returns to the form with the header already written.
            k.unlock_record();
            storage::WorkArea& n = *t.notes;
            n.set_order(1);
            if (n.seek(h.nomor)) {
                if (!data::LOCK_REC(n)) continue;
            } else {
                if (!data::APP_REC(n)) continue;
                n.put("NOMOR", h.nomor);
            }
            for (int i = 0; i < 5; ++i) n.put("NOTES" + std::to_string(i + 1), h.notes[i]);
            n.unlock_record();
            h = new_head();  // the next kwitansi
        }
    });
}

void KW22() {
    data::close_all();
    Kwit t;
    if (!open_free_text_kwit(t)) return;
    run_entry(kColour, "", [&] {
        for (;;) {
            shell::ISHADOW(10, 20, 12, 60, kColour, true);
            screen::scr().put(11, 22, "No. Kwitansi : ", screen::parse_colour(kColour).standard());
            Head h;
            screen::Form f(kFieldColour);
            f.end_keys = {};
            f.text(11, 37, std::string(kKwitNoWidth, ' '), "@!").valid([&](screen::Form&, screen::Field& fld) {
                std::string text = fld.str();
                const bool ok = GETNOMOR(t, text, h, nullptr, true);
                fld.set_str(text);
                return ok;
            });
            const screen::ReadResult r = f.read();
            if (r.escaped) break;
            const std::string nomor = pad(trim(f.field(0).str()), kKwitNoWidth);
            storage::WorkArea& k = *t.head;
            k.set_order(1);
            // A blank or unknown number prints nothing. The notes come from KWIT_3 by the header's
            // number.
            if (!trim(nomor).empty() && k.seek(nomor)) print_one(k, free_text_bytes(t, k));
        }
    });
}

}  // namespace ledger
