/*
 * Builds net turnover reports in thousands, as text pages or a worksheet: per salesman (OSZCAB),
 * per customer with a code prefix (OMZCAB) and per customer group of a kind (OMZDIS). Every figure
 * lands in a TurnoverRow. Its discount method moves an amount into a discount column or PPN, adds
 * it to the total discounts and takes it off the net. Gross and net rise together from ledger
 * debits or sales document values, and returns change the net through add_return. Each entry opens
 * and checks its tables, shows its form, gathers rows over every branch set of the office, and
 * closes all tables once the form is left.
 */
#include "reports/sales/net_turnover.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <unordered_map>

#include "books/areas.h"
#include "books/ledger.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/keyed.h"
#include "reports/kernel/ledger.h"
#include "reports/kernel/scan.h"
#include "data/text.h"

namespace reports::sales {

namespace {
struct Code {
    std::string_view code;
    int column;
};
// A ledger row's KTR is matched on its first two characters against these codes, and the first
// match decides the column. A prefix missing from the table gets no column.
constexpr Code kCodes[] = {
    {"DB", NORMAL}, {"DE", SAMPEL}, {"DF", FREEGOODS}, {"DG", KURANG_BRG}, {"DH", BEDA_HRG}, {"DK", KOMISI},
    {"DR", TRADE},  {"DU", SUBSIDI}, {"DV", VOUCHER},  {"DC", CASH},        {"DT", TRD_TERM}, {"DP", PPN_DISC},
};
}  // namespace

// Returns -1 for an unknown prefix. It also returns -1 for a DC row when cash is false (the
// customer and group reports pass false, OSZCAB passes true), and for a DP row under the tax
// option, where PPN comes from the tax tables instead. Example: KTR "DRX" gives TRADE, while "DC"
// with cash false gives -1. A KTR shorter than two characters never matches.
int discount_column(std::string_view ktr, bool cash, bool tax_option) {
    for (const Code& c : kCodes) {
        if (ktr.substr(0, 2) != c.code) continue;
        if (c.column == CASH && !cash) return -1;
        if (c.column == PPN_DISC && tax_option) return -1;
        return c.column;
    }
    return -1;
}

// The column comes from discount_column (callers drop -1) or is PPN_DISC. PPN goes to its own
// total and any other column to its slot; either way the amount joins the total discounts and
// leaves the net. Example: with a net of 1,000, discount(TRADE, 50) leaves TRADE at 50, total
// discounts at 50 and the net at 950.
void TurnoverRow::discount(int column, storage::Decimal v) {
    if (column == PPN_DISC)
        ppn += v;
    else
        disc[static_cast<std::size_t>(column)] += v;
    potongan += v;
    netto -= v;
}

// Makes one row per Sales record, keyed by the right-trimmed code. A code held twice keeps a
// single row with the later record's name. Names stay as stored, padding included.
SalesmanRows salesman_rows(storage::WorkArea& sales) {
    SalesmanRows rows;
    const int fcode = sales.field("SALES"), fname = sales.field("NAMA");
    sales.go_top();
    while (!sales.eof()) {
        std::string code = data::rtrim(sales.raw(fcode));
        TurnoverRow& r = rows[code];
        r.code = code;
        r.name = std::string(sales.raw(fname));
        sales.skip(1);
    }
    return rows;
}

namespace {
// A salesman code that the Sales table lacks still gets a row, under a padded "New Sales" name, so
// its ledger and return amounts are kept.
TurnoverRow& row_of(SalesmanRows& rows, std::string_view salesman) {
    std::string code = data::rtrim(salesman);
    auto it = rows.find(code);
    if (it == rows.end()) {
        it = rows.emplace(code, TurnoverRow{}).first;
        it->second.code = code;
        it->second.name = "New Sales           ";
    }
    return it->second;
}
}  // namespace

// Adds the period's ledger movements per salesman. A PIUT+ row's debit raises gross and net. A
// PIUT- or PIUT0 row with a receipt number in TT is a discount, with its column chosen by KTR and
// cash allowed. The return column is not touched here.
void add_ledger_turnover(storage::WorkArea& piutang, storage::Date from, storage::Date to, bool tax_option,
                         SalesmanRows& rows) {
    LedgerRow l(piutang);
    const std::string first = dtos(from), last = dtos(to);
    // Summed per salesman code as the ledger holds it, in one pass in record order
    // (walking PIUTANG6 reads every record on its own), then added to the rows.
    CodeMap<TurnoverRow> parts;
    // parts is emptied at the start of the pass, so a pass that runs again does not count rows
    // twice. When gather_whole reports false, nothing at all is added to the rows.
    const bool whole = gather_whole({&piutang}, [&] {
        parts = CodeMap<TurnoverRow>{};
        scan_rows(l, [&](LedgerRow& r) {
            const std::string_view d = r.tanggal_raw();
            // Dates are compared as stored strings against dtos of the bounds, so both ends of the
            // period count.
            if (d < first || d > last) return;
            TurnoverRow& t = parts[r.sales()];
            // The first ledger row of a code gives the part its trimmed code, which row_of uses
            // below.
            if (t.code.empty()) t.code = data::rtrim(r.sales());
            const std::string_view form = r.form();
            if (form == books::kPiutPlus) {
                t.bruto += r.debet();
                t.netto += r.debet();
            } else if ((form == books::kPiutMinus || form == books::kPiutZero) && !data::rtrim(r.tt()).empty()) {
                const int c = discount_column(r.ktr(), true, tax_option);
                if (c >= 0) t.discount(c, r.kredit());
            }
        });
    });
    if (!whole) return;
    // Each part is added field by field to its salesman's row, which row_of creates when the Sales
    // table lacks the code.
    parts.each([&](const TurnoverRow& part) {
        TurnoverRow& t = row_of(rows, part.code);
        t.bruto += part.bruto;
        t.retur += part.retur;
        t.ppn += part.ppn;
        t.potongan += part.potongan;
        t.netto += part.netto;
        for (std::size_t c = 0; c < t.disc.size(); ++c) t.disc[c] += part.disc[c];
    });
}

// Moves the return column and the net by the same amount in opposite directions. The callers pass
// the negated document value of a JUAL- document.
void add_return(SalesmanRows& rows, std::string_view salesman, storage::Decimal value) {
    TurnoverRow& t = row_of(rows, salesman);
    t.retur += value;
    t.netto -= value;
}

// Every amount the turnover pages and sheets print passes through here: the value is shifted three
// decimal places and then rescaled to no decimals.
storage::Decimal thousands(storage::Decimal v) {
    return v.shifted(3).rescaled(0);
}

}  // namespace reports::sales

#include "books/sales_tables.h"
#include "exchange/cross_branch_documents.h"
#include "books/ledger.h"
#include "books/tax_invoices.h"
#include "reports/kernel/kernel.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "sheet/workbook.h"

namespace reports::sales {

// A "G" office stands for fifteen branch sets, and any other value for that one set alone. The
// empty value is the office's own set, the only one oszcab_rows also reads the other offices'
// copies for.
std::vector<std::string> branch_letters(std::string_view perwakilan) {
    if (perwakilan == "G") return {"p", "j", "s", "b", "d", "l", "u", "i", "h", "k", "m", "a", "o", "c", "n"};
    return {std::string(perwakilan)};
}

namespace {

// The line the card area stands on as a document's value reads it; a return's lines
// are read without KELUAR.
books::SalesLine card_line(storage::WorkArea& k, bool keluar) {
    // With keluar false, KELUAR stays at the SalesLine default.
    books::SalesLine l;
    if (keluar) l.keluar = k.num("KELUAR");
    l.masuk = k.num("MASUK");
    l.harga = k.num("HARGA");
    l.d1 = k.num("DISCOUNT");
    l.d2 = k.num("DISCOUNT2");
    return l;
}

// The other offices' sales documents dated in the period (CR_DOC1 by date, opened under
// `head`, its lines in CR_DOC2 under `lines`): each header `wanted` takes that has lines
// goes to `take` with them. Both tables are closed after; false when they did not open.
bool walk_cross_documents(std::string_view head, std::string_view lines_alias, storage::Date from,
                          storage::Date to, bool keluar, const std::function<bool(storage::WorkArea&)>& wanted,
                          const std::function<void(storage::WorkArea&, const std::vector<books::SalesLine>&)>& take) {
    constexpr int kByDate = 3;  // CR_DOC13
    auto& ws = data::ws();
    storage::WorkArea *hp = nullptr, *kp = nullptr;
    // The line table is opened only when the header table opened. Both aliases are closed whatever
    // happened, and false tells the caller to give up the build.
    const bool opened = (hp = books::open_area(books::cr_doc1_layout(), kByDate, head)) &&
                        (kp = books::open_area(books::cr_doc2_layout(), 1, lines_alias));
    if (opened) {
        storage::WorkArea &h = *hp, &k = *kp;
        const int finv = h.field("INVOICE"), fdate = h.field("TANGGAL");
        const int kinv = k.field("INVOICE");
        const std::string last = dtos(to);
        // A soft seek lands on the first header dated on or after the start. The loop stops at the
        // first header past the end, or when keep_going reports that the user stopped.
        h.seek(dtos(from), true);
        for (; !h.eof() && std::string(h.raw(fdate)) <= last && keep_going(); h.skip(1)) {
            if (!wanted(h)) continue;
            const std::string inv(h.raw(finv));
            std::vector<books::SalesLine> lines;
            // Lines are found by seeking the invoice number and are read while their INVOICE still
            // equals it. A header whose seek finds nothing gets no lines and is passed over.
            for (bool ok = k.seek(inv); ok && !k.eof() && k.raw(kinv) == std::string_view(inv); k.skip(1))
                lines.push_back(card_line(k, keluar));
            if (!lines.empty()) take(h, lines);
        }
    }
    ws.close(head);
    ws.close(lines_alias);
    return opened;
}

// A customer's sales documents ("JUAL+" and "JUAL-", not cancelled) dated in the period,
// in a branch set's header area (by customer + date) and card area: `take` gets each
// one's value when it has lines, and its PPN from the tax tables when they are given.
void walk_customer_documents(storage::WorkArea& h, storage::WorkArea& k, const std::string& customer,
                             const Period& period, const TaxAreas* tax,
                             const std::function<void(std::optional<storage::Decimal> value,
                                                      std::optional<storage::Decimal> ppn)>& take) {
    // The customer code is padded to nine characters so it matches the RELASI part of the customer
    // + date key; for example, "AB1" gets six trailing blanks.
    const std::string code = pad(customer, 9), last = dtos(period.to);
    const int frel = h.field("RELASI"), fdate = h.field("TANGGAL"), fform = h.field("FORM");
    h.seek(code + dtos(period.from), true);
    // The walk ends at the first header of another customer or at the first one dated past the
    // period.
    for (; !h.eof() && h.raw(frel) == code && std::string(h.raw(fdate)) <= last; h.skip(1)) {
        const std::string form = data::rtrim(h.raw(fform));
        // Only JUAL+ and JUAL- documents that are not cancelled count.
        if ((form != books::kJualPlus && form != books::kJualMinus) || h.logical("BATAL")) continue;
        bool lines = false;
        // The card lines are walked only to learn whether the document has any. A document without
        // lines gets no value.
        books::walk_lines(k, form, h.str("INVOICE"), [&] { lines = true; });
        std::optional<storage::Decimal> value, ppn;
        if (lines) value = books::document_value(h, k);
        // PPN is asked for whenever tax tables are given, with or without lines. take is called
        // for every counted document, even when both values are empty.
        if (tax) {
            ppn = document_ppn(*tax, k, form, h.str("INVOICE"), h.num("DISCOUNT"), h.num("DISCOUNT2"), period.from,
                               period.to);
        }
        take(value, ppn);
    }
}

}  // namespace

// Books the JUAL- documents of the period in one branch set as returns on their salesman's row.
// Headers are read by date from the set's header table, and lines from its card table. It returns
// false only when a table did not open; a run stopped by the user still returns true with the
// returns seen so far.
bool add_branch_returns(std::string_view letter, storage::Date from, storage::Date to, SalesmanRows& rows) {
    constexpr std::string_view kHead = "RetInvoice", kLines = "RetKartu";
    storage::WorkArea* hp = books::open_area(books::header_layout(letter), books::INVOICE4, kHead);
    if (!hp) return false;
    storage::WorkArea* kp = books::open_area(books::line_layout(letter), books::KSTOCK2, kLines);
    if (!kp) {
        data::ws().close(kHead);
        return false;
    }
    storage::WorkArea &h = *hp, &k = *kp;
    const int fform = h.field("FORM"), finv = h.field("INVOICE"), fdate = h.field("TANGGAL"), fsales = h.field("SALES");
    const int fd1 = h.field("DISCOUNT"), fd2 = h.field("DISCOUNT2");
    const std::string last = dtos(to);
    h.seek(dtos(from), true);
    for (; !h.eof() && std::string(h.raw(fdate)) <= last && keep_going(); h.skip(1)) {
        // The form is matched on its first five characters.
        if (h.raw(fform).substr(0, 5) != books::kJualMinus) continue;
        std::vector<books::SalesLine> lines;
        books::walk_lines(k, books::kJualMinus, h.str(finv), [&] { lines.push_back(card_line(k, false)); });
        // A return without card lines adds nothing.
        if (lines.empty()) continue;
        add_return(rows, h.raw(fsales),
                   -books::document_value(lines, h.num(fd1), h.num(fd2)));
    }
    data::ws().close(kHead);
    data::ws().close(kLines);
    return true;
}

// Does the same for the other offices' copies, reading lines without KELUAR and taking the
// salesman from the copy's SALES field.
bool add_cross_returns(storage::Date from, storage::Date to, SalesmanRows& rows) {
    return walk_cross_documents(
        "RetCrHead", "RetCrLines", from, to, false,
        [](storage::WorkArea& h) { return h.raw("FORM").substr(0, 5) == books::kJualMinus; },
        [&](storage::WorkArea& h, const std::vector<books::SalesLine>& lines) {
            add_return(rows, h.raw("SALES"), -books::document_value(lines, h.num("DISCOUNT"), h.num("DISCOUNT2")));
        });
}

// Works out the PPN of one sales document from the tax-invoice tables. The result is zero when the
// invoice is blank, is listed in the CORETAX5 table, or has no tax line. It is also zero when its
// tax head is missing, undated or dated outside the period, or has a zero PPN rate. Otherwise the
// document and the member invoices listed for it are priced line by line and their PPN summed.
storage::Decimal document_ppn(const TaxAreas& tax, storage::WorkArea& card, std::string_view form,
                              std::string_view invoice, storage::Decimal h1, storage::Decimal h2,
                              storage::Date from, storage::Date to) {
    const std::string inv = data::rtrim(invoice);
    const storage::Decimal zero(0, 2);
    if (inv.empty()) return zero;
    // An invoice listed in the left-out table never gets PPN.
    if (tax.left.seek(inv) && data::rtrim(tax.left.raw("INVOICE")) == inv) return zero;
    if (!tax.lines.seek(inv) || data::rtrim(tax.lines.raw("INVOICE")) != inv) return zero;
    const std::string key = std::string(tax.lines.raw("KDCB")) + std::string(tax.lines.raw("NOMOR"));
    // The head is sought by the tax line's KDCB + NOMOR and must carry exactly that key.
    if (!tax.head.seek(key) || std::string(tax.head.raw("KDCB")) + std::string(tax.head.raw("NOMOR")) != key)
        return zero;
    const storage::Date dated = tax.head.date("TANGGAL");
    if (dated.empty() || dated < from || to < dated) return zero;
    const storage::Decimal dpp = tax.head.num("TARIFDPP"), rate = tax.head.num("TARIFPPN");
    if (rate.is_zero()) return zero;
    std::vector<std::string> docs{inv};
    // Member invoices are read while INVOICE still equals the document's number, and blank members
    // are skipped.
    for (bool ok = tax.members.seek(inv); ok && !tax.members.eof(); tax.members.skip(1)) {
        if (data::rtrim(tax.members.raw("INVOICE")) != inv) break;
        const std::string m = data::rtrim(tax.members.raw("MEMBER"));
        if (!m.empty()) docs.push_back(m);
    }
    using storage::after_discount;
    using storage::Decimal;
    // HARGA / ((100 + DPP rate) / 100) is HARGA * 100 / (100 + DPP rate).
    const Decimal price_divisor = Decimal(100, 0) + dpp;
    Decimal sum = zero;
    for (const std::string& doc : docs) {
        books::walk_lines(card, form, doc, [&] {
            const Decimal harga = card.num("HARGA"), keluar = card.num("KELUAR");
            const Decimal d1 = card.num("DISCOUNT"), d2 = card.num("DISCOUNT2");
            // A line whose second discount is 100 or more is a free line. Its second discount is
            // taken after the header discounts rather than in the unit price.
            const bool free_line = !(d2 < Decimal(100, 0));
            Decimal unit_factor = after_discount(d1);
            if (!free_line) unit_factor = unit_factor * after_discount(d2);
            // Example, with every after_discount factor at 1 and a DPP rate of 11: HARGA 111 gives
            // 11,100 / 111 = 100.00 per unit, and KELUAR 2 gives a gross of 200.
            const Decimal unit = Decimal::quotient(harga.times(100) * unit_factor, price_divisor, 2);
            const Decimal gross = unit * keluar;
            Decimal left = gross * after_discount(h1) * after_discount(h2);
            if (free_line) left = left * after_discount(d2);
            // gross - disc equals left, and the PPN rate appears both above and below the line, so
            // each line adds left * DPP / 100. In the example above that is 200 * 11 / 100 = 22.
            const Decimal disc = gross - left;
            // base = (gross - disc) * DPP / PPN rate; PPN = base * PPN rate / 100
            sum += Decimal::quotient((gross - disc) * dpp * rate, rate.times(100), storage::kQuotientScale);
        });
    }
    return sum;
}

// Adds each tax invoice line's NILAIPPN to the PPN of the salesman whose ledger row carries that
// invoice number. Heads are read by date from the period start, and their lines by KDCB + NOMOR.
// The ledger is switched to PIUTANG3 order to seek NOTA, then put back to its earlier order. It
// returns false when a tax table did not open.
bool add_tax_invoices(storage::WorkArea& ledger, storage::Date from, storage::Date to, SalesmanRows& rows) {
    constexpr std::string_view kHead = "TaxHead", kLines = "TaxLines", kLeft = "TaxLeft";
    auto& ws = data::ws();
    storage::WorkArea *hp = nullptr, *tp = nullptr, *lp = nullptr;
    const bool opened = (hp = books::open_area(books::coretax0_layout(), books::CORETAX02, kHead)) &&
                        (tp = books::open_area(books::coretax1_layout(), books::CORETAX11, kLines)) &&
                        (lp = books::open_area(books::coretax5_layout(), 1, kLeft));
    if (opened) {
        storage::WorkArea &h = *hp, &t = *tp, &left = *lp, &led = ledger;
        const int hk = h.field("KDCB"), hn = h.field("NOMOR"), hd = h.field("TANGGAL");
        const int tk = t.field("KDCB"), tn = t.field("NOMOR"), ti = t.field("INVOICE"), tp = t.field("NILAIPPN");
        const int li = left.field("INVOICE"), ln = led.field("NOTA"), ls = led.field("SALES");
        const std::string last = dtos(to);
        const int order = led.order();
        led.set_order(books::PIUTANG3);
        h.seek(dtos(from), true);
        for (; !h.eof() && std::string(h.raw(hd)) <= last && keep_going(); h.skip(1)) {
            const std::string key = std::string(h.raw(hk)) + std::string(h.raw(hn));
            for (bool ok = t.seek(key); ok && !t.eof(); t.skip(1)) {
                if (std::string(t.raw(tk)) + std::string(t.raw(tn)) != key) break;
                const std::string inv = data::rtrim(t.raw(ti));
                // Blank invoices, and invoices listed in the left-out table, are passed over.
                if (inv.empty() || (left.seek(inv) && data::rtrim(left.raw(li)) == inv)) continue;
                if (!led.seek(inv) || data::rtrim(led.raw(ln)) != inv) continue;
                // Only salesmen already in the rows get PPN, so a ledger row with an unknown
                // salesman code drops the amount.
                auto it = rows.find(data::rtrim(led.raw(ls)));
                if (it != rows.end()) it->second.discount(PPN_DISC, t.num(tp));
            }
        }
        led.set_order(order);
    }
    ws.close(kHead);
    ws.close(kLines);
    ws.close(kLeft);
    return opened;
}

// Works in this order: salesman rows, each branch set's returns (plus the other offices' copies
// for the own set), the ledger turnover, then the tax invoices under the tax option. A table that
// fails to open gives no rows at all, while an unfinished ledger pass only leaves its amounts out.
std::optional<SalesmanRows> oszcab_rows(const TurnoverTables& t, const OszcabParams& p) {
    SalesmanRows rows = salesman_rows(*t.salesmen);
    for (const std::string& letter : p.letters)
        if (!add_branch_returns(letter, p.period.from, p.period.to, rows) ||
            (letter.empty() && !add_cross_returns(p.period.from, p.period.to, rows)))
            return std::nullopt;
    // Under the tax option, discount_column drops the ledger's DP rows, so PPN comes only from
    // add_tax_invoices.
    add_ledger_turnover(*t.ledger, p.period.from, p.period.to, p.tax_option, rows);
    if (p.tax_option && !add_tax_invoices(*t.ledger, p.period.from, p.period.to, rows)) return std::nullopt;
    return rows;
}

namespace {

// The print pictures of amounts, percentages and row numbers, each built once on first use.
const Pic& pic_amt() { static const Pic p(" 999,999,999"); return p; }
const Pic& pic_pct() { static const Pic p(" 999.99"); return p; }
const Pic& pic_no() { static const Pic p("999 "); return p; }

// Indexed by discount column, so its order is the column order. The customer and group pages print
// "TRD TERM" instead of the last name and leave CASH out.
constexpr const char* kDiscNames[kDiscountColumns] = {"NORMAL",  "SAMPEL", "FREEGOODS", "KURANG BRG",
                                                      "BEDA HRG", "KOMISI", "TRADE",     "SUBSIDI",
                                                      "VOUCHER", "CASH",   "DT"};

// The 17 amounts in print order (target, gross, returns, eleven discounts, PPN, total
// discounts, net).
void put_amounts(Line& ln, const TurnoverRow& r) {
    // The target prints as 0 and the percentage as 0.00.
    ln.num(storage::Decimal(0, 0), pic_amt());
    ln.num(thousands(r.bruto), pic_amt()).num(thousands(r.retur), pic_amt());
    for (const storage::Decimal& d : r.disc) ln.num(thousands(d), pic_amt());
    ln.num(thousands(r.ppn), pic_amt()).num(thousands(r.potongan), pic_amt()).num(thousands(r.netto), pic_amt());
    ln.num(storage::Decimal(0, 2), pic_pct());
}

// Pads on the left by half the spare width, rounded down, then fits the text to the width.
// Example: "OMZET" in a width of 12 gets 3 blanks before it; text as wide as the column or wider
// gets none.
std::string centred(std::string_view t, std::size_t width) {
    const std::size_t left = t.size() >= width ? 0 : (width - t.size()) / 2;
    return fit(std::string(left, ' ') + std::string(t), width);
}

// Rows 4-5 of a turnover sheet: the columns before the discounts, the discounts under one
// "POTONGAN PIUTANG" heading, and the columns after them.
void discount_heading(sheet::Workbook& wb, std::initializer_list<const char*> before,
                      std::initializer_list<const char*> disc, std::initializer_list<const char*> after, int last) {
    int c = 1;
    for (const char* t : before) {
        wb.text(4, c, t);
        wb.merge(4, c, 5, c);
        ++c;
    }
    wb.text(4, c, "POTONGAN PIUTANG");
    wb.merge(4, c, 4, c + static_cast<int>(disc.size()) - 1);
    for (const char* t : disc) wb.text(5, c++, t);
    for (const char* t : after) {
        wb.text(4, c, t);
        wb.merge(4, c, 5, c);
        ++c;
    }
    wb.center(4, 1, 5, last);
    wb.bold(4, 1, 5, last);
}

// Asks for the output and makes either the workbook or the text listing on screen.
template <class Sheet, class Text>
void workbook_or_text(std::string_view stem, std::size_t width, Sheet&& sheet, Text&& text) {
    // Button 1, "Ya", makes the workbook, and button 2, "Tidak", makes the text listing.
    produce(Output{
        .title = "Transfer ke EXCELL",
        .buttons = {"Ya", "Tidak"},
        .pages_button = 2,
        .book_button = 1,
        .pages = {.build =
                      [&](Sink& out) {
                          text(out);
                          return true;
                      },
                  .width = static_cast<int>(width), .title = "REK ", .progress = std::nullopt,
                  .table = PagesOut::Table{.left_margin = 2, .fixed_cols = 0, .header_lines = 8, .signature = false}},
        .book = {.stem = std::string(stem), .fill = [&](sheet::Workbook& wb) { return sheet(wb), true; }},
    });
}

// Gathers the rows of every branch set of the office under the waiting message, then
// asks for the output and makes the workbook or the text listing of them.
template <class P, class Rows, class Sheet, class Text>
void gather_and_produce(P& p, std::string_view stem, std::size_t width, Rows&& rows, Sheet&& sheet, Text&& text) {
    // p.letters is set before the rows are built, so the rows function sees every branch set of
    // the office. No rows, meaning a table would not open, means no output.
    p.letters = branch_letters(data::g().PERWAKILAN);
    shell::WARNING("Tunggu sedang Proses pengumpulan data", "gr+/r");
    const auto found = rows(p);
    if (!found) return;
    workbook_or_text(
        stem, width, [&](sheet::Workbook& wb) { sheet(p, *found, wb); }, [&](Sink& out) { text(p, *found, out); });
}

// Adds every amount of r to sum and leaves the code and name alone.
void add(TurnoverRow& sum, const TurnoverRow& r) {
    sum.bruto += r.bruto;
    sum.retur += r.retur;
    for (std::size_t i = 0; i < sum.disc.size(); ++i) sum.disc[i] += r.disc[i];
    sum.ppn += r.ppn;
    sum.potongan += r.potongan;
    sum.netto += r.netto;
}

}  // namespace

// Prints only rows whose net is not zero, numbered from 1 in the map's order. A new page starts
// before a row once the page holds p.lines rows. The closing lambda prints total as it stands when
// the pager calls it.
void oszcab_text(const OszcabParams& p, const SalesmanRows& rows, Sink& out) {
    TurnoverRow total;
    Line ln;
    Pager pager(
        out,
        [&](Pager& pg) {
            pg.line("OMZET NETTO PER SALES ( dalam ribuan )");
            ln.clear().str("TANGGAL : ").date(p.period.from).str(" s/d ").date(p.period.to);
            pg.line(ln.view());
            pg.line(rule(kOszcabWidth));
            ln.clear().str("No. KODE NAMA                ");
            for (const char* h : {"TARGET", "OMZET", "RETUR"}) ln.str(centred(h, 12));
            ln.str(centred("POTONGAN PIUTANG", 12 * kDiscountColumns));
            for (const char* h : {"PPN", "TOTAL", "OMZET", "%"}) ln.str(centred(h, std::string_view(h) == "%" ? 7 : 12));
            pg.line(ln.view());
            // 29 blanks cover the number, code and name columns (4 + 5 + 20, as each row prints
            // them), and 12 more cover the target.
            ln.clear().blanks(29).blanks(12).str(centred("BRUTO", 12)).blanks(12).blanks(1).chars('-', 12 * kDiscountColumns - 1);
            ln.blanks(12).str(centred("POTONGAN", 12)).str(centred("NETTO", 12)).str(centred("NETTO", 7));
            pg.line(ln.view());
            // 29 + 36 skips the number, code and name columns and the three 12-wide columns before
            // the discounts.
            ln.clear().blanks(29 + 36);
            for (const char* h : kDiscNames) ln.str(centred(h, 12));
            pg.line(ln.view());
            pg.line(rule(kOszcabWidth));
        },
        [&](Pager& pg) {
            pg.line(rule(kOszcabWidth));
            ln.clear().blanks(9).str("       ** JUMLAH ** ");
            put_amounts(ln, total);
            pg.line(ln.view());
        });
    pager.start();
    int number = 0;
    for (const auto& [code, r] : rows) {
        if (r.netto.is_zero()) continue;
        if (pager.rows() >= p.lines) pager.next_page();
        add(total, r);
        ln.clear().num(storage::Decimal(++number, 0), pic_no()).col(r.code, 5).col(r.name, 20);
        put_amounts(ln, r);
        pager.row(ln.view());
    }
    pager.finish();
}

void oszcab_sheet(const OszcabParams& p, const SalesmanRows& rows, sheet::Workbook& wb) {
    constexpr int kLast = 21;  // A..U
    constexpr int kFirstDisc = 7, kLastDisc = kFirstDisc + kDiscountColumns - 1;  // G..Q
    wb.set_font("Arial", 10);
    wb.text(1, 1, "OMZET NETTO PER SALES ( dalam ribuan )");
    Line ln;
    ln.str("TANGGAL : ").date(p.period.from).str(" s/d ").date(p.period.to);
    wb.text(2, 1, ln.view());
    discount_heading(wb, {"NO.", "KODE", "NAMA", "TARGET", "OMZET BRUTO", "RETUR    "},
                     {"NORMAL", "SAMPEL", "FREEGOODS", "KURANG BRG", "BEDA HRG", "KOMISI", "TRADE", "SUBSIDI",
                      "VOUCHER", "CASH", "TRD TERM"},
                     {"PPN", "TOTAL POTONGAN", "OMZET NETTO", "% NETTO to TGT"}, kLast);

    // Column 4 holds the target (0), 5 the gross, 6 the returns, 7 to 17 the discounts, 18 PPN, 19
    // the total discounts and 20 the net.
    auto amounts = [&](int row, const TurnoverRow& r) {
        wb.number(row, 4, storage::Decimal(0, 0));
        wb.number(row, 5, thousands(r.bruto));
        wb.number(row, 6, thousands(r.retur));
        for (int i = 0; i < kDiscountColumns; ++i)
            wb.number(row, kFirstDisc + i, thousands(r.disc[static_cast<std::size_t>(i)]));
        wb.number(row, kLastDisc + 1, thousands(r.ppn));
        wb.number(row, kLastDisc + 2, thousands(r.potongan));
        wb.number(row, kLastDisc + 3, thousands(r.netto));
    };
    TurnoverRow total;
    // Data start in row 6, below the two heading rows. As on the text pages, rows with a zero net
    // are left out.
    int row = 6, n = 0;
    for (const auto& [code, r] : rows) {
        if (r.netto.is_zero()) continue;
        add(total, r);
        wb.number(row, 1, storage::Decimal(++n, 0));
        wb.text(row, 2, r.code);
        wb.text(row, 3, rtrim(r.name));
        amounts(row, r);
        ++row;
    }
    wb.text(row, 3, "       ** JUMLAH ** ");
    amounts(row, total);
    wb.fill(row, 1, row, kLast, 45);
    // Rows 6 down to the total row, columns D to T, show whole numbers with negatives in red
    // brackets.
    wb.number_format(6, 4, row, kLast - 1, "#,##0_);[Red](#,##0)");
    wb.borders(4, 1, row, kLast, sheet::kThin);
    wb.autofit(2, kLast);
}

namespace {

// The tax tables of a build with the tax option, open while it lasts.
struct TaxOpen {
    // Without the option no tax tables are needed and areas stays empty, so tax() is null and no
    // PPN is asked for. With it, all four tables open in turn under fixed aliases. The destructor
    // closes all four aliases however far opening got, so the tables live exactly as long as the
    // object.
    bool ok = false;
    std::optional<TaxAreas> areas;  // with the tax option
    TaxOpen(bool want) {
        if (!want) {
            ok = true;
            return;
        }
        storage::WorkArea *head = nullptr, *lines = nullptr, *members = nullptr, *left = nullptr;
        ok = (head = books::open_area(books::coretax0_layout(), books::CORETAX01, "OmzTax0")) &&
             (lines = books::open_area(books::coretax1_layout(), books::CORETAX12, "OmzTax1")) &&
             (members = books::open_area(books::coretax2_layout(), 1, "OmzTax2")) &&
             (left = books::open_area(books::coretax5_layout(), 1, "OmzTax5"));
        // The areas are given in TaxAreas' member order: head, lines, members, left.
        if (ok) areas.emplace(TaxAreas{*head, *lines, *members, *left});
    }
    ~TaxOpen() {
        for (const char* a : {"OmzTax0", "OmzTax1", "OmzTax2", "OmzTax5"}) data::ws().close(a);
    }
    const TaxAreas* tax() const { return areas ? &*areas : nullptr; }
};

// The value and PPN of a customer's documents of one branch set.
bool add_customer_documents(const OmzcabParams& p, const TaxAreas* tax, std::string_view letter,
                            const std::string& customer, TurnoverRow& row) {
    // Opens the branch set's header table in INVOICE2 order, which walk_customer_documents seeks
    // by customer + date, and its card table. Both are closed before returning, so each customer
    // opens them anew. Returns false when either did not open.
    constexpr std::string_view kHead = "OmzInvoice", kCard = "OmzKartu";
    auto& ws = data::ws();
    storage::WorkArea *h = nullptr, *k = nullptr;
    const bool opened = (h = books::open_area(books::header_layout(letter), books::INVOICE2, kHead)) &&
                        (k = books::open_area(books::line_layout(letter), books::KSTOCK2, kCard));
    if (opened)
        walk_customer_documents(*h, *k, customer, p.period, tax,
                                [&](std::optional<storage::Decimal> value, std::optional<storage::Decimal> ppn) {
                                    // A document's value raises gross and net together. Its PPN
                                    // goes through discount, so it also raises the total discounts
                                    // and lowers the net.
                                    if (value) {
                                        row.bruto += *value;
                                        row.netto += *value;
                                    }
                                    if (ppn) row.discount(PPN_DISC, *ppn);
                                });
    ws.close(kHead);
    ws.close(kCard);
    return opened;
}

}  // namespace

namespace {

// The customer's receivable discounts of the period (rows with a receipt number).
void add_customer_discounts(LedgerRow& l, const OmzcabParams& p, TurnoverRow& row) {
    // walk_customer starts the customer's ledger rows at the period start. Only rows dated inside
    // the period with a receipt number count, and DC rows never do here.
    walk_customer(l, row.code, p.period.from, [&](LedgerRow& r) {
        const storage::Date d = r.tanggal();
        if (d.empty() || d < p.period.from || p.period.to < d || data::rtrim(r.tt()).empty()) return;
        const int c = discount_column(r.ktr(), false, p.tax_option);
        if (c >= 0) row.discount(c, r.kredit());
    });
}

// The other offices' sales documents of the period whose customer begins with the
// prefix: their value goes to the gross and net turnover of the customer's row.
bool add_cross_documents(const OmzcabParams& p, const std::string& prefix, std::vector<TurnoverRow>& rows,
                         std::unordered_map<std::string, std::size_t>& by_code, LedgerRow& l) {
    // Takes only uncancelled JUAL+ and JUAL- copies whose customer code is non-empty and begins
    // with the prefix. A code not among the Relasi rows gets a new row with a blank 30-wide name,
    // and its ledger discounts are added once. by_code maps codes to positions in rows, which stay
    // valid because rows are only appended to.
    auto code_of = [](storage::WorkArea& h) { return data::rtrim(h.raw("RELASI")); };
    return walk_cross_documents(
        "OmzCrHead", "OmzCrLines", p.period.from, p.period.to, true,
        [&](storage::WorkArea& h) {
            const std::string form = data::rtrim(h.raw("FORM"));
            if ((form != books::kJualPlus && form != books::kJualMinus) || h.logical("BATAL")) return false;
            const std::string code = code_of(h);
            return !code.empty() && code.compare(0, prefix.size(), prefix) == 0;
        },
        [&](storage::WorkArea& h, const std::vector<books::SalesLine>& lines) {
            const std::string code = code_of(h);
            auto it = by_code.find(code);
            if (it == by_code.end()) {
                TurnoverRow row;
                row.code = code;
                row.name = std::string(30, ' ');
                add_customer_discounts(l, p, row);
                rows.push_back(std::move(row));
                it = by_code.emplace(code, rows.size() - 1).first;
            }
            const storage::Decimal v = books::document_value(lines, h.num("DISCOUNT"), h.num("DISCOUNT2"));
            rows[it->second].bruto += v;
            rows[it->second].netto += v;
        });
}

// The sum of the amounts a row prints: target (none), gross, the discounts, PPN, total
// discounts and net.
storage::Decimal amount_sum(const TurnoverRow& r) {
    // A row is dropped when this sum is zero. Returns are not part of it, and amounts that cancel
    // each other out also drop the row.
    storage::Decimal s = r.bruto + r.ppn + r.potongan + r.netto;
    for (const auto& d : r.disc) s += d;
    return s;
}

}  // namespace

// Builds one row per Relasi customer whose code begins with the typed prefix. Each row gets its
// documents from every branch set (with their PPN under the tax option), then its ledger
// discounts, then the other offices' copies when Cross Doc is set. The tax tables stay open for
// the whole build. Rows whose amount_sum is zero are dropped, and the rest are sorted by net,
// highest first, with ties keeping Relasi order.
std::optional<std::vector<TurnoverRow>> omzcab_rows(const TurnoverTables& t, const OmzcabParams& p) {
    TaxOpen tax(p.tax_option);
    if (!tax.ok) return std::nullopt;
    std::vector<TurnoverRow> all;
    std::unordered_map<std::string, std::size_t> by_code;
    storage::WorkArea& rel = *t.customers;
    LedgerRow l(*t.ledger);
    const std::string prefix = data::rtrim(trim(p.customer));
    const int fr = rel.field("RELASI"), fn = rel.field("NAMA");
    // A soft seek finds the first code at or after the prefix, and the first code without the
    // prefix ends the walk. The area's order must therefore keep such codes together.
    for (bool ok = rel.seek(prefix, true); ok && !rel.eof(); rel.skip(1)) {
        if (rel.raw(fr).substr(0, prefix.size()) != prefix) break;
        TurnoverRow row;
        row.code = data::rtrim(rel.raw(fr));
        row.name = fit(rel.raw(fn), 30);
        for (const std::string& letter : p.letters)
            if (!add_customer_documents(p, tax.tax(), letter, row.code, row)) return std::nullopt;
        add_customer_discounts(l, p, row);
        by_code.emplace(row.code, all.size());
        all.push_back(std::move(row));
    }
    if (p.cross_doc && !add_cross_documents(p, prefix, all, by_code, l)) return std::nullopt;
    std::vector<TurnoverRow> out;
    for (TurnoverRow& row : all)
        if (!amount_sum(row).is_zero()) out.push_back(std::move(row));
    std::stable_sort(out.begin(), out.end(), [](const TurnoverRow& a, const TurnoverRow& b) { return a.netto > b.netto; });
    return out;
}

// Prints the rows as given, numbered from 1, with ten discount columns. CASH is left out because
// discount_column never fills it for customers.
void omzcab_text(const OmzcabParams& p, const std::vector<TurnoverRow>& rows, Sink& out) {
    TurnoverRow total;
    Line ln;
    auto amounts = [&](const TurnoverRow& r) {
        ln.num(storage::Decimal(0, 0), pic_amt()).num(thousands(r.bruto), pic_amt());
        for (int i = 0; i < kDiscountColumns; ++i)
            if (i != CASH) ln.num(thousands(r.disc[static_cast<std::size_t>(i)]), pic_amt());
        ln.num(thousands(r.ppn), pic_amt()).num(thousands(r.potongan), pic_amt()).num(thousands(r.netto), pic_amt());
    };
    Pager pager(
        out,
        [&](Pager& pg) {
            ln.clear().str("OMZET NETTO -=RELASI ").str(trim(p.customer)).str("=- ( dalam ribuan )");
            pg.line(ln.view());
            ln.clear().str("TANGGAL : ").date(p.period.from).str(" s/d ").date(p.period.to);
            pg.line(ln.view());
            pg.line(rule(kOmzcabWidth));
            ln.clear().str("No. KODE      NAMA                          ");
            for (const char* h : {"TARGET", "OMZET"}) ln.str(centred(h, 12));
            ln.str(centred("POTONGAN PIUTANG", 12 * (kDiscountColumns - 1)));
            for (const char* h : {"PPN", "TOTAL", "OMZET"}) ln.str(centred(h, 12));
            ln.str(centred("%", 7));
            pg.line(ln.view());
            // 44 = 4 + 9 + 1 + 30, the number, code, blank and name columns of a row; 12 more skip
            // the target.
            ln.clear().blanks(44 + 12).str(centred("BRUTO", 12)).blanks(1).chars('-', 12 * (kDiscountColumns - 1) - 1);
            ln.blanks(12).str(centred("POTONGAN", 12)).str(centred("NETTO", 12)).str(centred("TARGET", 7));
            pg.line(ln.view());
            ln.clear().blanks(44 + 24);
            for (int i = 0; i < kDiscountColumns; ++i)
                if (i != CASH) ln.str(centred(i == TRD_TERM ? "TRD TERM" : kDiscNames[i], 12));
            pg.line(ln.view());
            pg.line(rule(kOmzcabWidth));
        },
        [&](Pager& pg) {
            pg.line(rule(kOmzcabWidth));
            ln.clear().blanks(4).blanks(10).str("                 ** JUMLAH ** ");
            amounts(total);
            pg.line(ln.view());
        });
    pager.start();
    int number = 0;
    for (const TurnoverRow& r : rows) {
        if (pager.rows() >= p.lines) pager.next_page();
        add(total, r);
        ln.clear().num(storage::Decimal(++number, 0), pic_no()).col(r.code, 9).blanks(1).col(r.name, 30);
        amounts(r);
        ln.num(storage::Decimal(0, 2), pic_pct());
        pager.row(ln.view());
    }
    pager.finish();
}

void omzcab_sheet(const OmzcabParams& p, const std::vector<TurnoverRow>& rows, sheet::Workbook& wb) {
    constexpr int kLast = 19;  // A..S; the total row is filled to R
    constexpr int kFirstDisc = 6, kLastDisc = kFirstDisc + kDiscountColumns - 2;  // F..O
    wb.set_font("Arial", 10);
    Line ln;
    ln.str("OMZET NETTO -=RELASI ").str(trim(p.customer)).str("=- ( dalam ribuan )");
    wb.text(1, 1, ln.view());
    ln.clear().str("TANGGAL : ").date(p.period.from).str(" s/d ").date(p.period.to);
    wb.text(2, 1, ln.view());
    discount_heading(wb, {"NO.", "KODE", "RELASI", "TARGET", "OMZET BRUTO"},
                     {"NORMAL", "SAMPEL", "FREEGOODS", "KURANG BRG", "BEDA HRG", "KOMISI", "TRADE", "SUBSIDI",
                      "VOUCHER", "TRD TERM"},
                     {"PPN", "TOTAL POTONGAN", "OMZET NETTO", "% NETTO to TGT"}, kLast);
    // Column 4 holds the target (0), 5 the gross, 6 to 15 the ten discounts without CASH, 16 PPN,
    // 17 the total discounts and 18 the net. Each data row also gets 0.00 in column 19, but the
    // total row does not.
    auto amounts = [&](int row, const TurnoverRow& r) {
        wb.number(row, 4, storage::Decimal(0, 0));
        wb.number(row, 5, thousands(r.bruto));
        int c = kFirstDisc;
        for (int i = 0; i < kDiscountColumns; ++i)
            if (i != CASH) wb.number(row, c++, thousands(r.disc[static_cast<std::size_t>(i)]));
        wb.number(row, kLastDisc + 1, thousands(r.ppn));
        wb.number(row, kLastDisc + 2, thousands(r.potongan));
        wb.number(row, kLastDisc + 3, thousands(r.netto));
    };
    TurnoverRow total;
    int row = 6, n = 0;
    for (const TurnoverRow& r : rows) {
        add(total, r);
        wb.number(row, 1, storage::Decimal(++n, 0));
        wb.text(row, 2, r.code);
        wb.text(row, 3, rtrim(r.name));
        amounts(row, r);
        wb.number(row, kLast, storage::Decimal(0, 2));
        ++row;
    }
    wb.text(row, 3, "                 ** JUMLAH ** ");
    amounts(row, total);
    wb.fill(row, 1, row, kLast - 1, 45);
    wb.number_format(6, 4, row, kLast - 1, "#,##0_);[Red](#,##0)");
    wb.borders(4, 1, row, kLast, sheet::kThin);
    wb.autofit(2, kLast);
}

namespace {

// Opens the tables, the ledger and every branch set's sales tables, and the tax tables.
bool open_branch_sales(TurnoverTables& t, const std::vector<AreaOpen>& tables) {
    // Each branch set's sales tables are opened only to prove they open, then closed at once. The
    // temporary TaxOpen does the same for the tax tables. Any failure closes every table and
    // returns false, so the form is never shown.
    if (!open_areas(tables)) return false;
    bool ok = (t.ledger = open_ledger(books::PIUTANG2)) != nullptr;
    for (const std::string& letter : branch_letters(data::g().PERWAKILAN)) {
        if (!ok) break;
        ok = books::open_sales(letter);
        data::ws().close(books::kInvoiceAlias);
        data::ws().close(books::kKartuAlias);
    }
    if (ok) ok = TaxOpen(true).ok;
    if (ok) return true;
    data::close_all();
    return false;
}

bool omzcab_open(TurnoverTables& t) {
    return open_branch_sales(
        t, {{&t.customers, "Relasi", {"Relasi"}}, {nullptr, "Setup", {"Setup"}}, {nullptr, "General", {"General"}}});
}

Screen<OmzcabParams> omzcab_screen() {
    Screen<OmzcabParams> s("      OMSET NETTO RELASI     ", 7, 20, 15, 60);
    s.code(&OmzcabParams::customer, 9, 40, 9, "KODE RELASI :", 25);
    s.date(&OmzcabParams::period, &Period::from, 10, 40, "TANGGAL :", 25);
    s.date(&OmzcabParams::period, &Period::to, 11, 40, "s/d TANGGAL :", 25);
    s.yesno(&OmzcabParams::tax_option, 12, 40, false, "Faktur Pajak :", 25);
    s.yesno(&OmzcabParams::cross_doc, 13, 40, false, "Cross Doc :", 25);
    s.number(&OmzcabParams::lines, 14, 40, 50, "99", "Brs/Halaman :", 25);
    return s;
}

}  // namespace

void OMZCAB() {
    TurnoverTables t;
    if (!omzcab_open(t)) return;
    Screen<OmzcabParams> screen = omzcab_screen();
    Run<OmzcabParams> r;
    // A blank customer code leaves the form.
    r.check = [](const OmzcabParams& p) { return trim(p.customer).empty() ? Step::Leave : Step::Go; };
    r.build = [&t](OmzcabParams p) {
        gather_and_produce(
            p, "OMZCAB", kOmzcabWidth, [&t](const OmzcabParams& q) { return omzcab_rows(t, q); }, omzcab_sheet,
            omzcab_text);
    };
    run_report(screen, r);
    data::close_all();
}

namespace {

// Works like open_branch_sales, except the ledger opens in PIUTANG6 order and the other offices'
// copies are checked for the own branch set only, which is where oszcab_rows reads them.
bool oszcab_open(TurnoverTables& t) {
    if (!open_areas({{&t.salesmen, "Sales", {"Sales"}}, {nullptr, "Setup", {"Setup"}}, {nullptr, "General", {"General"}}}))
        return false;
    bool ok = (t.ledger = open_ledger(books::PIUTANG6)) != nullptr;
    // every branch set must open before the form is shown
    for (const std::string& letter : branch_letters(data::g().PERWAKILAN)) {
        if (!ok) break;
        ok = books::open_sales(letter);
        data::ws().close(books::kInvoiceAlias);
        data::ws().close(books::kKartuAlias);
        if (ok && letter.empty()) {
            ok = books::open_table(books::cr_doc1_layout(), 3, "RetCrHead") &&
                 books::open_table(books::cr_doc2_layout(), 1, "RetCrLines");
            data::ws().close("RetCrHead");
            data::ws().close("RetCrLines");
        }
    }
    if (ok) {
        ok = books::open_table(books::coretax0_layout(), books::CORETAX02, "TaxHead") &&
             books::open_table(books::coretax1_layout(), books::CORETAX11, "TaxLines") &&
             books::open_table(books::coretax5_layout(), 1, "TaxLeft");
        for (const char* alias : {"TaxHead", "TaxLines", "TaxLeft"}) data::ws().close(alias);
    }
    if (ok) return true;
    data::close_all();
    return false;
}

Screen<OszcabParams> oszcab_screen() {
    Screen<OszcabParams> s("      OMSET NETTO RELASI     ", 7, 20, 13, 60);
    const storage::Date today = data::today();
    Param& from = s.date(&OszcabParams::period, &Period::from, 9, 40, "TANGGAL :", 25);
    // The start date begins on the first of the current month.
    from.initial = storage::Value::date(*storage::Date::from_ymd(today.year(), today.month(), 1));
    from.value = from.initial;
    // Leaving the start date puts the end date on the last day of its month.
    from.valid = [](screen::Form& f, screen::Field& fld) {
        const storage::Date d = fld.date();
        if (!d.empty() && f.size() > 1)
            f.field(1).set_date(*storage::Date::from_ymd(d.year(), d.month(), storage::days_in_month(d.year(), d.month())));
        return true;
    };
    s.date(&OszcabParams::period, &Period::to, 10, 40, "s/d TANGGAL :", 25);
    s.yesno(&OszcabParams::tax_option, 11, 40, true, "Faktur Pajak :", 25);
    s.number(&OszcabParams::lines, 12, 40, 50, "99", "Brs/Halaman :", 25);
    return s;
}

}  // namespace

void OSZCAB() {
    TurnoverTables t;
    if (!oszcab_open(t)) return;
    Screen<OszcabParams> screen = oszcab_screen();
    Run<OszcabParams> r;
    // Esc while the rows are gathered ends the build without output, even when rows were found.
    // The progress window closes before the output question is asked.
    r.build = [&t](OszcabParams p) {
        p.letters = branch_letters(data::g().PERWAKILAN);
        std::optional<SalesmanRows> found;
        {
            // Esc while the rows are gathered goes back to the form.
            Progress progress("Tunggu sedang Proses pengumpulan data");
            found = oszcab_rows(t, p);
            if (progress.stopped()) return;
        }
        if (!found) return;
        workbook_or_text(
            "OSZCAB", kOszcabWidth, [&](sheet::Workbook& wb) { oszcab_sheet(p, *found, wb); },
            [&](Sink& out) { oszcab_text(p, *found, out); });
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::sales

namespace reports::sales {

// Turns the group kind letter into its name in the title; any other kind gives " LAIN-LAIN".
std::string omzdis_kind_name(std::string_view kind) {
    if (kind == "D") return " DISTRIBUTOR ";
    if (kind == "G") return " GROSIR ";
    if (kind == "S") return " SPO NASIONAL ";
    if (kind == "L") return " SPO LOKAL";
    return " LAIN-LAIN";
}

namespace {

// Sales of the type count outside the BB base.
// `settings` is the SETUP area the settings reader seeks in.
bool OMZETNONBB(storage::WorkArea& settings, std::string_view tipe) {
    // Looks up the setting "OMZETNON" + the trimmed type, so type "RT " gives key "OMZETNONRT". It
    // counts only when the read succeeds and the SETUP record the area stands on carries exactly
    // that key.
    const std::string key = "OMZETNON" + data::rtrim(tipe);
    if (!data::SETUP_RAW(key)) return false;
    return data::rtrim(settings.raw("SETUP")) == key;
}

}  // namespace

// Builds one GroupTurnover per OTL_GRP record whose JENIS begins with the kind and whose KODE
// begins with the group prefix; a blank prefix takes every group of the kind. Each member's
// document values go to gross and net and, by document type, to the non-BB or BB base. PPN and the
// members' ledger discounts are taken off the BB base. A branch set whose tables do not open gives
// no result, and groups end sorted by percent of target, highest first.
std::optional<OmzdisResult> omzdis_rows(const TurnoverTables& t, const OmzdisParams& p) {
    TaxOpen tax(p.tax_option);
    if (!tax.ok) return std::nullopt;
    auto& ws = data::ws();
    OmzdisResult res;
    storage::WorkArea& grp = *t.groups;
    const std::string kind = data::rtrim(trim(p.kind)), prefix = data::rtrim(trim(p.group));
    const int gk = grp.field("KODE"), gn = grp.field("NAMA"), gj = grp.field("JENIS");
    // TARGET and KDCB are optional fields. When field_index finds no column, the target keeps its
    // default and the branch stays empty.
    const int gt = grp.field_index("TARGET"), gb = grp.field_index("KDCB");
    for (grp.go_top(); !grp.eof(); grp.skip(1)) {
        if (grp.raw(gj).substr(0, kind.size()) != kind || grp.raw(gk).substr(0, prefix.size()) != prefix) continue;
        GroupTurnover g;
        g.t.code = data::rtrim(grp.raw(gk));
        g.t.name = fit(grp.raw(gn), 30);
        if (gt >= 0) g.target = grp.num(gt);
        if (gb >= 0) g.kdcb = data::rtrim(grp.raw(gb));
        // Each distinct KDCB is listed once and sorted below; the pages print the groups branch by
        // branch in that order.
        if (std::find(res.branches.begin(), res.branches.end(), g.kdcb) == res.branches.end())
            res.branches.push_back(g.kdcb);
        res.groups.push_back(std::move(g));
    }
    std::sort(res.branches.begin(), res.branches.end());
    // The members of each group.
    storage::WorkArea& mbr = *t.members;
    std::vector<std::vector<std::string>> members(res.groups.size());
    for (std::size_t i = 0; i < res.groups.size(); ++i) {
        const std::string& code = res.groups[i].t.code;
        // Members are read from the group's key while KODE still equals it. A member of two groups
        // counts in both.
        for (bool ok = mbr.seek(code); ok && !mbr.eof() && data::rtrim(mbr.raw("KODE")) == code; mbr.skip(1)) {
            const std::string m = data::rtrim(mbr.raw("MEMBER"));
            if (!m.empty()) members[i].push_back(m);
        }
    }
    constexpr std::string_view kHead = "OmzInvoice", kCard = "OmzKartu";
    // Branch sets form the outer loop, so each set's tables open once for all groups.
    for (const std::string& letter : p.letters) {
        storage::WorkArea *hp = nullptr, *kp = nullptr;
        const bool opened = (hp = books::open_area(books::header_layout(letter), books::INVOICE2, kHead)) &&
                            (kp = books::open_area(books::line_layout(letter), books::KSTOCK2, kCard));
        if (opened) {
            storage::WorkArea &h = *hp, &k = *kp;
            for (std::size_t i = 0; i < res.groups.size(); ++i) {
                GroupTurnover& g = res.groups[i];
                for (const std::string& m : members[i])
                    walk_customer_documents(
                        h, k, m, p.period, tax.tax(),
                        [&](std::optional<storage::Decimal> value, std::optional<storage::Decimal> ppn) {
                            if (value) {
                                g.t.bruto += *value;
                                g.t.netto += *value;
                                // h still stands on the document take was called for, so TIPE is
                                // that document's type.
                                if (OMZETNONBB(*t.settings, h.raw("TIPE"))) g.nonbb += *value;
                                else g.dasar_bb += *value;
                            }
                            if (ppn) {
                                g.t.discount(PPN_DISC, *ppn);
                                // PPN leaves the BB base as well as the net.
                                g.dasar_bb -= *ppn;
                            }
                        });
            }
        }
        ws.close(kHead);
        ws.close(kCard);
        if (!opened) return std::nullopt;
    }
    // The members' receivable discounts.
    LedgerRow l(*t.ledger);
    for (std::size_t i = 0; i < res.groups.size(); ++i) {
        GroupTurnover& g = res.groups[i];
        for (const std::string& m : members[i]) {
            walk_customer(l, m, p.period.from, [&](LedgerRow& r) {
                const storage::Date d = r.tanggal();
                if (d.empty() || d < p.period.from || p.period.to < d || data::rtrim(r.tt()).empty()) return;
                const int c = discount_column(r.ktr(), false, p.tax_option);
                if (c < 0) return;
                g.t.discount(c, r.kredit());
                g.dasar_bb -= r.kredit();
            });
        }
        // The percent compares the net, shifted three places, with the target as held.
        g.percent = storage::percent_of(g.t.netto.shifted(3), g.target);
    }
    std::stable_sort(res.groups.begin(), res.groups.end(),
                     [](const GroupTurnover& a, const GroupTurnover& b) { return a.percent > b.percent; });
    return res;
}

namespace {

// The 17 amounts of a group row in thousands (the target as it is held).
template <class Put>
void group_amounts(const GroupTurnover& g, Put&& put) {
    // The target is put as held, while every other amount goes through thousands; CASH is skipped.
    put(g.target);
    put(thousands(g.t.bruto));
    for (int i = 0; i < kDiscountColumns; ++i)
        if (i != CASH) put(thousands(g.t.disc[static_cast<std::size_t>(i)]));
    put(thousands(g.t.ppn));
    put(thousands(g.t.potongan));
    put(thousands(g.t.netto));
    put(thousands(g.nonbb));
    put(thousands(g.dasar_bb));
}

// Totals every group, including the ones the pages skip for a zero gross.
GroupTurnover group_total(const OmzdisResult& r) {
    GroupTurnover sum;
    for (const GroupTurnover& g : r.groups) {
        add(sum.t, g.t);
        sum.target += g.target;
        sum.nonbb += g.nonbb;
        sum.dasar_bb += g.dasar_bb;
    }
    return sum;
}

std::string omzdis_title(const OmzdisParams& p) {
    return "OMZET NETTO -=" + omzdis_kind_name(data::rtrim(trim(p.kind))) + "=- ( dalam ribuan )";
}

}  // namespace

// Groups print branch by branch in sorted KDCB order, and groups with a zero gross are skipped.
// Each branch ends with a blank line, even when none of its groups printed. Row numbers run on
// across branches.
void omzdis_text(const OmzdisParams& p, const OmzdisResult& r, Sink& out) {
    Line ln;
    out.line(omzdis_title(p), "C");
    ln.str("TANGGAL : ").date(p.period.from).str(" s/d ").date(p.period.to);
    out.line(ln.view(), "C");
    out.line(rule(kOmzdisWidth - 1), "C");
    ln.clear().str("No. NAMA GROUP                    ");
    for (const char* h : {"TARGET", "OMZET"}) ln.str(centred(h, 12));
    ln.str(centred("POTONGAN PIUTANG", 12 * (kDiscountColumns - 1)));
    for (const char* h : {"PPN", "TOTAL", "OMZET", "OMZET", "DASAR"}) ln.str(centred(h, 12));
    out.line(ln.view(), "C");
    ln.clear().blanks(34 + 12).str(centred("BRUTO", 12)).blanks(1).chars('-', 12 * (kDiscountColumns - 1) - 1);
    ln.blanks(12).str(centred("POTONGAN", 12)).str(centred("NETTO", 12)).str(centred("NON BB", 12)).str(centred("BB", 12));
    out.line(ln.view(), "C");
    ln.clear().blanks(34 + 24);
    for (int i = 0; i < kDiscountColumns; ++i)
        if (i != CASH) ln.str(centred(i == TRD_TERM ? "TRD TERM" : kDiscNames[i], 12));
    // Pads the third heading line out to the full width of the rules around it.
    ln.blanks(kOmzdisWidth - ln.view().size());
    out.line(ln.view(), "C");
    out.line(rule(kOmzdisWidth), "C");
    int number = 0;
    for (const std::string& branch : r.branches) {
        for (const GroupTurnover& g : r.groups) {
            if (g.kdcb != branch || g.t.bruto.is_zero()) continue;
            ln.clear().num(storage::Decimal(++number, 0), pic_no()).col(g.t.name, 30);
            group_amounts(g, [&](storage::Decimal v) { ln.num(v, pic_amt()); });
            out.line(ln.view(), "C");
        }
        out.line("", "C");
    }
    out.line(rule(kOmzdisWidth), "C");
    ln.clear().blanks(4).str("                 ** JUMLAH ** ");
    group_amounts(group_total(r), [&](storage::Decimal v) { ln.num(v, pic_amt()); });
    out.line(ln.view(), "C");
}

// Column 1 numbers the rows and column 2 names the group. The amounts of group_amounts fill
// columns 3 to 19, so kLast is 2 + 17.
void omzdis_sheet(const OmzdisParams& p, const OmzdisResult& r, sheet::Workbook& wb) {
    constexpr int kLast = 19;  // A..S
    wb.set_font("Arial", 10);
    wb.text(1, 1, omzdis_title(p));
    Line ln;
    ln.str("TANGGAL : ").date(p.period.from).str(" s/d ").date(p.period.to);
    wb.text(2, 1, ln.view());
    discount_heading(wb, {"NO.", "RELASI", "TARGET", "OMZET BRUTO"},
                     {"NORMAL", "SAMPEL", "FREEGOODS", "KURANG BRG", "BEDA HRG", "KOMISI", "TRADE", "SUBSIDI",
                      "VOUCHER", "TD TERM"},
                     {"PPN", "TOTAL POTONGAN", "OMZET NETTO", "OMZET NON BB", "DASAR BB"}, kLast);
    auto amounts = [&](int row, const GroupTurnover& g) {
        int c = 3;
        group_amounts(g, [&](storage::Decimal v) { wb.number(row, c++, v); });
    };
    int row = 6, n = 0;
    for (const std::string& branch : r.branches) {
        for (const GroupTurnover& g : r.groups) {
            if (g.kdcb != branch || g.t.bruto.is_zero()) continue;
            wb.number(row, 1, storage::Decimal(++n, 0));
            wb.text(row, 2, rtrim(g.t.name));
            amounts(row, g);
            ++row;
        }
        ++row;  // an empty row after each branch
    }
    wb.text(row, 2, "JUMLAH");
    amounts(row, group_total(r));
    wb.fill(row, 1, row, kLast, 45);
    wb.number_format(6, 3, row, kLast, "#,##0_);[Red](#,##0)");
    wb.borders(4, 1, row, kLast, sheet::kThin);
    wb.autofit(2, kLast);
}

namespace {

bool omzdis_open(TurnoverTables& t) {
    // OTL_MBR opens with both of its index files, and Setup becomes the settings area that
    // OMZETNONBB reads.
    return open_branch_sales(t, {{&t.groups, "OTL_GRP", {"OTL_GRP"}},
                                 {&t.members, "OTL_MBR", {"OTL_MBR", "OTL_MBR2"}},
                                 {&t.settings, "Setup", {"Setup"}}});
}

Screen<OmzdisParams> omzdis_screen() {
    Screen<OmzdisParams> s("  -OMSET NETTO GROUP RELASI- ", 7, 20, 14, 60);
    s.line("").line(std::string(21, ' ') + "[D/S/G/L]");
    Param& group = s.code(&OmzdisParams::group, 8, 40, 9, "KODE GROUP :", 25);
    // A group found puts its kind into the next field.
    group.valid = [](screen::Form& f, screen::Field& fld) {
        std::string code = fld.str(), name, city, kind;
        // CHKGRP can rewrite the code, which goes back into the field. Only the first letter of a
        // found kind is kept.
        shell::CHKGRP(code, name, city, kind);
        fld.set_str(code);
        if (!trim(kind).empty() && f.size() > 1) f.field(1).set_str(std::string(trim(kind)).substr(0, 1));
        return true;
    };
    Param& kind = s.code(&OmzdisParams::kind, 9, 40, 1, "KELOMPOK :", 25, "!");
    // KELOMPOK starts at D.
    kind.initial = kind.value = storage::Value::text("D");
    s.date(&OmzdisParams::period, &Period::from, 10, 40, "TANGGAL :", 25);
    s.date(&OmzdisParams::period, &Period::to, 11, 40, "s/d TANGGAL :", 25);
    s.yesno(&OmzdisParams::tax_option, 12, 40, false, "Faktur Pajak :", 25);
    return s;
}

}  // namespace

void OMZDIS() {
    TurnoverTables t;
    if (!omzdis_open(t)) return;
    Screen<OmzdisParams> screen = omzdis_screen();
    Run<OmzdisParams> r;
    // A blank kind leaves the form.
    r.check = [](const OmzdisParams& p) { return trim(p.kind).empty() ? Step::Leave : Step::Go; };
    r.build = [&t](OmzdisParams p) {
        gather_and_produce(
            p, "OMZDIS", kOmzdisWidth, [&t](const OmzdisParams& q) { return omzdis_rows(t, q); }, omzdis_sheet,
            omzdis_text);
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::sales
