// Free-cash and free-goods requests: the entry (FRCHS1) with its note checks and the
// save under the "FRCSHNOMOR" counter, and the inter-office memo (FRCHS2).
#include "documents/free_cash_requests.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "books/areas.h"
#include "books/sales_tables.h"
#include "ledger/receivable_entry_common.h"
#include "books/tax_invoices.h"
#include "reports/kernel/picture.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/keys.h"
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
#include "data/text.h"

namespace documents {

using namespace books;

using storage::Date;
using storage::Decimal;
using storage::Value;
using data::pad;
using data::trim;

// Built once on first call and returned by reference, so every caller shares one layout; its index
// definitions come from books::index_defs under the table name.
const books::TableLayout& freech1_layout() {
    using namespace data::fields;
    static const books::TableLayout s{"FREECH1",
                                     {C("NOMOR", kRequestWidth), C("FORM", 5), D("TANGGAL"), C("RELASI", 9),
                                      N("FREECASH", 6, 2), C("NM_SALES", 20), C("NM_BM", 20), C("NM_NSM", 20),
                                      L("CETAK")},
                                     books::index_defs("FREECH1")};
    return s;
}

// Built the same once-only way; NOMOR has the same kRequestWidth as in FREECH1, so lines join
// their header on it, and order 2 is the NO_SJ index that take_note seeks notes on.
const books::TableLayout& freech2_layout() {
    using namespace data::fields;
    static const books::TableLayout s{"FREECH2",
                                     {C("NOMOR", kRequestWidth), C("NO_SJ", 20), D("TG_SJ"), N("N_INCLUDE", 16, 2),
                                      N("N_RETUR", 16, 2), N("N_EXCLUDE", 16, 2), N("N_FREECASH", 16, 2),
                                      N("DISC1", 6, 2), N("DISC2", 6, 2), N("DISC3", 6, 2), N("DISC4", 6, 2),
                                      C("NO_FP", 10)},
                                     books::index_defs("FREECH2")};
    return s;
}

// Unlike the other two layouts, the index list is written out here; take_note seeks a note on
// order 1, the NO_SJ index listed first.
const books::TableLayout& grup_f2_layout() {
    using namespace data::fields;
    static const books::TableLayout s{
        "grup_f2", {C("NO_SJ", 20), C("ID_SJ", 20)}, {{"grup_f22", "NO_SJ"}, {"grup_f21", "ID_SJ"}}};
    return s;
}

namespace {

namespace key = screen::key;
// Colour pairs for the panel text, the edited header fields and the grid.
constexpr const char* kColour = "w+/b";
constexpr const char* kFieldColour = "gr+/b,n/w";
constexpr const char* kGridColour = "w+/b,n/w";

// The tables of the entry. Relasi is open too, for the customer names CNM finds.
struct Tables {
    storage::WorkArea& freech1;
    storage::WorkArea& freech2;
    storage::WorkArea& piutang;
    storage::WorkArea& pajak;
    storage::WorkArea& grup;
    storage::WorkArea& invoice;
    storage::WorkArea& kartu;
};

// A zero or negative count gives an empty string instead of being cast to a huge size_t.
std::string sp(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }
std::string fmt(Decimal v, std::string_view pic) { return reports::figure(v, pic); }

// One delivery note of a request; no_sj starts as 20 blanks, so an untouched line counts as empty
// under has_data.
struct Line {
    std::string no_sj = std::string(20, ' ');
    Date tg_sj;
    Decimal include{0, 2}, retur{0, 2}, exclude{0, 2}, amount{0, 2};
    // disc[0] and disc[1] come from the note's first sales-card row, disc[2] and disc[3] from its
    // invoice row (see take_note).
    Decimal disc[4] = {{0, 2}, {0, 2}, {0, 2}, {0, 2}};
    std::string no_fp;
    // Whether a line is filled; SIMPAN counts and saves only such lines, and the grid's removal
    // blanks by this test.
    bool has_data() const { return !trim(no_sj).empty(); }
};

// Header of the request being edited; existed tells SIMPAN whether to check for a print meanwhile
// or to draw a new number.
struct Head {
    std::string nomor = std::string(kRequestWidth, ' ');
    Date tanggal;
    std::string relasi = std::string(9, ' ');
    Decimal rate{0, 2};
    std::string sales = std::string(20, ' '), bm = std::string(20, ' '), nsm = std::string(20, ' ');
    bool cetak = false;
    bool existed = false;
};

// Grid model of the lines; put ignores every edit because take_note fills whole lines through the
// note column's check.
class Lines : public shell::GridLines<Line> {
public:
    Value get(int row, int col) const override {
        const Line& l = at(row);
        switch (col) {
        case 0: return shell::line_number(row);
        case 1: return Value::text(l.no_sj);
        case 2: return Value::num(l.include);
        case 3: return Value::num(l.retur);
        case 4: return Value::num(l.exclude);
        // Column 5, and any column past it, shows the free-cash or free-goods amount.
        default: return Value::num(l.amount);
        }
    }
    void put(int, int, const Value&) override {}
    // Erasing can be refused, in which case nothing else changes; otherwise blank_after is given
    // has_data to tell filled lines from empty ones.
    bool remove_row(int row) override {
        if (!erase(row, false)) return false;
        blank_after(&Line::has_data);
        return true;
    }
};

// Reads the setup value named by the kind followed by "TARIP", e.g. "FRCSHTARIP" for free cash; a
// missing or unparsable value gives 0.00, which then caps every rate at zero.
Decimal rate_limit(std::string_view kind) {
    return Decimal::parse(data::SETUP_VALUE(std::string(kind) + "TARIP")).value_or(Decimal(0, 2)).rescaled(2);
}

// Replaces v with every FREECH2 row of the number on index 1, in index order; each note is padded
// to 20 so it compares equal with notes typed later.
void load_lines(storage::WorkArea& d, const std::string& nomor, std::vector<Line>& v) {
    v.clear();
    books::walk_key(d, 1, pad(nomor, kRequestWidth), "NOMOR", [&] {
        Line l;
        l.no_sj = pad(d.str("NO_SJ"), 20);
        l.tg_sj = d.date("TG_SJ");
        l.include = d.num("N_INCLUDE");
        l.retur = d.num("N_RETUR");
        l.exclude = d.num("N_EXCLUDE");
        l.amount = d.num("N_FREECASH");
        for (int i = 0; i < 4; ++i) l.disc[i] = d.num("DISC" + std::to_string(i + 1));
        l.no_fp = d.str("NO_FP");
        v.push_back(l);
    });
}

// The checks of a note typed on a line; the line is filled when it is accepted.
// The tables looked in are left where they were.
bool take_note(const Tables& t, const Head& h, const Lines& lines, int row, std::string& code, Line& out) {
    // The typed note is padded to the 20-character NO_SJ width; a blank code is refused without a
    // message.
    const std::string nota = pad(trim(code), 20);
    if (trim(nota).empty()) return false;
    // Another request holding the note (or another line of this one).
    std::string holder;
    bool held = false;
    {
        storage::WorkArea& d = t.freech2;
        books::KeepPlace kept(d);
        // Order 2 is the NO_SJ index of FREECH2; a hit under this request's own number does not
        // count as held.
        d.set_order(2);
        held = d.seek(nota) && trim(d.str("NOMOR")) != trim(h.nomor);
        holder = held ? trim(d.str("NOMOR")) : std::string();
    }
    if (held) {
        screen::alert("sudah diajukan dengan nomor " + holder);
        return false;
    }
    // A second line of this grid with the same note is refused too, reported under the current
    // request's number.
    for (int i = 0; i < lines.rows(); ++i)
        if (i != row && lines.v[static_cast<std::size_t>(i)].no_sj == nota) {
            screen::alert("sudah diajukan dengan nomor " + trim(h.nomor));
            return false;
        }
    storage::WorkArea& p = t.piutang;
    books::KeepPlace kept_p(p);
    p.set_order(books::PIUTANG1);
    // The ledger key is the 9-wide customer code followed by the note, so a note of another
    // customer is not found.
    const std::string key = pad(h.relasi, 9) + nota;
    if (!p.seek(key)) {
        screen::alert("sj tidak terdaftar");
        return false;
    }
    Line l;
    l.no_sj = nota;
    l.tg_sj = p.date("TANGGAL");
    // Sums every ledger row of this customer and note: kPiutPlus debits go into include, and
    // kPiutMinus credits whose KTR starts with R go into retur; other forms are ignored.
    for (; !p.eof() && std::string(p.raw("RELASI")) + std::string(p.raw("NOTA")) == key; p.skip()) {
        const std::string form = trim(p.str("FORM"));
        if (form == books::kPiutPlus) l.include += p.num("DEBET");
        else if (form == books::kPiutMinus && p.str("KTR").substr(0, 1) == "R") l.retur += p.num("KREDIT");
    }
    l.include = l.include.rescaled(2);
    l.retur = l.retur.rescaled(2);
    l.exclude = Decimal::quotient(l.include - l.retur, Decimal(11, 1), 2);  // without the 10 % tax
    // The rate is a percentage: for include 1,100.00 and no returns, exclude is 1,100.00 / 1.1 =
    // 1,000.00, and a rate of 2.50 gives 2,500.0000 shifted two places to 25.00.
    l.amount = (l.exclude * h.rate).shifted(2).rescaled(2);
    // Only the first sales-card row of the note under kJualPlus supplies the first two discounts;
    // later rows are passed over through first.
    bool first = true;
    {
        books::KeepPlace kept_k(t.kartu);
        walk_lines(t.kartu, kJualPlus, nota, [&] {
            if (!first) return;
            first = false;
            l.disc[0] = t.kartu.num("DISCOUNT");
            l.disc[1] = t.kartu.num("DISCOUNT2");
        });
    }
    storage::WorkArea& inv = t.invoice;
    books::KeepPlace kept_inv(inv);
    // INVOICE3 is sought with the note followed by kJualPlus; a miss leaves disc[2] and disc[3] at
    // zero.
    inv.set_order(INVOICE3);
    if (inv.seek(nota + std::string(kJualPlus))) {
        l.disc[2] = inv.num("DISCOUNT");
        l.disc[3] = inv.num("DISCOUNT2");
    }
    storage::WorkArea& pj = t.pajak;
    books::KeepPlace kept_pj(pj);
    pj.set_order(1);
    storage::WorkArea& g = t.grup;
    books::KeepPlace kept_g(g);
    g.set_order(1);
    // A grouped note carries its tax invoice under the group's ID_SJ, and it is accepted even when
    // that ID has no tax invoice, leaving NO_FP blank; an ungrouped note without a tax invoice is
    // refused.
    if (g.seek(nota)) {
        if (pj.seek(pad(g.str("ID_SJ"), 20))) l.no_fp = pj.str("NOMOR");
    } else if (pj.seek(nota)) {
        l.no_fp = pj.str("NOMOR");
    } else {
        screen::alert("belum dibuatin faktur pajak");
        return false;
    }
    // Padded to the 10-character NO_FP width.
    l.no_fp = pad(l.no_fp, 10);
    // code and out change only on acceptance, so every refusal leaves the caller's line and typed
    // code as they were.
    out = l;
    code = nota;
    return true;
}

// Row 20 totals every line, empty ones adding zeros; row 21 shows the current line's note date,
// the customer's name and its four discounts joined by "+", and is left unchanged when the row is
// out of range.
void show_panel(const Head& h, const Lines& lines, int row) {
    Decimal t[4] = {{0, 2}, {0, 2}, {0, 2}, {0, 2}};
    for (const Line& l : lines.v) {
        t[0] += l.include;
        t[1] += l.retur;
        t[2] += l.exclude;
        t[3] += l.amount;
    }
    ledger::show_text(20, 2,
                      "JUMLAH          " + fmt(t[0], "9,999,999,999.99") + " " + fmt(t[1], "999,999,999.99") + " " +
                          fmt(t[2], "9,999,999,999.99") + " " + fmt(t[3], "99,999,999.99"),
                      78, kColour);
    if (row < 0 || row >= lines.rows()) return;
    const Line& l = lines.v[static_cast<std::size_t>(row)];
    std::string disc;
    for (int i = 0; i < 4; ++i) disc += (i ? "+" : "") + fmt(l.disc[i], "999.99");
    ledger::show_text(21, 2, "Tg. Sj " + l.tg_sj.dmy() + "  " + pad(shell::CNM(h.relasi), 30) + " Discount : " + disc,
                      77, kColour);
}

// Saves the request; false when nothing was saved. A new request gets its number here.
bool SIMPAN(const Tables& t, Head& h, Lines& lines, std::string_view kind) {
    // Any answer but the first button cancels without writing.
    if (screen::alert("Yakin data akan disimpan", {"Ya", "Tidak"}) != 1) return false;
    // Only filled lines count; a new request needs at least one, and the count is handed on to
    // SAVE_HEAD.
    const auto count = std::count_if(lines.v.begin(), lines.v.end(), [](const Line& l) { return l.has_data(); });
    storage::WorkArea& k = t.freech1;
    k.set_order(1);
    if (h.existed) {
        // Printed meanwhile at another workstation: no longer saved.
        if (k.seek(h.nomor) && k.logical("CETAK")) {
            h.cetak = true;
            return false;
        }
    } else {
        // A new request with no filled lines gets no number and nothing is written.
        if (count == 0) return false;
        // The counter's stored value is read from setup; without it no number can be drawn.
        const auto stored = data::SETUP_RAW(kFreeCounter);
        if (!stored) {
            screen::alert("Setup Nomerator " + std::string(kFreeCounter) + " belum dibuat, Hubungi Admin", {"Batal"});
            return false;
        }
        const data::NumberShape shape{0, kRequestWidth};
        // The offered number comes from the stored value, and TAKE_NUMBER is given a test that
        // seeks a candidate in FREECH1 on NOMOR, reporting whether a header already has it.
        const auto offered = data::OFFER_NUMBER(trim(*stored), shape);
        const auto taken = data::TAKE_NUMBER(kFreeCounter, offered.value_or(""), shape, [&k](const std::string& n) {
            k.set_order(1);
            return k.seek(pad(n, kRequestWidth));
        });
        // Failing to take a number stops before any line is written.
        if (!taken) return false;
        h.nomor = pad(*taken, kRequestWidth);
    }
    storage::WorkArea& d = t.freech2;
    d.set_order(1);
    // Fills one FREECH2 record from a line, always under the header's number.
    auto write = [&](storage::WorkArea& r, const Line& l) {
        r.put("NOMOR", h.nomor);
        r.put("NO_SJ", l.no_sj);
        r.put("TG_SJ", l.tg_sj);
        r.put("N_INCLUDE", l.include);
        r.put("N_RETUR", l.retur);
        r.put("N_EXCLUDE", l.exclude);
        r.put("N_FREECASH", l.amount);
        for (int j = 0; j < 4; ++j) r.put("DISC" + std::to_string(j + 1), l.disc[j]);
        r.put("NO_FP", l.no_fp);
    };
    // Lines are written before the header; if save_paired fails, the header is not touched and a
    // new request keeps no header under its drawn number.
    if (!lines.save_paired(d, h.nomor, &Line::has_data, write)) return false;

    // The key filler sets only NOMOR; the other writes the remaining header fields, FORM taking
    // the kind so the entry can later refuse a request of the other kind; CETAK is not written
    // here.
    const bool head_saved = data::SAVE_HEAD(
        k, h.nomor, count != 0, [&](storage::WorkArea& a) { a.put("NOMOR", h.nomor); },
        [&](storage::WorkArea& a) {
            a.put("FORM", std::string(kind));
            a.put("TANGGAL", h.tanggal);
            a.put("RELASI", h.relasi);
            a.put("FREECASH", h.rate);
            a.put("NM_SALES", h.sales);
            a.put("NM_BM", h.bm);
            a.put("NM_NSM", h.nsm);
        });
    if (!head_saved) return false;
    // Only a new request announces its number, in the words of its kind.
    if (!h.existed)
        screen::alert("Nomor Pengajuan " + std::string(kind == kFreeCash ? "FREECASH" : "FREEGOODS") +
                      " INI ADALAH : " + trim(h.nomor));
    return true;
}

// Lookup over FREECH1 used by both the entry's and the memo print's number field.
shell::Lookup request_lookup() {
    shell::Lookup l;
    l.alias = "FREECH1";
    l.fields = {"NOMOR", "FORM", "TANGGAL", "RELASI", "FREECASH"};
    l.headings = {"NOMOR", "FORM", "TANGGAL", "RELASI", "FREECASH"};
    return l;
}

// The run state's branch code, trimmed and upper-cased, goes to branch_to_work_on; no answer ends
// the entry.
std::optional<std::string> branch_letter() { return shell::branch_to_work_on(data::upper(trim(data::g().PERWAKILAN))); }

// Opens in a fixed chain that stops at the first failure, Relasi included for CNM's names; the
// branch's sales areas must give an invoice area, and on any failure the caller closes what did
// open.
std::optional<Tables> open_tables(const std::string& letter) {
    storage::WorkArea *freech1 = nullptr, *freech2 = nullptr, *piutang = nullptr, *pajak = nullptr, *grup = nullptr;
    books::SalesAreas sales;
    const bool ok = data::OPEN_SETUP() && (freech1 = books::open_area(freech1_layout(), 1)) &&
                    (freech2 = books::open_area(freech2_layout(), 1)) &&
                    (piutang = books::open_area(books::piutang_layout(), books::PIUTANG1)) &&
                    books::open_table("relasi", {"relasi"}, 1, "Relasi") &&
                    (pajak = books::open_area(books::pajak_layout(), books::PAJAK1, "Pajak")) &&
                    (grup = books::open_area(grup_f2_layout(), 1, "grup")) && (sales = open_sales_areas(letter)).invoice;
    if (!ok) return std::nullopt;
    return Tables{*freech1, *freech2, *piutang, *pajak, *grup, *sales.invoice, *sales.kartu};
}

}  // namespace

// Builds the memo for the header record k stands on: heading lines, one row per FREECH2 line of
// the same NOMOR with running totals, then the signature block.
std::vector<std::string> memo_lines(storage::WorkArea& k, storage::WorkArea& d) {
    const std::string nomor = k.str("NOMOR");
    // A FORM other than kFreeCash is worded as free goods.
    const bool cash = trim(k.str("FORM")) == kFreeCash;
    const std::string what = cash ? "Free Cash  " : "Free Goods ";
    const std::string rate = fmt(k.num("FREECASH"), "99.99");
    const std::string name = shell::CNM(k.str("RELASI"));
    std::vector<std::string> v;
    // The first line is empty, so the title sits at index 1, which FRCHS2 prints in a style of its
    // own.
    v.push_back("");
    v.push_back("PT. BINA TAMRA                                  INTER OFFICE MEMO");
    v.push_back("ISO 9001");
    v.push_back("");
    v.push_back("Kepada : " + k.str("NM_BM") + sp(62) + "Nomor   : " + nomor);
    v.push_back("Dari   : " + k.str("NM_SALES") + sp(62) + "Tanggal : " + k.date("TANGGAL").dmy());
    v.push_back("Hal.   : Pengajual " + what + rate + "%" + sp(55) + "CC      : ");
    v.push_back("         Untuk " + name);
    v.push_back("");
    v.push_back("Dengan hormat");
    v.push_back("Bersama ini kami sampaikan pengajuan " + what + rate + "%" + ". Dari Customer/Outlet ");
    v.push_back(trim(name) + ", dengan perincian sebagai berikut :");
    const std::string border = "*" + std::string(117, '-') + "*";
    v.push_back(border);
    v.push_back(std::string("|NO|TG. SJ    |NOMOR SJ       |          DISCOUNT         |   NOMINAL (EXC)|     RETUR (EXC)|") +
                (cash ? "     FREE CASH" : "     FREE GOOD") + "|NO FP     |");
    v.push_back("|--|----------|---------------|---------------------------|----------------|----------------|"
                "-------------------------|");
    Decimal t_net{0, 2}, t_ret{0, 2}, t_amt{0, 2};
    int i = 0;
    books::walk_key(d, 1, nomor, "NOMOR", [&] {
        // Returns are shown net of tax like N_EXCLUDE, so a stored retur of 110.00 shows as
        // 100.00.
        const Decimal ret = Decimal::quotient(d.num("N_RETUR"), Decimal(11, 1), 2);
        // Rows are numbered from 1, the counter rising inside the walk.
        v.push_back("|" + fmt(Decimal::from_int(++i), "99") + "|" + d.date("TG_SJ").dmy() + "|" +
                    pad(d.str("NO_SJ"), 15) + "|" + fmt(d.num("DISC1"), "999.99") + "+" + fmt(d.num("DISC2"), "999.99") +
                    "+" + fmt(d.num("DISC3"), "999.99") + "+" + fmt(d.num("DISC4"), "999.99") + "|" +
                    fmt(d.num("N_EXCLUDE"), "9,999,999,999.99") + "|" + fmt(ret, "9,999,999,999.99") + "|" +
                    fmt(d.num("N_FREECASH"), "999,999,999.99") + "|" + d.str("NO_FP") + "|");
        t_net += d.num("N_EXCLUDE");
        t_ret += ret;
        t_amt += d.num("N_FREECASH");
    });
    v.push_back(border);
    v.push_back(sp(58) + fmt(t_net, " 9,999,999,999.99") + fmt(t_ret, " 9,999,999,999.99") +
                fmt(t_amt, " 999,999,999.99"));
    // Both turnover lines always print zero.
    v.push_back("OMSET THINI  : " + fmt(Decimal(0, 2), "999,999,999,999.99 "));
    v.push_back("OMSET THLALU : " + fmt(Decimal(0, 2), "999,999,999,999.99 "));
    v.push_back("");
    v.push_back("Demikian usulan dan pengajuan kami untuk dipertimbangkan.");
    v.push_back("Atas perhatian dan persetujuannya kami sampaikan terima kasih.");
    v.push_back("");
    v.push_back("Yang mengajukan                                                                    Menyetujui");
    for (int j = 0; j < 4; ++j) v.push_back("");
    v.push_back(k.str("NM_SALES") + sp(48) + k.str("NM_BM") + "  " + k.str("NM_NSM"));
    v.push_back("--------------------                                                --------------------  --------------------");
    v.push_back("Sales                                                               Branch Manager        Nasional Sales Mgr ");
    return v;
}

// Entry loop: each round reads a header form and then runs the line grid, until Escape is pressed
// on the header.
void FRCHS1(std::string_view kind_text) {
    const std::string kind(kind_text);
    const bool cash = kind == kFreeCash;
    // Every area is closed first, so only this entry's set is open.
    data::close_all();
    const auto letter = branch_letter();
    if (!letter) return;
    const std::optional<Tables> opened = open_tables(*letter);
    if (!opened) {
        data::close_all();
        return;
    }
    const Tables& t = *opened;
    // The rate limit is read once; it is both the default rate of each new request and the cap
    // checked on the Fc field.
    const Decimal limit = rate_limit(kind);
    Head h;
    h.tanggal = data::today();
    h.rate = limit;
    Lines lines;
    ledger::run_entry(kColour, "", [&] {
        for (;;) {
            ledger::draw_title(cash ? "PENGAJUAN FREE CASH" : "PENGAJUAN FREEGOODS", kColour);
            shell::ISHADOW(2, 1, 7, 78, kColour, true);
            shell::CETAK(3, 3, "Nomor   :", kColour);
            shell::CETAK(4, 3, "Tanggal :", kColour);
            shell::CETAK(5, 3, "Relasi  :", kColour);
            shell::CETAK(6, 3, "Fc      :", kColour);
            shell::CETAK(3, 40, "Sales          :", kColour);
            shell::CETAK(4, 40, "Branch Manager :", kColour);
            shell::CETAK(5, 40, "Nasional SM    :", kColour);
            // Lines are cleared before each header, so a refused or escaped round leaves none
            // behind.
            lines.v.clear();
            screen::Form f(kFieldColour);
            f.end_keys = {};
            screen::Field& fn = f.text(3, 13, h.nomor, "@!");
            screen::Field& ft = f.date(4, 13, h.tanggal);
            screen::Field& fr = f.text(5, 13, h.relasi, "@!");
            screen::Field& fc = f.number(6, 13, h.rate, "99.99");
            screen::Field& fs = f.text(3, 57, h.sales, "@!S15");
            screen::Field& fb = f.text(4, 57, h.bm, "@!S15");
            screen::Field& fm = f.text(5, 57, h.nsm, "@!S15");
            // A number found in FREECH1 must be of this entry's kind; its header fields then fill
            // the form and its lines are loaded, while any other number, blank included, starts a
            // new request with no lines.
            fn.valid(shell::CODE_VALID(request_lookup(), [&](std::string& code) {
                storage::WorkArea& k = t.freech1;
                k.set_order(1);
                code = pad(trim(code), kRequestWidth);
                if (!trim(code).empty() && k.seek(code)) {
                    if (trim(k.str("FORM")) != kind) {
                        shell::PESAN(std::string("Bukan pengajuan ") + (cash ? " FreeCash" : " FreeGoods"));
                        return false;
                    }
                    h.existed = true;
                    h.nomor = code;
                    h.cetak = k.logical("CETAK");
                    ft.set_date(k.date("TANGGAL"));
                    fr.set_str(pad(k.str("RELASI"), 9));
                    fc.set_num(k.num("FREECASH"));
                    fs.set_str(pad(k.str("NM_SALES"), 20));
                    fb.set_str(pad(k.str("NM_BM"), 20));
                    fm.set_str(pad(k.str("NM_NSM"), 20));
                    load_lines(t.freech2, code, lines.v);
                } else {
                    h.existed = false;
                    h.cetak = false;
                    h.nomor = code;
                    lines.v.clear();
                }
                return true;
            }));
            // The picker replaces the typed code with the chosen customer, padded to 9.
            fr.valid(shell::PICKER_VALID([](std::string& code) {
                std::string result;
                if (!shell::GETRELASI(code, result, true)) return false;
                code = pad(result, 9);
                return true;
            }));
            // The rate may equal the limit but not pass it: with a limit of 2.50, 2.50 is taken
            // and 2.51 refused.
            fc.valid([&](screen::Form&, screen::Field& fld) { return !(limit < fld.num()); });
            if (f.read().escaped) break;
            h.tanggal = ft.date();
            h.relasi = pad(fr.str(), 9);
            h.rate = fc.num().rescaled(2);
            h.sales = pad(fs.str(), 20);
            h.bm = pad(fb.str(), 20);
            h.nsm = pad(fm.str(), 20);
            // One empty line is appended so the grid always has a row to type a note in.
            lines.v.push_back(Line{});

            std::vector<screen::GridColumn> cols(6);
            cols[0] = {"No", 2, "99", false, {}, {}};
            cols[1] = {"No. Sj     ", 12, "@s12!", true, {}, {}};
            cols[2] = {"        Nilai Sj", 16, "9,999,999,999.99", false, {}, {}};
            cols[3] = {"         Retur", 14, "999,999,999.99", false, {}, {}};
            cols[4] = {"       Nilai Dpp", 16, "9,999,999,999.99", false, {}, {}};
            cols[5] = {cash ? "   Free Cash" : "   Free Good", 13, "99,999,999.99", false, {}, {}};
            shell::Lookup pl;
            pl.alias = "PIUTANG";
            pl.fields = {"NOTA", "RELASI", "TIPE", "TANGGAL", "FORM"};
            pl.headings = {"Nota", "Relasi", "Tipe", "Tanggal", "form"};
            // The note lookup lists only ledger rows beginning with the chosen customer's code.
            pl.prefix = h.relasi;
            pl.ret = 1;
            // Only an accepted note replaces the whole line; a refused one leaves the row
            // unchanged.
            cols[1].valid = shell::CODE_CELL(pl, [&](int row, std::string& code) {
                Line l;
                if (!take_note(t, h, lines, row, code, l)) return false;
                lines.v[static_cast<std::size_t>(row)] = l;
                return true;
            });
            screen::Grid g(8, 1, 19, 78, cols, lines, kGridColour);
            g.frozen = 3;
            g.after_edit = [&](screen::Grid& gr, int row, int, int) { lines.next_line(gr, row, 1); };
            g.on_move = [&](screen::Grid& gr) { show_panel(h, lines, gr.row()); };
            bool saved = false;
            // SIMPAN sets h.cetak when the request was printed meanwhile, and it is passed to
            // save_key along with saved.
            g.on_save = shell::save_key([&] { return SIMPAN(t, h, lines, kind); }, &saved, &h.cetak);
            shell::entry_key_help(23, 2, "gr+/b", kColour);
            g.go(0, 1);
            g.run();
            // After a save the next round starts blank with today's date and the default rate;
            // otherwise the header stays in the form for another try.
            if (saved) {
                h = Head{};
                h.tanggal = data::today();
                h.rate = limit;
            }
        }
    });
}

// Prints the memo of a request chosen by number and, once printed, marks its header CETAK so the
// entry no longer saves it.
void FRCHS2() {
    data::close_all();
    // Relasi is open for the customer names CNM finds.
    storage::WorkArea *freech1 = nullptr, *freech2 = nullptr;
    if (!((freech1 = books::open_area(freech1_layout(), 1)) && (freech2 = books::open_area(freech2_layout(), 1)) &&
          books::open_table("relasi", {"relasi"}, 1, "Relasi"))) {
        data::close_all();
        return;
    }
    ledger::run_entry(kColour, "", [&] {
        for (;;) {
            shell::ISHADOW(9, 22, 13, 58, kColour, true);
            shell::CENTER(10, "PENGAJUAN FREE CASH/GOODS", kColour);
            shell::CETAK(11, 25, "NOMOR :", kColour);
            screen::Form f(kFieldColour);
            f.end_keys = {};
            f.text(11, 33, std::string(kRequestWidth, ' '), "@!").valid(shell::CODE_VALID(request_lookup()));
            if (f.read().escaped) break;
            const std::string nomor = pad(trim(f.field(0).str()), kRequestWidth);
            // Blank or unknown numbers, and requests without lines, simply bring the prompt back.
            if (trim(nomor).empty()) continue;
            storage::WorkArea& k = *freech1;
            k.set_order(1);
            if (!k.seek(nomor)) continue;
            // The record number is kept so the header can be found again in natural order after
            // printing.
            const std::uint32_t rec = k.recno();
            bool any = false;
            books::walk_key(*freech2, 1, nomor, "NOMOR", [&] { any = true; });
            if (!any) continue;
            const std::vector<std::string> memo = memo_lines(k, *freech2);
            shell::LineReport r;
            if (!r.ok() || !r.new_page()) continue;
            // The title at index 1 is printed in the "CHT" style, every other line in "C".
            for (std::size_t i = 0; i < memo.size(); ++i) r.line(memo[i], i == 1 ? "CHT" : "C");
            // The header is marked printed only when CETLAPOR reports success; a failed lock
            // leaves it unmarked.
            if (!r.CETLAPOR(119, "FREECASH", 10, 0, 1, true, false, true)) continue;
            storage::WorkArea& kk = *freech1;
            kk.set_order(0);
            kk.go_to(rec);
            if (!data::LOCK_REC(kk)) continue;
            kk.put("CETAK", true);
            kk.unlock_record();
            kk.set_order(1);
        }
    });
}

}  // namespace documents
