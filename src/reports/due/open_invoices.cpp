/*
 * Lists the open invoices as of a date (PL12), as text pages or a spreadsheet, and recaps balances
 * by invoice age for a customer range (LBDBT). each_open makes one pass over the ledger in record
 * order. It folds each row into an OpenSums for its invoice, turns each invoice into an Open,
 * filters it against the parameters, and hands it to the invoice callback, with customer_end
 * called whenever the customer changes. pl12_text holds each printed line back until the next one,
 * so it can append the customer's balance to that customer's last line; pl12_sheet writes rows
 * directly and adds a sum row per customer. lbdbt_lines collects the matching customers from
 * Relasi first, then walks each one's invoices into five age bands of five years. PL12 and LBDBT
 * each open their tables, show their screen and close everything when done.
 */
#include "reports/due/open_invoices.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "books/ledger.h"
#include "reports/kernel/invoices.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/scan.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/table_access.h"
#include "data/text.h"

namespace reports::due {

namespace {


// One invoice's figures as given to the callbacks. each_open reuses a single instance, so the
// pointer in Listed is valid only during the call.
struct Open {
    Decimal piutang = kZero, bayar = kZero, retur = kZero, saldo = kZero;
    Date tempo;
    std::string jurnal, ktr;
};

// What the invoice callback receives: the head and figures of one listed invoice, plus its balance
// converted with the rate from KTR.
struct Listed {
    const InvoiceHead* head;
    const Open* inv;
    Decimal usd;
};

// An invoice's sums gathered from its rows in record order. Of the fields a walk in
// PIUTANG1 order (date, then record number) takes from one row, JURNAL and KTR come
// from the first row and TEMPO from the last counted "PIUT+" row: each kept with the
// place of its row (DTOS(TANGGAL) and the record number as bytes). Parts of an invoice
// add up with +=.
struct OpenSums {
    Decimal piutang = kZero, bayar = kZero, retur = kZero, saldo = kZero;
    DatedPlace first_at, tempo_at;
    bool has_first = false, has_tempo = false;
    std::int32_t tempo = 0;
    InlineText<books::kJurnalWidth> jurnal;
    InlineText<books::kKtrWidth> ktr;

    // Records the row whose JURNAL and KTR the invoice shows, with its place so that parts can
    // later be compared.
    void take_first(const DatedPlace& at, std::string_view j, std::string_view k) {
        has_first = true;
        first_at = at;
        jurnal.assign(j);
        ktr.assign(k);
    }
    // Records the due date, in days, of the latest counted PIUT+ row, with its place.
    void take_tempo(const DatedPlace& at, std::int32_t days) {
        has_tempo = true;
        tempo_at = at;
        tempo = days;
    }
    OpenSums& operator+=(const OpenSums& o) {
        piutang += o.piutang;
        bayar += o.bayar;
        retur += o.retur;
        saldo += o.saldo;
        // When parts are merged, the earlier first row wins. A part that has one always replaces a
        // part that has none.
        if (o.has_first && (!has_first || o.first_at < first_at)) take_first(o.first_at, o.jurnal.view(), o.ktr.view());
        // When parts are merged, the later PIUT+ row wins, so the due date is the one from the
        // last such row in PIUTANG1 order.
        if (o.has_tempo && (!has_tempo || tempo_at < o.tempo_at)) take_tempo(o.tempo_at, o.tempo);
        return *this;
    }
};

// The invoices listed, in PIUTANG1 order; `customer_end(code)` after each customer
// that had invoices in the ledger. The invoices are gathered in one pass in record
// order (scan_invoices): walking the index reads every record on its own.
template <class InvFn, class EndFn>
bool each_open(storage::WorkArea& a, const Pl12Params& p, InvFn&& invoice, EndFn&& customer_end) {
    LedgerRow l(a);
    // The JURNAL field index is looked up once and read through it for every row.
    const int f_jurnal = a.field("JURNAL");
    // "Include TN" counts every "PIUT" kind, as company "02  " does.
    const KindFilter kinds(p.include_tn ? std::string_view("02  ") : std::string_view(p.company));
    const Prefix company(p.company), branch(p.branch), nota(p.nota), types(p.tipe), sales(p.sales),
        customers(p.customer);
    const Exclusion except_sales(p.except_sales), hidden(p.hide_types);
    // The cut-off as a dtos string, compared with tanggal_raw(), so rows after p.date drop out of
    // the sums.
    const std::string cut = dtos(p.date);
    Open inv;
    std::string current;
    bool any = false;
    const bool found = scan_invoices<OpenSums>(
        l, customers,
        [&](LedgerRow& r, OpenSums& o, std::uint32_t rec) {
            const DatedPlace at(r.tanggal_raw(), rec);
            // JURNAL and KTR come from the earliest row of the invoice whatever its kind, date or
            // company, since this happens before any filter.
            if (!o.has_first || at < o.first_at) o.take_first(at, a.raw(f_jurnal), r.ktr());
            if (!kinds.counts(r.form())) return;
            // The due date is taken before the date and company filters, so a PIUT+ row after the
            // cut-off or of another branch still sets it.
            if (r.form() == books::kPiutPlus && (!o.has_tempo || o.tempo_at < at))
                o.take_tempo(at, r.tempo().days());
            // Rows after the cut-off, or outside the company, branch or NOTA prefix, add nothing
            // to the four sums.
            if (r.tanggal_raw() > cut || !company.match(r.code_id()) || !branch.match(r.kdcb()) ||
                !nota.match(r.nota()))
                return;
            o.piutang += r.debet();
            if (!r.kredit().is_zero()) {
                // A credit whose KTR starts with R counts as a return; every other credit counts
                // as a payment, so no deduction bucket exists here.
                if (r.ktr().substr(0, 1) == "R") o.retur += r.kredit();
                else o.bayar += r.kredit();
            }
            // The balance is debit less credit over the counted rows, so it equals PIUTANG less
            // BAYAR less RETUR.
            o.saldo += r.debet() - r.kredit();
        },
        [&](const InvoiceHead& h, const OpenSums& o) {
            // The previous customer is closed only when the customer code changes; the last one is
            // closed after the scan.
            if (any && h.relasi != current) customer_end(current);
            current = h.relasi;
            any = true;
            inv.piutang = o.piutang;
            inv.bayar = o.bayar;
            inv.retur = o.retur;
            inv.saldo = o.saldo;
            // An invoice with no counted PIUT+ row gets an empty due date.
            inv.tempo = o.has_tempo ? Date::from_days(o.tempo) : Date{};
            inv.jurnal.assign(o.jurnal.view());
            inv.ktr.assign(o.ktr.view());
            // Type, sales prefix, excluded sales, visible balance, hidden types and the start date
            // are checked on the head, not on each row.
            const bool listed = types.match(h.tipe) && sales.match(h.sales) && !except_sales.excludes(h.sales) &&
                                visible(inv.saldo) && !hidden.excludes(h.tipe) && !(h.tanggal < p.from) &&
                                (!p.titipan_only || inv.jurnal.rfind("TITIP TAGIH", 0) == 0);
            if (listed) {
                // in the currency of the exchange rate that begins KTR; zero without one
                const Decimal usd = Decimal::quotient(inv.saldo, data::leading_number(inv.ktr), 2);
                invoice(Listed{&h, &inv, usd});
            }
        });
    if (any) customer_end(current);
    // Both pl12 writers return false on a false result here and write no totals.
    return found;
}

const Pic& pic_saldo() { return pic::amount_sp(); }
const Pic& pic_retur() { static const Pic p(" 999,999,999.99"); return p; }
const Pic& pic_usd() { static const Pic p(" 9,999,999,999.99 "); return p; }
const Pic& pic_usd_sum() { static const Pic p(" 9,999,999,999.99"); return p; }
const Pic& pic_cust_usd() { static const Pic p(" 99,999,999.99"); return p; }

// The name and town of the customer listed last, looked up once per customer.
class NameAndTown {
public:
    // The name and town are looked up through shell::CNM and shell::CKT only when the customer
    // differs from the previous call; consecutive invoices of one customer reuse them.
    void of(const std::string& code) {
        if (looked_ && code == code_) return;
        code_ = code;
        looked_ = true;
        name_ = shell::CNM(code);
        town_ = shell::CKT(code);
    }
    const std::string& name() const { return name_; }
    const std::string& town() const { return town_; }

private:
    std::string code_, name_, town_;
    bool looked_ = false;
};

// Running sums for a page, a customer or the whole report. Each add() takes one invoice with its
// converted amount.
struct Five {
    Decimal piutang = kZero, bayar = kZero, retur = kZero, saldo = kZero, usd = kZero;
    void add(const Open& o, Decimal u) {
        piutang += o.piutang;
        bayar += o.bayar;
        retur += o.retur;
        saldo += o.saldo;
        usd += u;
    }
};

constexpr std::size_t kPl12Width = 185;

// The company's first name line from GENERAL (empty for no company).
std::string company_line(const std::string& company) {
    std::vector<std::string> slots(3);
    std::string id = company;
    if (std::string(trim(id)).empty()) return {};
    shell::CID(id, slots, "gr+/br", true);
    return slots[0];
}

}  // namespace

// Each invoice line is held in pending and written only when the next line arrives, or at the end,
// because the customer's balance may still be appended to it.
bool pl12_text(const LedgerTables& t, const Pl12Params& p, Sink& out) {
    const std::string first_line = company_line(p.company);
    Five page, total, customer;
    int listed = 0;
    std::string pending;
    bool has_pending = false;
    Line ln;
    // The first lambda writes the page heading. The second writes, at each page foot, the page
    // sub-total and the running total, then clears the page sums.
    Pager pager(
        out,
        [&](Pager& pg) {
            pg.line(first_line);
            ln.clear().str("PIUTANG BELUM LUNAS, RELASI :").str(p.customer).str("  Tipe : ").str(p.tipe);
            pg.line(ln.str(", Per Tanggal : ").date(p.date).view());
            pg.line(company_rule(kPl12Width, p.company));
            pg.line("TANGGAL    NOMOR NOTA      ID   TP SLS  KODE      NAMA PELANGGAN           KOTA                   "
                    "PIUTANG        PEMBAYARAN          RETUR             SALDO              USD TG_TEMPO   ");
            pg.line(rule(kPl12Width));
        },
        [&](Pager& pg) {
            pg.line(rule(kPl12Width));
            auto sums = [&](const Five& f) {
                ln.num(f.piutang, pic::amount()).num(f.bayar, pic::amount_sp()).num(f.retur, pic_retur());
                ln.num(f.saldo, pic_saldo()).num(f.usd, pic_usd_sum());
            };
            // Both foot lines pad their captions to column 72 before the amounts.
            ln.clear().str("pl12").to(72).str("** Sub Total **  ");
            sums(page);
            pg.line(ln.view());
            ln.clear().to(72).str("** T O T A L **  ");
            sums(total);
            pg.line(ln.view());
            // Clearing the page sums here makes each page's sub-total cover only the lines of that
            // page.
            page = Five{};
        });
    auto flush = [&] {
        if (has_pending) pager.line(pending);
        has_pending = false;
    };
    bool started = false;
    NameAndTown names;
    const bool found = each_open(
        *t.ledger, p,
        [&](const Listed& x) {
            // The previous line is written first, so only the newest line can still receive a
            // customer balance.
            flush();
            // The pager starts with the first listed invoice. When there is none, it is started
            // after the scan so that the heading and footer still appear.
            if (!started) {
                pager.start();
                started = true;
            } else if (pager.rows() >= std::max(1, p.lines)) {
                pager.next_page();
            }
            const InvoiceHead& h = *x.head;
            const Open& o = *x.inv;
            ln.clear().date(h.tanggal).blanks(1).col(h.nota, 15).blanks(1).col(h.code_id, 4).blanks(1).col(h.tipe, 2);
            names.of(h.relasi);
            ln.blanks(1).col(h.sales, 4).blanks(1).col(h.relasi, 9).blanks(1).col(names.name(), 25);
            ln.blanks(1).col(names.town(), 12);
            ln.num(o.piutang, pic::amount_sp()).num(o.bayar, pic::amount_sp()).num(o.retur, pic_retur());
            ln.num(o.saldo, pic_saldo()).num(x.usd, pic_usd()).date(o.tempo);
            pending = ln.text();
            has_pending = true;
            pager.count_ahead();  // the line, written once its customer's next line is known
            page.add(o, x.usd);
            total.add(o, x.usd);
            customer.add(o, x.usd);
            ++listed;
        },
        [&](const std::string&) {
            // The customer balance is appended only when the customer listed invoices and its
            // balance rounded to two decimals is nonzero. For example, invoices of 300 and -300
            // leave nothing appended.
            if (listed > 0 && has_pending && !customer.saldo.rescaled(2).is_zero()) {
                ln.clear().str(" => ").num(customer.saldo, pic_saldo()).str(" => ").num(customer.usd, pic_cust_usd()).str(" Us");
                pending += ln.text();
            }
            customer = Five{};
            listed = 0;
        });
    // On a false scan result, the pager is neither flushed nor finished.
    if (!found) return false;
    flush();
    if (!started) pager.start();
    pager.finish();
    return true;
}

bool pl12_sheet(const LedgerTables& t, const Pl12Params& p, sheet::Workbook& wb) {
    wb.set_font("Arial", 10);
    // Written out row by row, the block bordered as its rows go.
    wb.stream_rows();
    wb.column_width(1, 1, 12);
    // Columns 10 to 13 hold the amounts, shown with two decimals and with negatives red and in
    // parentheses.
    wb.column_format(10, 13, "#,##0.00_);[Red](#,##0.00)");
    wb.borders_from(4, 1, 13, sheet::kThin);
    wb.text(1, 1, "PIUTANG BELUM LUNAS, RELASI :" + p.customer + "  Tipe : " + p.tipe);
    wb.text(2, 1, "per Tanggal " + p.date.dmy());
    wb.font_size(1, 1, 2, 1, 12);
    wb.bold(1, 1, 2, 13);
    const char* heads[] = {"RELASI", "NAMA",    "KOTA",  "TANGGAL", "NOTA",       "TYPE",  "SALES",
                           "ID",     "TG TEMPO", "PIUTANG", "PEMBAYARAN", "RETUR", "SALDO"};
    for (int c = 0; c < 13; ++c) wb.text(4, c + 1, heads[c]);
    wb.center(4, 1, 4, 13);
    wb.bold(4, 1, 4, 13);
    int row = 5, listed = 0;
    Five customer, total;
    // Dates that are empty or earlier than kFirst are written as empty cells rather than as dates.
    static const Date kFirst = *Date::from_ymd(1900, 1, 1);
    auto put_date = [&](int col, Date d) {
        if (d.empty() || d < kFirst) wb.empty(row, col);
        else wb.date(row, col, d);
    };
    // The four amounts go to columns 10 to 13; the converted amount is not written to the sheet.
    auto put_sums = [&](const Five& f) {
        wb.number(row, 10, f.piutang);
        wb.number(row, 11, f.bayar);
        wb.number(row, 12, f.retur);
        wb.number(row, 13, f.saldo);
    };
    NameAndTown names;
    const bool found = each_open(
        *t.ledger, p,
        [&](const Listed& x) {
            const InvoiceHead& h = *x.head;
            const Open& o = *x.inv;
            wb.text(row, 1, rtrim(h.relasi));
            names.of(h.relasi);
            wb.text(row, 2, rtrim(names.name()));
            wb.text(row, 3, rtrim(names.town()));
            put_date(4, h.tanggal);
            wb.text(row, 5, rtrim(h.nota));
            wb.text(row, 6, rtrim(h.tipe));
            wb.text(row, 7, rtrim(h.sales));
            wb.text(row, 8, rtrim(h.code_id));
            put_date(9, o.tempo);
            Five one;
            one.add(o, x.usd);
            put_sums(one);
            ++row;
            customer.add(o, x.usd);
            total.add(o, x.usd);
            ++listed;
            // The NOTA and due date of each row are shown on screen row 24, padded to 80
            // characters, while the sheet is filled.
            shell::CETAK(24, 0, pad(std::string(rtrim(h.nota)) + " " + o.tempo.dmy(), 80));
        },
        [&](const std::string&) {
            // A customer sum row is written only when the customer had more than one row; the
            // captions sit in column 9.
            if (listed > 1) {
                wb.text(row, 9, "Jumlah");
                put_sums(customer);
                ++row;
            }
            customer = Five{};
            listed = 0;
        });
    if (!found) return false;
    // The TOTAL row follows the last data row directly and ends the bordered block.
    wb.text(row, 9, "TOTAL");
    put_sums(total);
    wb.autofit(2, 13);
    wb.borders_to(row);
    return true;
}

// Opens the customer, setup, general and type tables, then the PIUTANG1 ledger. When the ledger
// fails to open, the others are closed again.
bool pl12_open(LedgerTables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}},
                     {nullptr, "Tipe", {"Tipe"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

// ---- LBDBT ---------------------------------------------------------------------------

bool lbdbt_open(LedgerTables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}}})) return false;
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

// For each customer whose code matches the prefix, sums the invoice balances up to the date into a
// total and five age bands. Only customers with a nonzero total are printed, numbered in order.
bool lbdbt_lines(const LedgerTables& t, const LbdbtParams& p, Sink& out) {
    storage::WorkArea& rel = *t.customers;
    const int f_rel = rel.field("RELASI"), f_nama = rel.field("NAMA");
    const Prefix customers(p.customer);
    // Relasi is sought on the prefix; when no code begins with it there is no report and false is
    // returned.
    if (!rel.seek(customers.text())) return false;
    LedgerRow l(*t.ledger);
    const std::string type(trim(p.tipe));
    const std::string cut = dtos(p.date);
    const int y = p.date.year();
    static const Pic pic_year("9999");
    static const Pic pic_amt(" 999,999,999,999");
    static const Pic pic_no("999 ");
    using Six = Amounts<6>;  // TOTAL and the five bands
    Six grand;
    constexpr std::size_t kWidth = 140;
    Line ln;
    int number = 0;
    auto year = [](int v) { return pic_year(Decimal(v, 0)); };
    Pager pager(
        out,
        [&](Pager& pg) {
            ln.clear().str("REKAP PIUTANG BELUM LUNAS TIPE ").str(p.tipe).str(" per TANGGAL ").date(p.date);
            pg.line(ln.view(), "C");
            pg.line(rule(kWidth), "C");
            ln.clear().str("NO. KODE      NANA                                     TOTAL");
            // For a report year Y, the band captions read Y-4 to Y, Y-9 to Y-5, Y-14 to Y-10 and
            // Y-19 to Y-15, then <= Y-20.
            for (int b = 0; b < 4; ++b) ln.str("     ").str(year(y - 5 * b - 4)).str(" - ").str(year(y - 5 * b));
            ln.str("          <=").str(year(y - 20));
            pg.line(ln.view(), "C");
            pg.line(rule(kWidth), "C");
        },
        [&](Pager& pg) {
            pg.line(rule(kWidth), "C");
            ln.clear().str("   ").blanks(9).str(" ").str("                      JUMLAH : ");
            for (std::size_t i = 0; i < 6; ++i) ln.num(grand[i], pic_amt);
            pg.line(ln.view(), "C");
        });
    pager.start();
    // Codes are collected first: the customers' invoices move RELASI's neighbour PIUTANG only.
    std::vector<std::pair<std::string, std::string>> list;
    // Codes are read in Relasi order from the sought position until the first one that no longer
    // matches the prefix.
    for (; !rel.eof() && customers.match(rel.raw(f_rel)); rel.skip(1))
        list.emplace_back(std::string(rel.raw(f_rel)), std::string(rel.raw(f_nama)));
    int turn = 0;
    for (const auto& [code, name] : list) {
        Six sums;
        Decimal balance = kZero;
        bool counts = false;
        walk_customer_invoices(
            l, code,
            [&](const InvoiceHead& h) {
                balance = kZero;
                // The ledger stands on the invoice's first row here.
                counts = l.form() != books::kPiutP && std::string_view(trim(h.tipe)).substr(0, type.size()) == type;
            },
            [&](LedgerRow& r, const InvoiceHead&) {
                // Only rows up to the cut-off add to the balance, as debit less credit.
                if (r.tanggal_raw() <= cut) balance += r.debet() - r.kredit();
            },
            [&](const InvoiceHead& h) {
                if (!counts) return;
                sums[0] += balance;
                // The age is the report year less the invoice year. Ages 0 to 4 go to band 1, 5 to
                // 9 to band 2, and so on, with 20 or more in band 5; for example, age 12 goes to
                // band 3. A negative age adds to TOTAL only.
                const int age = y - h.tanggal.year();
                if (age >= 0) sums[static_cast<std::size_t>(1 + std::min(age / 5, 4))] += balance;
            });
        (void)(shell::TEST)(turn, 24, 79);
        // A customer with a zero total is skipped and takes no number.
        if (sums[0].is_zero()) continue;
        if (pager.rows() >= std::max(1, p.lines)) pager.next_page();
        ln.clear().num(Decimal(++number, 0), pic_no).col(code, 9).blanks(1).col(name, 30);
        for (std::size_t i = 0; i < 6; ++i) ln.num(sums[i], pic_amt);
        pager.row(ln.view(), "C");
        grand += sums;
    }
    pager.finish();
    return true;
}

namespace {

// Each label call draws its text on the next row, starting at 9, and returns that row for the
// field at column 42.
Screen<Pl12Params> pl12_screen() {
    Screen<Pl12Params> s(" PIUTANG BELUM LUNAS per TANGGAL ", 8, 20, 22, 60);
    int row = 9;
    auto label = [&](const char* text) { s.line(text); return row++; };
    s.code(&Pl12Params::company, label("        Perusahaan : ....             "), 42, 4).valid = company_picker();
    s.code(&Pl12Params::customer, label("            Relasi : .........        "), 42, 9).valid = customer_picker();
    s.code(&Pl12Params::nota, label("        Nomer Nota :                  "), 42, 20, {}, -1, "@!S10");
    s.code(&Pl12Params::branch, label("            Cabang : ......           "), 42, 6).valid = branch_picker();
    Param& from = s.date(&Pl12Params::from, label("       Tg Sj Mulai :                  "), 42);
    // The start date begins empty, both as the initial value and as the current one.
    from.initial = from.value = storage::Value::date(storage::Date{});
    s.date(&Pl12Params::date, label("           Tanggal : ..........       "), 42);
    s.code(&Pl12Params::sales, label("             Sales : ...              "), 42, 4);
    s.code(&Pl12Params::except_sales, label("     Kecuali Sales :                  "), 42, 50, {}, -1, "@!S10");
    s.code(&Pl12Params::tipe, label("      Tipe Piutang : .                "), 42, 2).valid = type_picker();
    s.code(&Pl12Params::hide_types, label("   Yang tak Tampil : .                "), 42, 10);
    s.yesno(&Pl12Params::include_tn, label("        Include TN : .                "), 42, false);
    s.yesno(&Pl12Params::titipan_only, label("      Titipan Saja :                  "), 42, false);
    s.number(&Pl12Params::lines, label("     Baris/Halaman : ...              "), 42, 50, "999");
    return s;
}

Screen<LbdbtParams> lbdbt_screen() {
    Screen<LbdbtParams> s("  REKAP PIUTANG by TIPE  ", 7, 26, 12, 52);
    s.line("  Relasi  :              ");
    s.line("  Tipe    :              ");
    s.line("  Tanggal : ..........   ");
    s.line("  Brs/Hal :              ");
    s.code(&LbdbtParams::customer, 8, 39, 9);
    Param& tipe = s.code(&LbdbtParams::tipe, 9, 39, 2);
    // The type starts as "B " both as the initial value and as the current one.
    tipe.initial = tipe.value = storage::Value::text("B ");
    s.date(&LbdbtParams::date, 10, 39);
    s.number(&LbdbtParams::lines, 11, 39, 55, "99");
    return s;
}

}  // namespace

void PL12() {
    // The report runs only when shell::LOGIN_OK accepts shell::KUNCI("L", "4"); otherwise the
    // tables are closed and nothing is shown.
    if (!shell::LOGIN_OK(shell::KUNCI("L", "4"))) {
        data::close_all();
        return;
    }
    LedgerTables t;
    if (!pl12_open(t)) return;
    Screen<Pl12Params> screen = pl12_screen();
    Run<Pl12Params> r;
    // The input is taken only when the trimmed customer can be sought in the ledger; otherwise the
    // screen asks again.
    r.check = [&t](const Pl12Params& p) {
        return t.ledger->seek(std::string(trim(p.customer))) ? Step::Go : Step::Again;
    };
    r.build = [&t](const Pl12Params& p) {
        produce(Output{
            .title = "Output Laporan",
            .buttons = {"Monitor", "Excell", "Batal"},
            .pages = {.build = [&](Sink& out) { return pl12_text(t, p, out), true; },
                      .width = 230, .title = "PIUTANG BELUM LUNAS : " + std::string(trim(p.customer)), .fixed = 25,
                      .header_lines = 5},
            // The sheet writes its own row 24.
            .book = {.stem = "SALDO", .fill = [&](sheet::Workbook& wb) { return pl12_sheet(t, p, wb), true; },
                     .progress = ProgressLine{""}},
        });
    };
    run_report(screen, r);
    data::close_all();
}

void LBDBT() {
    LedgerTables t;
    if (!lbdbt_open(t)) return;
    Screen<LbdbtParams> screen = lbdbt_screen();
    Run<LbdbtParams> r;
    // The input is taken only when the trimmed customer prefix can be sought in Relasi; otherwise
    // the screen asks again.
    r.check = [&t](const LbdbtParams& p) {
        return t.customers->seek(std::string(trim(p.customer))) ? Step::Go : Step::Again;
    };
    r.build = [&t](LbdbtParams p) {
        produce(PagesOut{.build = [&](Sink& out) { return lbdbt_lines(t, p, out), true; },
                         .width = 140,
                         .title = "BAD DEBT",
                         .progress = std::nullopt,
                         .table = PagesOut::Table{.left_margin = 10, .fixed_cols = 0, .header_lines = 5}});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::due
