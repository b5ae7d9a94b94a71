#include "reports/sales/incentive_base.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "books/sales_tables.h"
#include "books/areas.h"
#include "books/ledger.h"
#include "books/tax_invoices.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/open.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/scan.h"
#include "reports/kernel/spill.h"
#include "os/files.h"
#include "os/paths.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"

namespace reports::sales {

namespace {

using storage::Decimal;

const Decimal kNil{0, 2};
const Decimal kThirtyFivePercent{35, 2};  // 0.35

// A sum of quotients kept exact: the numerators are added per divisor and divided once
// when read, so eighteen single pieces of a carton of twelve make 1.5 cartons, not
// eighteen rounded twelfths. Money is the sum over the divisor 1 and reads back as added.
class Quotients {
public:
    Quotients() = default;
    explicit Quotients(Decimal whole) { add(whole, Decimal(1, 0)); }
    // Adds num / den; a zero divisor adds nothing.
    void add(Decimal num, Decimal den) {
        std::int64_t d = den.units();
        if (d == 0) return;
        for (int i = 0; i < den.scale(); ++i) num = num.times(10);
        if (d < 0) {
            d = -d;
            num = -num;
        }
        auto [it, fresh] = terms_.emplace(d, num);
        if (!fresh) it->second += num;
    }
    Quotients& operator+=(const Quotients& o) {
        for (const auto& [d, n] : o.terms_) add(n, Decimal(d, 0));
        return *this;
    }
    // The same sum without its sign.
    Quotients magnitude() const {
        if (!(value() < kNil)) return *this;
        Quotients m;
        for (const auto& [d, n] : terms_) m.terms_.emplace(d, -n);
        return m;
    }
    // The sum: exact for money, else to the quotient scale (over the least common divisor).
    Decimal value() const {
        using storage::kQuotientScale;
        if (terms_.empty()) return kNil;
        if (terms_.size() == 1 && terms_.begin()->first == 1) return terms_.begin()->second;
        std::int64_t lcm = 1;
        for (const auto& [d, n] : terms_) {
            const std::int64_t step = d / std::gcd(lcm, d);
            if (__builtin_mul_overflow(lcm, step, &lcm)) return rounded_sum();
        }
        Decimal total = kNil;
        for (const auto& [d, n] : terms_) total += n.times(lcm / d);
        return Decimal::quotient(total, Decimal(lcm, 0), kQuotientScale);
    }

private:
    // Divisors without a common multiple in 64 bits: each quotient rounded, then added.
    Decimal rounded_sum() const {
        Decimal s = kNil;
        for (const auto& [d, n] : terms_) s += Decimal::quotient(n, Decimal(d, 0), storage::kQuotientScale);
        return s;
    }
    std::map<std::int64_t, Decimal> terms_;  // divisor -> sum of numerators
};

// Row positions.
enum Pos {
    A = 3, B, C1, C2, C3, PPN, D1, D2, D3, DISC, E1, E2, E3, FEE, F, G, H, I, J, T, U, V, W, UVW, X1, X2, X3,
    CASH7, CASH7_BL, X, RET = 33, DAY_CREDIT = 37, DAY_CASH = 68
};

const char* const kReturns[5] = {"RA", "RC", "RK", "RP", "RT"};

// The notes under the figures, on the pages and in the workbook.
constexpr const char* kNotes[] = {
    "Keterangan :",
    "1. Realisasi Penjualan adalah : Jual Kredit (f) + Jual Tunai Bl Ini (g)",
    "2. Dasar Insentif Tunai adalah : Jual Tunai Bl Ini (g) + Jual Tunai Bl Lalu (i)",
    "3. Jual Kredit (f) = a - b - c1 - d1 - d2 - x2",
    "4. Jual Tunai Bl Ini (g) = x2 - c2 - e2",
    "5. Jual Tunai Bl Lalu (i) = x3 - c3 - d3 - e3",
    "6. Realisasi Target Piutang adalah : Perincian Uang Cair (x1) + Biaya (v) + Black Bonus (w)",
    "7. Uang Cair (u) = x1 - e1"};

// The filters of the form as every step applies them.
struct Filters {
    Prefix relasi, kelompok, nota, tipe;
    std::string except_rel, except_tipe;
    explicit Filters(const InsentifParams& p)
        : relasi(p.relasi), kelompok(p.kelompok), nota(p.nota), tipe(p.tipe), except_rel(p.except_rel),
          except_tipe(p.except_tipe) {}
    // The two-character type occurs in the except-types text (two blanks catch a blank type).
    bool type_excluded(std::string_view t) const {
        std::string two(t.substr(0, 2));
        two.resize(2, ' ');
        return except_tipe.find(two) != std::string::npos;
    }
    // The first `n` letters of the customer code occur in the except-customers text.
    bool customer_excluded(std::string_view code, std::size_t n) const {
        std::string head(code.substr(0, n));
        head.resize(n, ' ');
        return except_rel.find(head) != std::string::npos;
    }
};

class Rows {
public:
    explicit Rows(storage::WorkArea& s) {
        const int f_sales = s.field("SALES"), f_nama = s.field("NAMA");
        for (s.go_top(); !s.eof(); s.skip()) {
            InsentifRow r;
            r.sales = std::string(rtrim(s.raw(f_sales)));
            r.nama = fit(s.raw(f_nama), 15);
            for (auto& v : r.p) v = kNil;
            rows_.push_back(std::move(r));
        }
        for (std::size_t i = 0; i < rows_.size(); ++i) index_.emplace(rows_[i].sales, i);
    }
    InsentifRow* find(std::string_view sales) {
        auto it = index_.find(std::string(rtrim(sales)));
        return it == index_.end() ? nullptr : &rows_[it->second];
    }
    // Adds a document's value to a position of the row; the sums are divided when taken.
    void add(const InsentifRow& r, int pos, const Quotients& v) {
        sums_[static_cast<std::size_t>(&r - rows_.data()) * 100 + static_cast<std::size_t>(pos)] += v;
    }
    // A sale into a, a return's value without its sign into b.
    void add_sale(const InsentifRow& r, std::string_view form, const Quotients& v) {
        if (form == books::kJualPlus) add(r, A, v);
        else add(r, B, v.magnitude());
    }
    std::vector<InsentifRow> take() {
        for (const auto& [at, v] : sums_) rows_[at / 100].p[at % 100] += v.value();
        sums_.clear();
        return std::move(rows_);
    }

private:
    std::vector<InsentifRow> rows_;
    std::unordered_map<std::size_t, Quotients> sums_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The customer's class passes the class filter.
bool class_passes(const InsentifTables& t, const Filters& f, std::string_view relasi) {
    if (f.kelompok.all()) return true;
    storage::WorkArea& rel = *t.customers;
    if (!rel.seek(pad(rtrim(relasi), books::kRelasiWidth))) return false;
    return f.kelompok.match(rel.raw("KELOMPOK"));
}

Decimal abs_dec(Decimal d) { return d < kNil ? -d : d; }

// The cartons of a line as a quotient: quantity over units per carton (value over 600000
// without them), or the quantity converted by the KONVERT entry of the longest head of
// the code as stored (trailing blanks included) down to 8 characters.
Quotients cartons(storage::WorkArea* k, std::string_view code, Decimal qty, Decimal dos, Decimal value) {
    Quotients boxes;
    for (std::size_t n = code.size(); k && n >= 8; --n) {
        const std::string key = pad(code.substr(0, n), 10);
        if (k->seek(key) && k->raw("KODE") == std::string_view(key)) {
            // A conversion without a divisor gives no cartons.
            boxes.add(qty * k->num("DIKALI"), k->num("DIBAGI"));
            return boxes;
        }
    }
    if (!dos.is_zero()) boxes.add(qty, dos);
    else boxes.add(value, Decimal(600000, 0));
    return boxes;
}

// The value of a document in the unit of the variant: money, or cartons per line.
Quotients doc_value(const InsentifTables& t, const InsentifParams& p, const std::vector<books::SalesLine>& lines,
                    const std::vector<std::string>& codes, Decimal h1, Decimal h2) {
    if (!p.cartons) return Quotients(books::document_value(lines, h1, h2));
    Quotients boxes;
    storage::WorkArea& m = *t.products;
    const int f_dos = m.field_index("DOS");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Decimal qty = lines[i].keluar - lines[i].masuk;
        Decimal dos = kNil;
        if (f_dos >= 0 && m.seek(pad(rtrim(codes[i]), 10))) dos = m.num(f_dos);
        boxes += cartons(t.conversions, codes[i], qty, dos, books::line_value(lines[i], h1, h2));
    }
    return boxes;
}

// The lines of the document the header stands on (line area in kind + number order, or
// in number order for the copies of other offices).
void read_lines(storage::WorkArea& k, std::string_view form, const std::string& inv, bool by_kind,
                std::vector<books::SalesLine>& lines, std::vector<std::string>& codes) {
    lines.clear();
    codes.clear();
    auto take = [&] {
        books::SalesLine l;
        l.keluar = k.num("KELUAR");
        l.masuk = k.num("MASUK");
        l.harga = k.num("HARGA");
        l.d1 = k.num("DISCOUNT");
        l.d2 = k.num("DISCOUNT2");
        lines.push_back(l);
        codes.emplace_back(k.raw("KODE"));
    };
    if (by_kind) {
        books::walk_lines(k, form, inv, take);
        return;
    }
    if (!k.seek(inv)) return;
    for (; !k.eof() && k.raw("INVOICE") == std::string_view(inv); k.skip()) take();
}

std::optional<std::string> setup_exact(storage::WorkArea& settings, const std::string& key);

// The sales and returns ("JUAL+", "JUAL-", not cancelled) of the period in a header area
// by date that pass the filters and whose salesman has a row: `take` gets the row, the
// kind, the type and the value. The copies of other offices (`cross`) exclude customers
// by their first two letters, leave out the salesmen kept by "SLSNAS" and read their
// lines by number; the office's own documents read them by kind + number.
void walk_docs(const InsentifTables& t, const InsentifParams& p, const Filters& f, Rows& rows, storage::WorkArea& h,
               storage::WorkArea& k, bool cross,
               const std::function<void(InsentifRow&, std::string_view form, std::string_view tipe, const Quotients&)>& take) {
    const std::string last = dtos(p.period.to);
    h.seek(dtos(p.period.from), true);
    for (; !h.eof() && keep_going(); h.skip()) {
        if (h.raw("TANGGAL") > std::string_view(last)) break;
        if (h.logical("BATAL")) continue;
        std::string_view tipe = h.raw("TIPE"), relasi = h.raw("RELASI"), form = rtrim(h.raw("FORM"));
        if (f.type_excluded(tipe) || !f.nota.match(h.raw("INVOICE")) || f.customer_excluded(relasi, cross ? 2 : 1))
            continue;
        if (form != books::kJualPlus && form != books::kJualMinus) continue;
        if (!f.tipe.match(tipe) || !f.relasi.match(relasi)) continue;
        std::string rel(relasi);
        if (!class_passes(t, f, rel)) continue;
        if (cross && setup_exact(*t.settings, "SLSNAS" + std::string(rtrim(h.raw("SALES"))))) continue;
        InsentifRow* r = rows.find(h.raw("SALES"));
        if (!r) continue;
        std::vector<books::SalesLine> lines;
        std::vector<std::string> codes;
        read_lines(k, cross ? std::string_view{} : h.raw("FORM"), std::string(h.raw("INVOICE")), !cross, lines, codes);
        take(*r, form, tipe, doc_value(t, p, lines, codes, h.num("DISCOUNT"), h.num("DISCOUNT2")));
    }
}

void sales_docs(const InsentifTables& t, const InsentifParams& p, const Filters& f, Rows& rows) {
    walk_docs(t, p, f, rows, *t.sales.invoice, *t.sales.kartu, false,
              [&](InsentifRow& r, std::string_view form, std::string_view tipe, const Quotients& v) {
                  rows.add_sale(r, form, v);
                  if (form == books::kJualPlus && p.cartons && GRATISAN(*t.settings, tipe)) {
                      rows.add(r, D1, v);
                      rows.add(r, DISC, v);
                  }
              });
}

// Other offices' documents of the period (CR_DOC1 by date, lines from CR_DOC2 by number);
// the salesmen kept by "SLSNAS" are left out.
void cross_docs(const InsentifTables& t, const InsentifParams& p, const Filters& f, Rows& rows) {
    if (!t.cross_heads || !t.cross_lines) return;
    walk_docs(t, p, f, rows, *t.cross_heads, *t.cross_lines, true,
              [&](InsentifRow& r, std::string_view form, std::string_view, const Quotients& v) {
                  rows.add_sale(r, form, v);
              });
}

// PPN of the tax-invoice lines of the period, by the salesman of the invoice's ledger row.
void tax(const InsentifTables& t, const InsentifParams& p, const Filters& f, Rows& rows) {
    storage::WorkArea &t0 = *t.tax_heads, &t1 = *t.tax_lines, &t5 = *t.tax_left, &piut = *t.ledger;
    const int keep = piut.order();
    piut.set_order(books::PIUTANG3);
    const std::string last = dtos(p.period.to);
    t0.seek(dtos(p.period.from), true);
    for (; !t0.eof() && keep_going(); t0.skip()) {
        if (t0.raw("TANGGAL") > std::string_view(last)) break;
        const std::string key = std::string(t0.raw("KDCB")) + std::string(t0.raw("NOMOR"));
        if (!t1.seek(key)) continue;
        for (; !t1.eof() && std::string(t1.raw("KDCB")) + std::string(t1.raw("NOMOR")) == key; t1.skip()) {
            std::string inv(t1.raw("INVOICE")), relasi(t1.raw("RELASI"));
            if (t5.seek(inv) && t5.raw("INVOICE") == std::string_view(inv)) continue;
            if (!f.relasi.match(relasi) || !f.nota.match(inv) || f.customer_excluded(relasi, 2)) continue;
            if (!piut.seek(pad(rtrim(inv), 20))) continue;
            if (!f.tipe.match(piut.raw("TIPE"))) continue;
            InsentifRow* r = rows.find(piut.raw("SALES"));
            if (!r) continue;
            Decimal ppn = t1.num("NILAIPPN");
            if (piut.date("TANGGAL") < p.period.from) r->p[C3] += ppn;
            else r->p[C2] += ppn;
            r->p[PPN] += ppn;
        }
    }
    piut.set_order(keep);
}

// The members of the groups whose code begins with the entry, in OTL_MBR order; a
// customer in two of those groups counts once.
std::vector<std::string> group_members(const InsentifTables& t, const InsentifParams& p) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    storage::WorkArea& m = *t.members;
    const Prefix groups(p.group_code);
    m.seek(groups.text(), true);
    for (; !m.eof() && groups.match(m.raw("KODE")); m.skip()) {
        const std::string member(rtrim(m.raw("MEMBER")));
        if (!member.empty() && seen.insert(member).second) out.push_back(member);
    }
    return out;
}

// The PPN of a document of a group member: the first tax line of its number, into c3
// or c2 when the invoice was paid by its due date (by the invoice date), else into c1.
void group_tax(const InsentifTables& t, const InsentifParams& p, std::string_view member, std::string_view invoice,
               InsentifRow& r) {
    storage::WorkArea* t1 = t.tax_lines;
    if (!t1) return;
    const std::string inv(rtrim(invoice));
    if (inv.empty() || !t1->seek(inv) || rtrim(t1->raw("INVOICE")) != inv) return;
    const Decimal ppn = t1->num("NILAIPPN");
    storage::Date date;
    if (PENJUALANTUNAI(*t.ledger, member, inv, date)) r.p[date < p.period.from ? C3 : C2] += ppn;
    else r.p[C1] += ppn;
    r.p[PPN] += ppn;
}

// The documents of the members in one header/line set (headers by customer + date,
// lines by kind + number, or by number alone for other offices' copies).
void group_docs(const InsentifTables& t, const InsentifParams& p, const Filters& f, Rows& rows,
                const std::vector<std::string>& members, storage::WorkArea& h, storage::WorkArea& k, bool by_kind,
                bool with_tax) {
    const int frel = h.field("RELASI");
    for (const std::string& m : members) {
        const std::string code = pad(m, books::kRelasiWidth);
        if (!h.seek(code)) continue;
        for (; !h.eof() && h.raw(frel) == code && keep_going(); h.skip()) {
            const std::string_view form = rtrim(h.raw("FORM")), tipe = h.raw("TIPE");
            if (form != books::kJualPlus && form != books::kJualMinus) continue;
            if (!f.tipe.match(tipe) || h.logical("BATAL") || f.type_excluded(tipe) || f.customer_excluded(code, 2))
                continue;
            const storage::Date d = h.date("TANGGAL");
            if (d.empty() || d < p.period.from || p.period.to < d) continue;
            InsentifRow* r = rows.find(h.raw("SALES"));
            if (!r) continue;
            std::vector<books::SalesLine> lines;
            std::vector<std::string> codes;
            const std::string inv(h.raw("INVOICE"));
            read_lines(k, h.raw("FORM"), inv, by_kind, lines, codes);
            const Quotients v = doc_value(t, p, lines, codes, h.num("DISCOUNT"), h.num("DISCOUNT2"));
            rows.add_sale(*r, form, v);
            if (with_tax) group_tax(t, p, m, inv, *r);
        }
    }
}

constexpr std::string_view kGroupHead = "InsInvoice", kGroupCard = "InsKartu";

// Sales of the members over every branch set, and of other offices when asked. False
// when a branch set cannot be opened.
bool group_sales(const InsentifTables& t, const InsentifParams& p, const Filters& f, Rows& rows,
                 const std::vector<std::string>& members) {
    auto& ws = data::ws();
    for (const std::string& letter : p.letters) {
        storage::WorkArea *h = nullptr, *k = nullptr;
        const bool opened = (h = books::open_area(books::header_layout(letter), books::INVOICE2, kGroupHead)) &&
                            (k = books::open_area(books::line_layout(letter), books::KSTOCK2, kGroupCard));
        if (opened) group_docs(t, p, f, rows, members, *h, *k, true, !p.cartons);
        ws.close(kGroupHead);
        ws.close(kGroupCard);
        if (!opened) return false;
    }
    if (p.xdoc && t.cross_heads && t.cross_lines)
        group_docs(t, p, f, rows, members, *t.cross_heads, *t.cross_lines, false, false);
    return true;
}

bool money_code(std::string_view code, bool cartons) {
    if (cartons) return code == "BL" || code == "CS" || code == "BT" || code == "CL" || code == "BS";
    return code == "BS" || code == "BL" || code == "BT" || (!code.empty() && code[0] == 'C');
}

// The SETUP row of exactly this key: its KET, or nullopt.
std::optional<std::string> setup_exact(storage::WorkArea& settings, const std::string& key) {
    if (!settings.seek(key) || rtrim(settings.raw("SETUP")) != key) return std::nullopt;
    return settings.str("KET");
}

// Payment-code classes (column 1 of KET under chr(253) + code), looked up once per code.
class CodeClass {
public:
    explicit CodeClass(storage::WorkArea& settings) : settings_(settings) {}

    // The class digit, or 0 for a code without a row.
    char operator()(std::string_view code) {
        auto it = cache_.find(std::string(code));
        if (it != cache_.end()) return it->second;
        std::string key = "\xFD" + std::string(code);
        char c = 0;
        if (auto v = setup_exact(settings_, key)) c = v->empty() ? ' ' : (*v)[0];
        cache_.emplace(std::string(code), c);
        return c;
    }

private:
    storage::WorkArea& settings_;
    std::unordered_map<std::string, char> cache_;
};

// What the ledger figures read of a row.
struct LedgerLine {
    bool counts = false;  // of the kinds counted and of the numbers asked for
    bool plus = false;    // a delivery row ("PIUT+")
    std::uint8_t code_len = 0;
    char code[2] = {};  // the first two characters of KTR
    storage::Date tanggal;
    Decimal debet = kNil, kredit = kNil;
};

// A row copied for the sort into PIUTANG1 order (RELASI+NOTA+DTOS(TANGGAL), then the
// record number), with its head fields.
struct SortedLine {
    char relasi[books::kRelasiWidth];
    char nota[books::kNotaWidth];
    char date[8];
    char rec[4];
    char sales[4], tipe[2];
    std::int32_t tempo;
    LedgerLine line;
};
constexpr std::size_t kSortedKey = offsetof(SortedLine, sales);
static_assert(offsetof(SortedLine, rec) + 4 == kInvoicePlace);
constexpr std::size_t kSortedBudget = std::size_t(32) << 20;

struct InvoiceSums {
    Decimal opening = kNil, disc = kNil, costs = kNil, dobb = kNil, fee = kNil, money = kNil;
    std::array<Decimal, 5> ret{kNil, kNil, kNil, kNil, kNil};
    storage::Date date;
};

// What the ledger figures read of a row.
LedgerLine line_of(const LedgerRow& r, const KindFilter& kinds, const Filters& f) {
    LedgerLine x;
    x.counts = kinds.counts(r.form()) && f.nota.match(r.nota());
    x.plus = r.form() == books::kPiutPlus;
    x.tanggal = r.tanggal();
    const std::string_view ktr = r.ktr().substr(0, 2);
    x.code_len = static_cast<std::uint8_t>(ktr.size());
    std::memcpy(x.code, ktr.data(), ktr.size());
    x.debet = r.debet();
    x.kredit = r.kredit();
    return x;
}

// The ledger's figures of the salesmen's rows, invoice by invoice: each row of an invoice
// (in PIUTANG1 order) is added to the invoice's sums, which go to its salesman's row when
// the invoice ends. The group variants: no class filter, no payment days, except-customers
// on two letters, this month's invoices within the period, ledger discounts and fees in
// cartons as well.
class LedgerFigures {
public:
    LedgerFigures(const InsentifTables& t, const InsentifParams& p, const Filters& f, Rows& rows)
        : t_(t), p_(p), f_(f), rows_(rows), rel_letters_(p.group ? 2 : 1), ledger_de_(!p.cartons || p.group),
          money_cartons_(p.cartons && !p.group), code_class_(*t.settings) {}

    void row(const LedgerLine& r, const InvoiceHead& h) {
        if (fresh_) begin(h);
        if (!r.counts || !class_ok_) return;
        const storage::Date d = r.tanggal;
        if (r.plus) s_.date = d;
        s_.opening += r.debet;
        if (d < p_.period.from) {
            s_.opening -= r.kredit;
            return;
        }
        if (d > p_.period.to) return;
        const std::string_view code(r.code, r.code_len);
        const Decimal kr = r.kredit;
        if (!code.empty() && code[0] == 'D') {
            if (code == "DP") return;
            if (code == "DO") {
                s_.dobb = kr;
                return;
            }
            char c = code_class_(code);
            if (c == '4') s_.disc += kr;
            else if (c != 0) s_.costs += kr;
        } else if (money_code(code, money_cartons_)) {
            s_.money += kr;
            if (!p_.group) payment_day(kr, d, h);
        } else if (!code.empty() && code[0] == 'F') {
            s_.fee += kr;
        } else {
            for (int i = 0; i < 5; ++i)
                if (code == kReturns[i]) s_.ret[static_cast<std::size_t>(i)] += kr;
        }
    }

    void done(const InvoiceHead& h) {
        fresh_ = true;
        InsentifRow* sr = rows_.find(h.sales);
        if (!sr || !f_.tipe.match(h.tipe) || f_.type_excluded(h.tipe) || f_.customer_excluded(h.relasi, rel_letters_))
            return;
        if (p_.group && s_.date > p_.period.to) return;
        auto& q = sr->p;
        const Decimal fee_abs = abs_dec(s_.fee);
        if (s_.date < p_.period.from) {
            if (h.tempo.empty() || h.tempo <= p_.period.to) {
                const bool part = h.tipe.substr(0, 2) == "KS" || (!h.tipe.empty() && h.tipe[0] == 'R') || h.tempo.empty();
                q[T] += part ? s_.opening * kThirtyFivePercent : s_.opening;
                add_ledger_de(q, D1, E1, fee_abs);
                q[U] += s_.money + s_.fee;
                q[X1] += s_.money;
            } else {
                add_ledger_de(q, D3, E3, fee_abs);
                q[X3] += s_.money;
            }
        } else {
            add_ledger_de(q, D2, E2, fee_abs);
            q[X2] += s_.money;
        }
        add_ledger_de(q, DISC, FEE, fee_abs);
        q[V] += s_.costs;
        q[W] += s_.dobb;
        for (std::size_t i = 0; i < 5; ++i) q[RET + i] += s_.ret[i];
    }

private:
    // The invoice's first row: its sums start over.
    void begin(const InvoiceHead& h) {
        s_ = InvoiceSums{};
        s_.date = h.tanggal;
        class_ok_ = p_.group || class_passes(t_, f_, h.relasi);
        fresh_ = false;
    }

    // A payment within the period, allocated to its day.
    void payment_day(const Decimal& kr, storage::Date d, const InvoiceHead& h) {
        InsentifRow* sr = rows_.find(h.sales);
        if (kr == kNil || !sr || !f_.tipe.match(h.tipe) || f_.type_excluded(h.tipe) || f_.customer_excluded(h.relasi, 1))
            return;
        const int day = d.day();
        const bool within7 = !s_.date.empty() && d.days() - s_.date.days() <= 7;
        if (s_.date < p_.period.from) {
            if (h.tempo.empty() || h.tempo <= p_.period.to) {
                sr->p[static_cast<std::size_t>(DAY_CREDIT + day)] += kr;
            } else {
                sr->p[static_cast<std::size_t>(DAY_CASH + day)] += kr;
                if (within7) sr->p[CASH7_BL] += kr;
            }
        } else {
            sr->p[static_cast<std::size_t>(DAY_CASH + day)] += kr;
            if (within7) sr->p[CASH7] += kr;
        }
    }

    // The invoice's discounts and fees, where the ledger gives them.
    void add_ledger_de(decltype(InsentifRow::p)& q, Pos disc, Pos fee, const Decimal& fee_abs) const {
        if (!ledger_de_) return;
        q[disc] += s_.disc;
        q[fee] += fee_abs;
    }

    const InsentifTables& t_;
    const InsentifParams& p_;
    const Filters& f_;
    Rows& rows_;
    const std::size_t rel_letters_;
    const bool ledger_de_, money_cartons_;
    CodeClass code_class_;
    InvoiceSums s_;
    bool fresh_ = true;
    bool class_ok_ = true;
};

// The invoices' rows in PIUTANG1 order (a payment's allocation hangs on the delivery rows
// before it): copies of what the figures read are gathered in one pass in record order
// and sorted within a fixed budget, as walking the index reads every record on its own.
void sorted_figures(LedgerRow& l, const Filters& f, const KindFilter& kinds, LedgerFigures& figures) {
    std::unique_ptr<SortedSpill> spill;
    const bool whole = gather_whole({&l.area()}, [&] {
        spill = std::make_unique<SortedSpill>(sizeof(SortedLine), kSortedKey, gathering_budget(kSortedBudget));
        scan_rows(l, [&](LedgerRow& r) {
            if (!f.relasi.match(r.relasi())) return;
            SortedLine x{};
            put_invoice_place(x.relasi, r, r.area().recno());
            put_key(x.sales, r.sales(), sizeof x.sales);
            put_key(x.tipe, r.tipe(), sizeof x.tipe);
            x.tempo = r.tempo().days();
            x.line = line_of(r, kinds, f);
            std::memcpy(spill->add(), &x, sizeof x);
        });
        spill->finish();
    });
    if (!whole || !all_written({spill.get()})) return;
    InvoiceHead h;
    SortedLine x, head{};
    bool open = false;
    while (const char* at = spill->next()) {
        std::memcpy(&x, at, sizeof x);
        if (!open || std::memcmp(x.relasi, head.relasi, sizeof x.relasi + sizeof x.nota) != 0) {
            if (open) figures.done(h);
            head = x;
            open = true;
            h.relasi.assign(x.relasi, sizeof x.relasi);
            h.nota.assign(x.nota, sizeof x.nota);
            h.sales.assign(x.sales, sizeof x.sales);
            h.tipe.assign(x.tipe, sizeof x.tipe);
            h.tanggal = x.line.tanggal;
            h.tempo = storage::Date::from_days(x.tempo);
        }
        figures.row(x.line, h);
    }
    if (open) figures.done(h);
}

// Member by member: the invoices of exactly that customer, through the index.
void member_figures(LedgerRow& l, const std::vector<std::string>& members, const Filters& f, const KindFilter& kinds,
                    LedgerFigures& figures) {
    for (const std::string& m : members) {
        if (!l.area().seek(m)) continue;
        const std::string code = pad(m, books::kRelasiWidth);
        InvoiceHead h;
        while (!l.eof() && l.relasi() == code && keep_going()) {
            h.take(l);
            do {
                figures.row(line_of(l, kinds, f), h);
                l.skip();
            } while (!l.eof() && h.same(l));
            figures.done(h);
        }
    }
}

void ledger_figures(const InsentifTables& t, const InsentifParams& p, const Filters& f, Rows& rows,
                    const std::vector<std::string>& members) {
    LedgerRow l(*t.ledger);
    const KindFilter kinds;
    LedgerFigures figures(t, p, f, rows);
    if (p.group) member_figures(l, members, f, kinds, figures);
    else sorted_figures(l, f, kinds, figures);
}

// Whether a row shows in a table: the absolute integer parts of its positions sum to
// more than zero.
bool shows(const InsentifRow& r, int from, int to) {
    for (int i = from; i <= to; ++i)
        if (r.p[static_cast<std::size_t>(i)].wide_int_part() != 0) return true;
    return false;
}

const Pic& amount15() {
    static const Pic p(" 99,999,999,999");
    return p;
}
const Pic& percent8() {
    static const Pic p(" 9999.99");
    return p;
}

}  // namespace

Decimal KONVERSIBOX(storage::WorkArea* conversions, std::string_view code, Decimal qty, Decimal dos, Decimal value) {
    return cartons(conversions, code, qty, dos, value).value();
}

bool PENJUALANTUNAI(storage::WorkArea& a, std::string_view relasi, std::string_view nota, storage::Date& date) {
    const books::KeepPlace kept(a);
    a.set_order(books::PIUTANG1);
    const std::string key = pad(rtrim(relasi), books::kRelasiWidth) + pad(rtrim(nota), books::kNotaWidth);
    bool cash = false;
    if (a.seek(key)) {
        const storage::Date tempo = a.date("TEMPO");
        date = a.date("TANGGAL");
        const int fr = a.field("RELASI"), fn = a.field("NOTA"), ff = a.field("FORM");
        for (; !a.eof() && std::string(a.raw(fr)) + std::string(a.raw(fn)) == key; a.skip()) {
            const std::string_view form = rtrim(a.raw(ff));
            if (form == books::kPiutPlus || form == books::kPiutP) date = a.date("TANGGAL");
            else if (form == books::kPiutMinus && !tempo.empty() && !(tempo < a.date("TANGGAL"))) cash = true;
        }
    }
    return cash;
}

bool GRATISAN(storage::WorkArea& settings, std::string_view tipe) {
    return setup_exact(settings, "GRATISAN" + std::string(rtrim(tipe))).has_value();
}

std::vector<InsentifRow> insentif_build(const InsentifTables& t, const InsentifParams& p) {
    Filters f(p);
    Rows rows(*t.salesmen);
    if (p.group) {
        const std::vector<std::string> members = group_members(t, p);
        if (!group_sales(t, p, f, rows, members)) return {};
        ledger_figures(t, p, f, rows, members);
        return rows.take();
    }
    if (p.data_jual) {
        sales_docs(t, p, f, rows);
        cross_docs(t, p, f, rows);
        if (!p.cartons) tax(t, p, f, rows);
    }
    ledger_figures(t, p, f, rows, {});
    return rows.take();
}

void insentif_derive(std::vector<InsentifRow>& rows) {
    for (InsentifRow& r : rows) {
        auto& q = r.p;
        q[G] = q[X2] - q[C2] - q[E2];
        q[F] = q[A] - q[B] - q[C1] - q[D1] - q[D2] - q[X2];
        q[H] = q[F] + q[G];
        q[I] = q[X3] - q[C3] - q[D3] - q[E3];
        q[J] = q[G] + q[I];
        q[UVW] = q[U] + q[V] + q[W];
        q[X] = q[X1] + q[X2] + q[X3];
    }
}

namespace {

class TextPages {
public:
    TextPages(const std::vector<InsentifRow>& rows, Sink& out) : rows_(rows), out_(out) {}
    void line(std::string_view s) { out_.line(s, detek_); }
    void attribute(std::string_view d) { detek_ = d; }
    void rule(std::size_t n) { line(std::string(n, '=')); }
    // Rows of positions from..to (with the percentage of `pct_of` over `pct_base` when
    // set), the rule and the total row.
    void table(int from, int to, std::size_t width, int pct_of = 0, int pct_base = 0) {
        std::vector<int> pos;
        for (int i = from; i <= to; ++i) pos.push_back(i);
        table(pos, width, pct_of, pct_base);
    }
    void table(const std::vector<int>& pos, std::size_t width, int pct_of = 0, int pct_base = 0) {
        std::array<Decimal, 100> tot{};
        for (auto& v : tot) v = kNil;
        for (const InsentifRow& r : rows_) {
            bool any = false;
            for (int i : pos) {
                tot[static_cast<std::size_t>(i)] += r.p[static_cast<std::size_t>(i)];
                any = any || shows(r, i, i);
            }
            if (!any) continue;
            ln_.clear().col(r.sales, 4).blanks(1).col(r.nama, 15);
            amounts(r.p, pos, pct_of, pct_base);
            line(ln_.view());
        }
        rule(width);
        ln_.clear().blanks(5).str("  -= JUMLAH =- ");
        amounts(tot, pos, pct_of, pct_base);
        line(ln_.view());
    }

private:
    void amounts(const std::array<Decimal, 100>& q, const std::vector<int>& pos, int pct_of, int pct_base) {
        for (int i : pos) ln_.num(q[static_cast<std::size_t>(i)], amount15());
        if (pct_of)
            ln_.num(storage::percent_of(q[static_cast<std::size_t>(pct_of)], q[static_cast<std::size_t>(pct_base)], 2),
                    percent8());
    }
    const std::vector<InsentifRow>& rows_;
    Sink& out_;
    std::string detek_ = "C";
    Line ln_;
};

std::string period_text(const InsentifParams& p) {
    Line l;
    l.str("RDPI, Periode : ").date(p.period.from).str(" s/d ").date(p.period.to);
    return l.text();
}

}  // namespace

void insentif_text(const InsentifParams& p, const std::vector<InsentifRow>& rows, Sink& out) {
    TextPages t(rows, out);
    Line l;
    if (p.group) {
        l.str("RDPI GROUP : ").str(trim(p.group_code)).str(", Periode : ").date(p.period.from).str(" s/d ").date(p.period.to);
        l.str(", Kecuali Relasi : ").str(trim(p.except_rel));
    } else {
        l.str("RDPI, Periode : ").date(p.period.from).str(" s/d ").date(p.period.to).str(" Kel. : ").str(trim(p.kelompok));
        l.str(" Relasi : ").str(p.relasi).str(", Kecuali Relasi : ").str(trim(p.except_rel));
    }
    l.str(", Tipe : ").str(p.tipe).str(", Kecuali Tipe : ").str(trim(p.except_tipe));
    t.attribute("C");
    t.line(l.view());
    t.line("PENJUALAN");
    t.rule(170);
    t.line("KODE NAMA SALES           PENJUALAN|         RETUR|                             PPN                           |"
           "                         POTONGAN                          ");
    t.line("                               (a) |          (b) |  (c1)  KREDIT   (c2)TUNAI BI   (c3)TUNAI BL          "
           "TOTAL|   (d1) KREDIT    (d2) TUN BI    (d3) TUN BL          TOTAL");
    t.rule(170);
    t.table(A, DISC, 170);
    t.line("");
    t.rule(155);
    t.line("KODE NAMA SALES                              FEE SPO                            |        KREDIT|      TUNAI "
           "BI|         TOTAL|      TUNAI BL          TUNAI");
    t.line("                          (e1) KRDT    (e2) TUN BI    (e3) TUN BL          TOTAL|           (f)|          "
           " (g)|           (h)|           (i)      (j) BI+BL");
    t.rule(155);
    t.table(E1, J, 155);
    t.line("");
    out.page_break();

    t.attribute("S");
    t.line(period_text(p));
    t.line("PIUTANG");
    t.rule(103);
    t.line("KODE NAMA SALES              TARGET|     UANG CAIR|         BIAYA|        POT BB|         TOTAL|    %  ");
    t.line("                               (t) |          (u) |           (v)|           (w)|           (j)|       ");
    t.rule(103);
    t.table(T, UVW, 103, UVW, T);
    t.line("");
    t.line(period_text(p));
    t.line("PERINCIAN UANG CAIR");
    if (p.group) {
        t.rule(80);
        t.line("KODE NAMA SALES              KREDIT|      TUNAI BI|      TUNAI BL|         TOTAL");
        t.line("                              (x1) |         (x2) |          (x3)|           (x)");
        t.rule(80);
        t.table({X1, X2, X3, X}, 80);
    } else {
        t.rule(110);
        t.line("KODE NAMA SALES              KREDIT|      TUNAI BI|      TUNAI BL|     TUNAI 7HR|     TUNAI 7HR|         "
               "TOTAL");
        t.line("                              (x1) |         (x2) |          (x3)|              |      BEDA BLN|          "
               " (x)");
        t.rule(110);
        t.table(X1, X, 110);
    }
    out.page_break();

    t.line(period_text(p));
    t.line("PERINCIAN RETUR");
    t.rule(95);
    t.line("KODE NAMA SALES     |                   RETUR TIDAK DIDENDA                     |  RETUR DENDA  ");
    t.line("                    |            RA             RC             RK             RP|      RT (FSK) ");
    t.rule(95);
    t.table(RET, RET + 4, 95);
    t.line("");
    t.line("");
    for (const char* s : kNotes)
        t.line(s);
    out.page_break();
}

namespace {

// "A".."CV" of a 1-based column.
constexpr std::string_view kCountFormat = "#,##0_);[Red](#,##0)";
constexpr int kLastCol = 100;

}  // namespace

void insentif_sheet(const InsentifParams& p, const std::vector<InsentifRow>& rows, sheet::Workbook& wb) {
    wb.set_font("Arial", 10);
    Line l;
    l.str("RDPI,  Kelempok : ").str(trim(p.kelompok)).str(" Relasi : ").str(p.relasi);
    l.str(", Kecuali Relasi : ").str(trim(p.except_rel)).str(", Tipe : ").str(p.tipe);
    l.str(", Kecuali Tipe : ").str(trim(p.except_tipe));
    wb.text(1, 1, l.view());
    l.clear().str("PERIODE : ").date(p.period.from).str(" s/d ").date(p.period.to);
    wb.text(2, 1, l.view());
    // Headings over both rows, and groups over row 4.
    auto both = [&](int col, std::string_view text) {
        wb.text(4, col, text);
        wb.merge(4, col, 5, col);
    };
    auto group = [&](int c1, std::string_view text, std::vector<std::string> subs) {
        wb.text(4, c1, text);
        if (subs.size() > 1) wb.merge(4, c1, 4, c1 + static_cast<int>(subs.size()) - 1);
        for (std::size_t i = 0; i < subs.size(); ++i) wb.text(5, c1 + static_cast<int>(i), subs[i]);
    };
    both(1, "KODE");
    both(2, "NAMA SALES");
    group(3, "PENJUALAN", {"JUAL (a)", "RETUR (b)"});
    group(5, "PAJAK / PPN", {"KREDIT (c1)", "TUNAI BI(c2)", "TUNAI BL(c3)", "TOTAL"});
    group(9, "POTONGAN", {"KREDIT (d1)", "TUNAI BI(d2)", "TUNAI BL(d3)", "TOTAL"});
    group(13, "FEE SPO", {"KREDIT (e1)", "TUNAI BI(e2)", "TUNAI BL(e3)", "TOTAL"});
    const char* single[] = {"KREDIT (f)", "TUNAI BI (g)", "TOTAL (h)", "TUNAI BL (i)", "TUNAI BI+BL (j)"};
    for (int i = 0; i < 5; ++i) both(17 + i, single[i]);
    group(22, "PIUTANG", {"TARGET (t)", "UANG CAIR (u)", "BIAYA (v)", "POT BB (w)", "TOTAL (y)", "%"});
    group(28, "PERINCIAN UANG CAIR",
          {"KREDIT (x1)", "TUNAI BI (x2)", "TUNAI BL (x3)", "TUNAI 7HR", "TUNAI 7HR BL", "TOTAL (x)"});
    group(34, "PERINCIAN RETURN", {"RA", "RC", "RK", "RP", "DENDA (RT)"});
    std::vector<std::string> days;
    for (int d = 1; d <= 31; ++d) days.push_back("Tgl. " + std::to_string(d));
    group(39, "PERINCIAN UANG CAIR per TANGGAL KREDIT", days);
    group(70, "PERINCIAN UANG CAIR per TANGGAL TUNAI", days);

    std::array<Decimal, 100> tot{};
    for (auto& v : tot) v = kNil;
    // The group variants keep no 7-day and no per-day figures: those columns stay empty.
    auto put = [&](int row, const std::array<Decimal, 100>& q) {
        for (int pos = 3; pos <= 26; ++pos) wb.number(row, pos, q[static_cast<std::size_t>(pos)]);
        wb.number(row, 27, storage::percent_of(q[UVW], q[T]));
        for (int pos = 27; pos <= 99; ++pos) {
            if (p.group && (pos == CASH7 || pos == CASH7_BL || pos > RET + 4)) continue;
            wb.number(row, pos + 1, q[static_cast<std::size_t>(pos)]);
        }
    };
    int row = 6;
    for (const InsentifRow& r : rows) {
        for (int i = 3; i <= 99; ++i) tot[static_cast<std::size_t>(i)] += r.p[static_cast<std::size_t>(i)];
        if (!shows(r, 3, 99)) continue;
        wb.text(row, 1, r.sales);
        wb.text(row, 2, rtrim(r.nama));
        put(row, r.p);
        ++row;
    }
    const int last_data = row - 1;
    wb.fill(4, 3, std::max(last_data, 5), 21, 34);
    wb.fill(4, 22, std::max(last_data, 5), 27, 35);
    wb.fill(4, 28, std::max(last_data, 5), 33, 36);
    wb.fill(4, 34, std::max(last_data, 5), 38, 37);
    wb.text(row, 2, "JUMLAH");
    put(row, tot);
    wb.fill(row, 1, row, kLastCol, 45);
    wb.bold(row, 1, row, kLastCol);
    const int total_row = row;
    for (const char* s : kNotes) {
        ++row;
        wb.text(row, 1, s);
        wb.merge(row, 1, row, kLastCol);
        wb.fill(row, 1, row, kLastCol, 19);
    }
    wb.column_format(3, kLastCol, kCountFormat);
    wb.column_width(1, 1, 6);
    wb.autofit(2, kLastCol);
    wb.bold(1, 1, 5, kLastCol);
    wb.font_size(1, 1, 2, 1, 12);
    wb.borders(4, 1, 5, kLastCol, sheet::kThin);
    wb.borders(6, 1, row, kLastCol, sheet::kThin);
    wb.center(4, 1, 5, kLastCol);
    (void)total_row;
}

namespace {

Screen<InsentifParams> make_screen(bool cartons) {
    Screen<InsentifParams> s("   DASAR PERHITUNGAN INSENTIF   ", 4, 20, 17, 60);
    const int pc = 24;
    s.date(&InsentifParams::period, &Period::from, 6, 40, "Periode :", pc);
    s.date(&InsentifParams::period, &Period::to, 7, 40, "s/d :", pc);
    s.code(&InsentifParams::relasi, 8, 40, 9, "Relasi :", pc).valid = customer_picker();
    s.code(&InsentifParams::kelompok, 9, 40, 4, "Kelompok :", pc);
    s.code(&InsentifParams::except_rel, 10, 40, 60, "Kecuali Rel. :", pc, "@!S15");
    s.code(&InsentifParams::nota, 11, 40, 20, "Nomor Nota :", pc, "@!s10");
    s.code(&InsentifParams::tipe, 12, 40, 2, "Tipe :", pc).valid = type_picker();
    Param& ex = s.code(&InsentifParams::except_tipe, 13, 40, cartons ? 44 : 42, "Kecuali Tipe :", pc, "@!S10");
    ex.initial = ex.value = storage::Value::text(fit("BD CO KS KP KC KY K5 K4 K3 K2 K1 QQ", cartons ? 44 : 42));
    s.yesno(&InsentifParams::data_jual, 14, 40, true, "Data Jual :", pc);
    s.number(nullptr, 15, 40, 50, "99", "Baris/Hal :", pc);
    return s;
}

}  // namespace

std::vector<std::string> group_letters(const std::string& letter) {
    if (letter == "G") return {"p", "j", "s", "b", "d", "l", "u", "i", "h", "k", "a"};
    return {letter};
}

bool insentif_group_open(InsentifTables& t, const std::vector<std::string>& letters, bool cartons) {
    t = InsentifTables{};
    std::vector<AreaOpen> o{{&t.salesmen, "Sales", {"Sales"}},
                            {&t.settings, "Setup", {"Setup"}},
                            {nullptr, "OTL_GRP", {"OTL_GRP"}},
                            {&t.members, "OTL_MBR", {"OTL_MBR"}},
                            {&t.cross_heads, "CR_DOC1", {"CR_DOC12"}},
                            {&t.cross_lines, "CR_DOC2", {"CR_DOC21"}}};
    if (cartons) {
        o.push_back({&t.conversions, "KONVERT", {"konvert"}});
        o.push_back({&t.products, "MASTBRJ", {"mastbrj1"}});
    } else {
        o.push_back({&t.tax_lines, "CORETAX1", {"CORETAX12"}});
    }
    if (!open_areas(o)) return false;
    bool ok = (t.ledger = open_ledger(books::PIUTANG1)) != nullptr;
    for (const std::string& letter : letters) {
        if (!ok) break;
        ok = books::open_sales(letter);
        data::ws().close(books::kInvoiceAlias);
        data::ws().close(books::kKartuAlias);
    }
    if (ok) return true;
    data::close_all();
    return false;
}

bool insentif_open(InsentifTables& t, const std::string& letter, bool cartons) {
    t = InsentifTables{};
    std::vector<AreaOpen> o{{&t.salesmen, "Sales", {"Sales"}},
                            {&t.customers, "Relasi", {"Relasi"}},
                            {&t.settings, "Setup", {"Setup"}},
                            {&t.tax_heads, "CORETAX0", {"CORETAX02"}},
                            {&t.tax_lines, "CORETAX1", {"CORETAX11"}},
                            {&t.tax_left, "CORETAX5", {"CORETAX52"}}};
    if (cartons) {
        o.push_back({&t.conversions, "KONVERT", {"konvert"}});
        o.push_back({&t.products, "MASTBRJ", {"mastbrj1"}});
    }
    // Other offices' documents count where this office keeps their copies.
    if (os::exists(os::join(data::g().DRVDATA, "files\\cr_doc1.dbf"))) {
        o.push_back({&t.cross_heads, "CR_DOC1", {"CR_DOC13"}});
        o.push_back({&t.cross_lines, "CR_DOC2", {"CR_DOC21"}});
    }
    if (!open_areas(o)) return false;
    if (!(t.ledger = open_ledger(books::PIUTANG1)) || !(t.sales = books::open_sales_areas(letter)).invoice) {
        data::close_all();
        return false;
    }
    t.sales.invoice->set_order(books::INVOICE4);
    t.sales.kartu->set_order(books::KSTOCK2);
    return true;
}

namespace {

// The office's branch letter; the head office picks one, and nothing when it leaves the pick.
std::optional<std::string> report_letter() { return shell::branch_to_work_on(data::g().PERWAKILAN); }

// The rows built while row 24 shows the progress; nullopt when the clerk stopped the
// build with Esc.
std::optional<std::vector<InsentifRow>> build_rows(const InsentifTables& t, const InsentifParams& p) {
    Progress progress;
    std::vector<InsentifRow> rows = insentif_build(t, p);
    if (progress.stopped()) return std::nullopt;
    return rows;
}

// Shows the rows on the media the clerk picks, again until "Keluar".
void show_insentif(const InsentifParams& p, const std::vector<InsentifRow>& rows, bool signature) {
    const Output out{
        .title = "PILIHAN MEDIA LAPORAN",
        .buttons = {"Printer", "Excel", "Keluar"},
        .pages = {.build = [&](Sink& s) { return insentif_text(p, rows, s), true; },
                  .width = 170, .title = "PERHITUNGAN INSENTIF", .progress = std::nullopt,
                  .table = PagesOut::Table{.left_margin = 0, .fixed_cols = 36, .header_lines = 7,
                                           .signature = signature}},
        .book = {.stem = "INSENTIF", .fill = [&](sheet::Workbook& wb) { return insentif_sheet(p, rows, wb), true; },
                 .progress = std::nullopt},
    };
    for (;;) {
        const int choice = produce(out);
        if (choice != 1 && choice != 2) break;  // "Keluar" or Esc
    }
}

Screen<InsentifParams> make_group_screen(bool cartons) {
    Screen<InsentifParams> s("   DASAR PERHITUNGAN INSENTIF   ", 4, 20, 16, 60);
    const int pc = 24;
    s.code(&InsentifParams::group_code, 6, 40, 9, " Group Relasi :", pc).valid = shell::PICKER_VALID([](std::string& c) {
        std::string name, city, kind;
        return shell::CHKGRP(c, name, city, kind);
    });
    s.date(&InsentifParams::period, &Period::from, 7, 40, "Periode :", pc);
    s.date(&InsentifParams::period, &Period::to, 8, 40, "s/d :", pc);
    Param& er = s.code(&InsentifParams::except_rel, 9, 40, 52, "Kecuali Rel. :", pc, "@!S15");
    er.initial = er.value = storage::Value::text(fit("MG MJ MP SL KC MU", 52));
    s.code(&InsentifParams::nota, 10, 40, 20, "Nomor Nota :", pc, "@!s10");
    s.code(&InsentifParams::tipe, 11, 40, 2, "Tipe :", pc).valid = type_picker();
    Param& ex = s.code(&InsentifParams::except_tipe, 12, 40, cartons ? 44 : 41, "Kecuali Tipe :", pc, "@!S10");
    ex.initial = ex.value = storage::Value::text(cartons ? fit("BD CO KS KP KC KY K5 K4 K3 K2 K1 QQ", 44)
                                                         : fit("BD CO KS KC KY KP K5 K4 K3 K2 K1 QQ", 41));
    s.yesno(&InsentifParams::xdoc, 13, 40, false, "include x-doc :", pc);
    s.number(nullptr, 14, 40, 50, "99", "Baris/Hal :", pc);
    return s;
}

// One report of the four: the office's own salesmen (with the signature lines), or the
// customer groups of the branch sets; in money or in cartons.
void run(bool cartons, bool group) {
    const std::optional<std::string> chosen = report_letter();
    if (!chosen) return;
    const std::string& letter = *chosen;
    const std::vector<std::string> letters = group ? group_letters(letter) : std::vector<std::string>{};
    InsentifTables t;
    if (!(group ? insentif_group_open(t, letters, cartons) : insentif_open(t, letter, cartons))) return;
    Screen<InsentifParams> screen = group ? make_group_screen(cartons) : make_screen(cartons);
    Run<InsentifParams> r;
    r.base.group = group;
    r.base.cartons = cartons;
    r.base.letters = letters;
    r.build = [&t](const InsentifParams& p) {
        std::optional<std::vector<InsentifRow>> rows = build_rows(t, p);
        if (!rows) return;  // stopped: back to the form
        insentif_derive(*rows);
        show_insentif(p, *rows, !p.group);
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace

void NRDPIO() { run(false, false); }
void NRDPI() { run(true, false); }
void NRDPO() { run(false, true); }
void NRDPG() { run(true, true); }

}  // namespace reports::sales
