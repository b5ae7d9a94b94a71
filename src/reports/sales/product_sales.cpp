/*
 * Lists, for each product named in the DATAP10 settings rows, its sale lines (JUAL+ and JUAL-)
 * dated in the period for the matching salesmen. Each line shows its value and, from the
 * receivable ledger, its invoice's value, the payments up to a date and what is left. p10_open
 * opens the branch's stock, settings, ledger and sales tables into a P10Tables that p10_text
 * reads, and P10 asks for the parameters and runs both. Each product block ends with a subtotal
 * and each page with the running grand total; an invoice's own figures count once per block and
 * once overall.
 */
#include "reports/sales/product_sales.h"

#include <set>

#include "books/sales_tables.h"
#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "shell/lookups.h"
#include "shell/login.h"
#include "data/run_state.h"
#include "data/table_access.h"

namespace reports::sales {

namespace {

constexpr std::size_t kWidth = 190;
// Indexes of the four printed sums, in column order; kSums is their count and the size of Sums.
enum Sum { kValue, kInvoice, kPaid, kLeft, kSums };
using Sums = Amounts<kSums>;

const Pic& pic_qty() { static const Pic p(" 9,999,999"); return p; }
const Pic& pic_amount() { static const Pic p(" 9,999,999,999.99"); return p; }

// Invoice value less returns, and what was paid on it up to the date.
struct Settlement {
    Decimal invoice = kZero, paid = kZero;
};

// Sums a document's ledger rows. Example: PIUT+ debet 1,000,000, PIUT0 kredit 100,000 and a PIUT-
// kredit of 400,000 dated up to `upto` give invoice 900,000, paid 400,000 and left 500,000.
Settlement settlement(storage::WorkArea& ledger, std::string_view nota, storage::Date upto) {
    LedgerRow l(ledger);
    Settlement s;
    const std::string key = pad(nota, 20), last = dtos(upto);
    // A document with no ledger row leaves both figures at zero.
    if (!l.area().seek(key)) return s;
    // The ledger is read in the order p10_open sets (PIUTANG3), so a document's rows follow the
    // seek and the loop stops at the first row with another number.
    for (; !l.eof() && l.nota() == key; l.skip()) {
        const std::string_view f = l.form();
        if (f == books::kPiutPlus) s.invoice += l.debet();
        else if (f == books::kPiutZero) s.invoice -= l.kredit();
        else if (f == books::kPiutMinus && l.tanggal_raw() <= last) s.paid += l.kredit();
    }
    return s;
}

}  // namespace

namespace {

// One try of p10_text (write_whole runs it again when a save came in between).
void p10_text_try(const P10Tables& t, const P10Params& p, Sink& out) {
    storage::WorkArea &setup = *t.settings, &card = *t.sales.kartu, &inv = *t.sales.invoice, &stock = *t.stock;
    const Prefix sales(p.sales);
    const std::string from = dtos(p.period.from), to = dtos(p.period.to);
    Sums product, grand;
    Line ln;
    // Builds a total line: the label after 105 blanks, then the four sums in kValue to kLeft
    // order.
    auto sums = [&](const char* label, const Sums& s) {
        ln.clear().blanks(105).str(label);
        for (int i = 0; i < kSums; ++i) ln.num(s[static_cast<std::size_t>(i)], pic_amount());
        return ln.text();
    };
    Pager pager(
        out,
        [&](Pager& pg) {
            ln.clear().str("Laporan P10  : ");
            if (!trim(p.sales).empty()) ln.str("Salesman : ").str(p.sales);
            pg.line(ln.view());
            pg.line(ln.clear().str("Periode Jual : ").date(p.period.from).str(" s/d ").date(p.period.to).str(" TT s/d Tgl. : ")
                        .date(p.paid).view());
            pg.line(rule(kWidth));
            pg.line("Tanggal    Surat Jalan  TP Kode       Nama barang          Relasi    Nama Relasi                  "
                    "  Kota           Qty P10        Nilai P10         Nilai Sj         Terbayar             Sisa");
            pg.line(rule(kWidth));
        },
        [&](Pager& pg) {
            pg.line(rule(kWidth));
            // Every page's footing prints the grand total so far, not the page's own sum.
            pg.line(sums(" ** Jumlah **    ", grand));
        });
    pager.start();

    // The listed products in key order.
    std::vector<std::string> products;
    // The products are the SETUP rows keyed DATAP10 (padded to 10), in key order.
    const std::string list_key = pad("DATAP10", 10);
    for (bool ok = setup.seek(list_key); ok && !setup.eof() && setup.raw(setup.field("SETUP")) == list_key;
         setup.skip(1))
        products.emplace_back(setup.str("KET"));

    // Both orders must be set before the seeks below: the card is sought by product code, the
    // invoice heads by number plus form.
    card.set_order(books::KSTOCK3);
    inv.set_order(books::INVOICE3);
    // An invoice's own figures (value, paid, left) count once per product block and once
    // in the grand total, however many of its lines are listed.
    std::set<std::string> in_report;
    for (const std::string& ket : products) {
        // The first ten characters of KET, padded to ten, are the product's key on the card; a
        // shorter KET is padded out.
        const std::string code = pad(ket.substr(0, std::min<std::size_t>(10, ket.size())), 10);
        pager.line("Kode Barang : " + std::string(trim(ket)));
        product.clear();
        std::set<std::string> in_block;
        for (bool ok = card.seek(code); ok && !card.eof() && card.raw(card.field("KODE")) == code; card.skip(1)) {
            const std::string form = std::string(card.raw(card.field("FORM")));
            if (form != books::kJualPlus && form != books::kJualMinus) continue;
            const std::string_view d = card.raw(card.field("TANGGAL"));
            // Dates are compared as stored text with the period's dtos strings; the salesman
            // prefix filters on the line's SALES.
            if (d < from || d > to || !sales.match(card.raw(card.field("SALES")))) continue;
            const std::string invoice(card.raw(card.field("INVOICE")));
            // A line with only MASUK gets a negative quantity.
            const Decimal qty = card.num("KELUAR") - card.num("MASUK");
            // Without a head the document's two discounts are taken as a default Decimal.
            const bool head = inv.seek(invoice + form);
            // unrounded: rounded only where printed
            const Decimal value = books::line_value(
                {card.num("KELUAR"), card.num("MASUK"), card.num("HARGA"), card.num("DISCOUNT"), card.num("DISCOUNT2")},
                head ? inv.num("DISCOUNT") : Decimal(), head ? inv.num("DISCOUNT2") : Decimal());
            // The settlement is looked up for every line, even when the invoice's figures will not
            // be printed again.
            const Settlement s = settlement(*t.ledger, invoice, p.paid);
            Sums line;
            line[kValue] = value;
            line[kInvoice] = s.invoice;
            line[kPaid] = s.paid;
            line[kLeft] = s.invoice - s.paid;

            // The heading and footing lambdas write into the same ln, so the break is taken before
            // ln is filled.
            if (pager.rows() >= p.lines) pager.next_page();
            const std::string rel(card.raw(card.field("RELASI")));
            std::string name;
            if (stock.seek(code)) name = stock.str("NAMA");
            ln.clear().dtos_date(d).blanks(1).col(invoice, 12).blanks(1).col(card.raw(card.field("TIPE")), 2).blanks(1);
            ln.col(code, 10).blanks(1).col(name, 20).blanks(1).col(rel, 9).blanks(1).col(shell::CNM(rel), 30).blanks(1);
            ln.col(shell::CKT(rel), 12).num(qty, pic_qty());
            // Example: an invoice of 1,000,000 with 400,000 paid and two listed lines of 300,000
            // and 200,000 adds 500,000 value, 1,000,000 invoice, 400,000 paid and 600,000 left to
            // the block; the second line prints only its value.
            const bool first_in_block = in_block.insert(invoice).second;
            const bool first_in_report = in_report.insert(invoice).second;
            ln.num(value, pic_amount());
            for (int i = kInvoice; i < kSums; ++i) {
                if (first_in_block) ln.num(line[static_cast<std::size_t>(i)], pic_amount());
                else ln.blanks(static_cast<std::size_t>(pic_amount().width()));
            }
            pager.row(ln.view());
            Sums once;
            once[kValue] = value;
            // A repeated invoice adds only its line value, held in `once`.
            product += first_in_block ? line : once;
            grand += first_in_report ? line : once;
        }
        pager.line(rule(kWidth, '-'));
        pager.line(sums(" ** Sub Jml**    ", product));
    }
    pager.finish();
}

}  // namespace

// write_whole may run the try more than once, and each try starts its sums and invoice sets
// afresh.
void p10_text(const P10Tables& t, const P10Params& p, Sink& out) {
    reports::write_whole({t.ledger}, out, [&] { p10_text_try(t, p, out); });
}

bool p10_open(P10Tables& t, const std::string& letter) {
    // The branch's stock table is opened under the alias "Stock".
    const std::string stock = letter.empty() ? std::string("Stock") : "Stockb" + letter;
    if (!open_areas({{nullptr, "Relasi", {"Relasi"}},
                     {nullptr, "Tipe", {"Tipe"}},
                     {&t.settings, "Setup", {"Setup"}},
                     {&t.stock, stock, {stock}, "Stock"}}))
        return false;
    // The ledger must be in PIUTANG3 order for settlement's seek by document number, and the
    // branch's invoice table must open; otherwise every table is closed.
    if ((t.ledger = open_ledger(books::PIUTANG3)) && (t.sales = books::open_sales_areas(letter)).invoice) return true;
    data::close_all();
    return false;
}

void P10() {
    // A failed login closes the tables and ends the entry.
    if (!shell::LOGIN_OK(shell::KUNCI("I", "3"))) {
        data::close_all();
        return;
    }
    // No branch chosen or a failed open ends the entry without a screen.
    const std::optional<std::string> letter = shell::branch_to_work_on(data::g().PERWAKILAN);
    P10Tables t;
    if (!letter || !p10_open(t, *letter)) return;
    Screen<P10Params> s = [] {
        Screen<P10Params> s("        LAPORAN P10          ", 7, 24, 13, 54);
        s.colour("GR+/B");
        s.line("      Salesman : ....        ");
        s.line("     Tgl. Jual : ..........  ");
        s.line("           s/d : ..........  ");
        s.line("  TT. s/d Tgl. : ..........  ");
        s.line("    Baris/Hal. : ..          ");
        s.code(&P10Params::sales, 8, 42, 4).reset = true;
        s.date(&P10Params::period, &Period::from, 9, 42);
        s.date(&P10Params::period, &Period::to, 10, 42);
        s.date(&P10Params::paid, 11, 42);
        s.number(&P10Params::lines, 12, 42, 50, "99");
        return s;
    }();
    Run<P10Params> r;
    // Each run of the screen writes the pages over the same opened tables.
    r.build = [&t](P10Params p) {
        produce(PagesOut{.build = [&](Sink& out) { return p10_text(t, p, out), true; },
                         .width = 191,
                         .title = "LAPORAN P-10",
                         .fixed = 27,
                         .header_lines = 5,
                         .progress = std::nullopt});
    };
    run_report(s, r);
    data::close_all();
}

}  // namespace reports::sales
