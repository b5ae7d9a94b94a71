/*
 * Prints two receivable recaps from the ledger in PIUTANG2 order, each as text pages or as a
 * workbook sheet. PL14 sums, per customer, the opening balance, the period's sales, its credits
 * split by the class digit of their payment code, and the closing balance. The Customers class
 * gathers these sums once for either output. PLPOT lists the single deduction lines of the period,
 * with a sum for each customer that has more than one line and a grand sum. Each report opens its
 * tables, shows a parameter form, leaves when either date is empty, and closes all tables at the
 * end.
 */
#include "reports/receipts/settlement_recap.h"

#include "books/payment_codes.h"
#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "shell/lookups.h"
#include "shell/spreadsheets.h"
#include "shell/login.h"
#include "data/table_access.h"

namespace reports::receipts {

namespace {

// Printed order of the amounts of a customer line.
enum Col { kOpen, kSales, kRetur, kPotongan, kBiaya, kPpn, kFsFb, kBg, kCash, kClose, kCols };
using Sums = Amounts<kCols>;

constexpr std::size_t kWidth = 222;

// The column of a credit by the class digit of its payment code. A digit outside 1 to
// 7 goes to FS & FB with the codes that have no class, so no credit is lost.
Col column_of(char digit) {
    switch (digit) {
        case '1': return kBg;
        case '2': return kCash;
        case '3': return kRetur;
        case '4': return kPotongan;
        case '5': return kBiaya;
        case '6': return kPpn;
        default: return kFsFb;
    }
}

const Pic& pic_big() { static const Pic p(" 99,999,999,999.99"); return p; }
const Pic& pic_ppn() { static const Pic p(" 999,999,999.99"); return p; }
const Pic& pic_fs() { static const Pic p(" 9,999,999,999.99"); return p; }
const Pic& pic_no() { static const Pic p("9999"); return p; }

// Prints the ten sums in Col order; PPN and FS & FB use narrower pictures than the other amounts.
void put_sums(Line& ln, const Sums& s) {
    for (int i = 0; i < kCols; ++i) {
        const Pic& p = i == kPpn ? pic_ppn() : i == kFsFb ? pic_fs() : pic_big();
        ln.num(s[static_cast<std::size_t>(i)], p);
    }
}

}  // namespace

namespace {

using Customer = CustomerSums<Sums>::Customer;

// The customers of the prefix, in code order, that have an opening balance, sales or a
// credit of some class in the period.
class Customers {
public:
    Customers(const LedgerTables& t, const Pl14Params& p);
    const std::vector<const Customer*>& listed() const { return listed_; }

private:
    CustomerSums<Sums> sums_;
    std::vector<const Customer*> listed_;
};

Customers::Customers(const LedgerTables& t, const Pl14Params& p) {
    LedgerRow l(*t.ledger);
    const Prefix company(p.company), branch(p.branch), customers(p.customer);
    const KindFilter kinds(p.company);
    const std::string from = dtos(p.period.from), to = dtos(p.period.to);
    books::ClassDigits class_digit;
    // The customer master's record count is passed to gather as the expected number of customers.
    // When gather returns false, listed_ stays empty and neither output gets customer lines.
    const std::size_t expected = static_cast<std::size_t>(t.customers->reccount());
    const bool whole = sums_.gather(l, expected, [&](LedgerRow& r, CustomerSums<Sums>& by_code) {
        const std::string_view d = r.tanggal_raw();
        // Rows are skipped when they fall after the period end, lie outside the customer, company
        // or branch prefix, or have a form the company's KindFilter does not count. Rows before
        // the period still count.
        if (d > to || !customers.match(r.relasi()) || !company.match(r.code_id()) || !branch.match(r.kdcb()) ||
            !kinds.counts(r.form()))
            return;
        Sums& c = by_code[r.relasi()];
        const Decimal db = r.debet(), cr = r.kredit();
        // Before the period, debit minus credit goes to both opening and closing. In the period,
        // the debit is a sale and the credit goes to its class column, so closing always equals
        // opening plus sales minus all credit columns. Example: opening 100, then debit 50 and
        // credit 30 of class '2', gives cash 30 and closing 120.
        if (d < from) {
            c[kOpen] += db - cr;
            c[kClose] += db - cr;
        } else {
            c[kSales] += db;
            // A zero credit, or a KTR shorter than two characters, keeps digit '7', which
            // column_of sends to FS & FB.
            char digit = '7';
            if (cr != kZero && r.ktr().size() >= 2) digit = class_digit(r.ktr().substr(0, 2));
            c[column_of(digit)] += cr;
            c[kClose] += db - cr;
        }
    });
    if (!whole) return;
    // A customer is listed when its opening, its sales or any credit column from RETUR to CASH is
    // non-zero.
    listed_ = sums_.listed([](const Sums& c) {
        bool shown = c[kOpen] != kZero || c[kSales] != kZero;
        for (int i = kRetur; i <= kCash; ++i) shown = shown || c[static_cast<std::size_t>(i)] != kZero;
        return shown;
    });
}

}  // namespace

void pl14_text(const LedgerTables& t, const Pl14Params& p, Sink& out) {
    Sums page, grand;
    Line ln;
    // Every heading, body and total line is written with style "C".
    auto put = [&](Pager& pg, std::string_view text) { pg.line(text, "C"); };
    Pager pager(
        out,
        [&](Pager& pg) {
            put(pg, ln.clear().str("REKAPITULASI PIUTANG, RELASI ").str(p.customer).view());
            put(pg, ln.clear().str("PERIODE ").date(p.period.from).str(" s/d ").date(p.period.to).view());
            put(pg, company_rule(kWidth, p.company));
            put(pg,
                "  NO. KODE      NAMA                                       SALDO         PENJUALAN             RETUR"
                "          POTONGAN             BIAYA            PPN          FS & FB                BG              CASH"
                "             SALDO");
            put(pg, rule(kWidth));
            page.clear();
        },
        [&](Pager& pg) {
            put(pg, rule(kWidth));
            ln.clear().str("pl14").to(28).str("** Sub Total **   ");
            put_sums(ln, page);
            put(pg, ln.view());
            ln.clear().blanks(28).str("** T O T A L **   ");
            put_sums(ln, grand);
            put(pg, ln.view());
        });
    pager.start();
    long number = 0;
    const Customers customers(t, p);
    for (const Customer* cp : customers.listed()) {
        const Customer& c = *cp;
        // A new page starts once the body rows reach the lines-per-page parameter; the customer
        // number keeps counting across pages.
        if (pager.rows() >= p.lines) pager.next_page();
        ln.clear().num(Decimal(++number, 0), pic_no()).str(". ").col(c.code, 9).blanks(1);
        ln.col(shell::CNM(c.code), 30);
        put_sums(ln, c.sums);
        pager.row(ln.view(), "C");
        page += c.sums;
        grand += c.sums;
    }
    pager.finish();
}

void pl14_sheet(const LedgerTables& t, const Pl14Params& p, shell::XlsReport& x) {
    std::vector<shell::XlsColumn> cols = {{"NO.", shell::XlsKind::Number, {}, 5}, {"KODE", shell::XlsKind::Code},
                                          {"NAMA"}};
    // The ten amount headings follow Col order, so each customer's sums.v fills them one to one.
    for (const char* h : {"SALDO", "PENJUALAN", "RETUR", "POTONGAN", "BIAYA", "PPN", "FS & FB", "BG", "CASH", "SALDO"})
        cols.emplace_back(h, shell::XlsKind::Amount);
    Line a, b;
    a.str("REKAP POTONGAN TT, Relasi : ").str(p.customer);
    b.str("PERIODE : ").date(p.period.from).str(" s/d ").date(p.period.to);
    // A false return from sheet or expect_rows ends the sheet with nothing more written.
    // expect_rows is told one row per customer plus the total row.
    if (!x.sheet("", {a.text(), b.text()}, cols, true)) return;
    const Customers customers(t, p);
    const std::vector<const Customer*>& list = customers.listed();
    if (!x.expect_rows(static_cast<long long>(list.size()) + 1)) return;
    long long number = 0;
    Sums grand;
    for (const Customer* cp : list) {
        const Customer& c = *cp;
        std::vector<shell::XlsValue> row = {++number, std::string(trim(c.code)),
                                            std::string(trim(shell::CNM(c.code)))};
        for (const Decimal& v : c.sums.v) row.emplace_back(v);
        x.row(row);
        grand += c.sums;
    }
    std::vector<shell::XlsValue> total = {std::monostate{}, std::monostate{}, std::string("TOTAL")};
    for (const Decimal& v : grand.v) total.emplace_back(v);
    x.total(total);
}

bool pl14_open(LedgerTables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}}, {nullptr, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG2))) return true;
    data::close_all();
    return false;
}

void PL14() {
    // Entry needs the KUNCI("L", "4") login right; on refusal all areas are closed before leaving.
    if (!shell::LOGIN_OK(shell::KUNCI("L", "4"))) {
        data::close_all();
        return;
    }
    LedgerTables t;
    if (!pl14_open(t)) return;
    Screen<Pl14Params> s = [] {
        Screen<Pl14Params> s(" REKAP POTONGAN TT", 8, 20, 15, 60);
        s.line("        Perusahaan : ....             ");
        s.line("            Relasi : .........        ");
        s.line("            Cabang : ......           ");
        s.line("           Tanggal : ..........       ");
        s.line("       s/d Tanggal : ..........       ");
        s.line("     Baris/Halaman : ...              ");
        s.code(&Pl14Params::company, 9, 42, 4).valid = company_picker();
        s.code(&Pl14Params::customer, 10, 42, 9).valid = customer_picker();
        s.code(&Pl14Params::branch, 11, 42, 6).valid = branch_picker();
        // The period starts empty.
        for (auto end : {&Period::from, &Period::to}) {
            Param& d = s.date(&Pl14Params::period, end, end == &Period::from ? 12 : 13, 42);
            // Both initial and value are set to an empty date, so r.check leaves unless the user
            // enters both dates.
            d.initial = d.value = storage::Value::date(storage::Date{});
        }
        s.number(&Pl14Params::lines, 14, 42, 50, "999");
        return s;
    }();
    Run<Pl14Params> r;
    // Either empty date ends the run instead of building.
    r.check = [](const Pl14Params& p) {
        return p.period.from.empty() || p.period.to.empty() ? Step::Leave : Step::Go;
    };
    r.build = [&t](const Pl14Params& p) {
        // excel_or_pages is given both the 222-wide page build and the PL14 workbook build.
        produce(excel_or_pages({.build = [&](Sink& out) { return pl14_text(t, p, out), true; },
                                .width = static_cast<int>(kWidth), .title = "REKAP POTONGAN TT",
                                .table = PagesOut::Table{.fixed_cols = 48, .header_lines = 6}},
                               {.stem = "PL14", .sheets = [&](shell::XlsReport& x) { return pl14_sheet(t, p, x), true; },
                                .progress = std::nullopt}));
    };
    run_report(s, r);
    data::close_all();
}

namespace {

struct Deduction {
    std::string relasi, tt, nota, tipe, ktr, nomor;
    storage::Date tanggal;
    Decimal kredit;
};

// The deduction lines of the period ("PIUT-" and "PIUT0" rows whose KTR begins with
// "D" and the code) in customer and date order.
std::vector<Deduction> deductions(storage::WorkArea& ledger, const PlpotParams& p) {
    LedgerRow l(ledger);
    const Prefix company(p.company), branch(p.branch), customers(p.customer), code(p.code);
    const std::string from = dtos(p.period.from), to = dtos(p.period.to);
    std::vector<Deduction> out;
    // The walk starts at the customer prefix and ends at the first row whose RELASI leaves it, so
    // the result follows the ledger's order.
    l.area().seek(customers.text(), true);
    for (; !l.eof() && customers.match(l.relasi()); l.skip()) {
        if (!company.match(l.code_id()) || !branch.match(l.kdcb())) continue;
        if (l.form() != books::kPiutMinus && l.form() != books::kPiutZero) continue;
        const std::string_view d = l.tanggal_raw();
        // Both ends of the period are inclusive.
        if (d < from || d > to) continue;
        const std::string_view ktr = l.ktr();
        // KTR must begin with "D" and also with the typed code prefix.
        if (ktr.substr(0, 1) != "D" || !code.match(ktr)) continue;
        out.push_back({std::string(l.relasi()), std::string(l.tt()), std::string(l.nota()), std::string(l.tipe()),
                       std::string(ktr), std::string(l.nomor()), l.tanggal(), l.kredit()});
    }
    return out;
}

constexpr std::size_t kPotWidth = 141;
const Pic& pic_pot() { static const Pic p(" 999,999,999.99 "); return p; }
const Pic& pic_sum() { static const Pic p(" 9,999,999,999.99"); return p; }

}  // namespace

void plpot_text(const LedgerTables& t, const PlpotParams& p, Sink& out) {
    // running is the grand sum so far; the footer prints it on each page.
    Decimal running = kZero;
    Line ln;
    Pager pager(
        out,
        [&](Pager& pg) {
            pg.line("PERINCIAN POTONGAN TT");
            pg.line("");
            pg.line(ln.clear().str("PERIODE : ").date(p.period.from).str(" s/d ").date(p.period.to).view());
            pg.line(rule(kPotWidth));
            pg.line(" No. Tanggal    Nomor   Nomor            Kode      Nama                                  Nominal"
                    " Keterangan              NOMOR               ");
            pg.line("     TT         TT      Nota             Relasi    Relasi                               Potongan"
                    " Potongan                                    ");
            pg.line(rule(kPotWidth));
        },
        [&](Pager& pg) {
            pg.line(rule(kPotWidth));
            pg.line(ln.clear().blanks(72).str("Jumlah ").num(running, pic_sum()).view());
        });
    pager.start();
    auto body = [&](std::string_view text) {
        pager.row(text);
    };
    Decimal sum = kZero;
    int count = 0, number = 0;
    std::string current;
    // Closes a customer group and does nothing when its sum is zero. Otherwise a group of two or
    // more lines gets a dashed rule, a sum line and a blank line, and then the sum, line count and
    // number reset so the next customer's numbering restarts at 1. Example: lines of 10 and 15
    // print Jumlah 25.
    auto customer_end = [&] {
        if (sum == kZero) return;
        if (count > 1) {
            body(rule(kPotWidth, '-'));
            body(ln.clear().blanks(63).str("Jumlah ").str(current).num(sum, pic_sum()).view());
            body("");
        }
        sum = kZero;
        count = number = 0;
    };
    for (const Deduction& d : deductions(*t.ledger, p)) {
        // A change of RELASI closes the previous customer before the new one's first line.
        if (d.relasi != current) {
            customer_end();
            current = d.relasi;
        }
        // The page check comes only before a detail line; sum lines from customer_end follow
        // without one.
        if (pager.rows() >= p.lines) pager.next_page();
        ln.clear().num(Decimal(++number, 0), pic_no()).blanks(1).date(d.tanggal).blanks(1).col(d.tt, 7).blanks(1);
        ln.col(d.nota, 13).blanks(1).col(d.tipe, 2).blanks(1).col(d.relasi, 9).blanks(1);
        ln.col(shell::CNM(d.relasi), 30).num(d.kredit, pic_pot()).col(d.ktr, 24).col(d.nomor, 20);
        body(ln.view());
        sum += d.kredit;
        running += d.kredit;
        ++count;
    }
    // The last customer is closed after the loop.
    customer_end();
    pager.finish();
}

void plpot_sheet(const LedgerTables& t, const PlpotParams& p, shell::XlsReport& x) {
    using shell::XlsKind;
    Line a, b;
    a.str("PERINCIAN POTONGAN TT, Relasi : ").str(p.customer);
    b.str("PERIODE : ").date(p.period.from).str(" s/d ").date(p.period.to);
    if (!x.sheet("", {a.text(), b.text()},
                 {{"NO.", XlsKind::Number, {}, 5}, {"TANGGAL", XlsKind::Date}, {"NOMOR TT", XlsKind::Code},
                  {"NOMOR NOTA", XlsKind::Code}, {"TYPE"}, {"RELASI", XlsKind::Code}, {"NAMA"},
                  {"NOMINAL", XlsKind::Amount}, {"KETERANGAN"}, {"NOMOR", XlsKind::Code}},
                 true))
        return;
    const std::vector<Deduction> list = deductions(*t.ledger, p);
    // Reserves twice the number of lines plus one: at most one group row per line, plus the total
    // row.
    if (!x.expect_rows(static_cast<long long>(list.size()) * 2 + 1)) return;
    long long number = 0;
    Decimal sum = kZero, grand = kZero;
    int count = 0;
    std::string current;
    auto customer_end = [&] {
        if (sum == kZero) return;
        // The group row puts "JUMLAH" and the customer code in the NAMA column and the sum under
        // NOMINAL, only for customers with more than one line.
        if (count > 1)
            x.group({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                     std::monostate{}, "JUMLAH " + std::string(trim(current)), sum},
                    36);
        sum = kZero;
        count = 0;
    };
    auto text = [](std::string_view s) { return shell::XlsValue(std::string(trim(s))); };
    for (const Deduction& d : list) {
        if (d.relasi != current) {
            customer_end();
            current = d.relasi;
        }
        x.row({++number, d.tanggal, text(d.tt), text(d.nota), text(d.tipe), text(d.relasi), text(shell::CNM(d.relasi)),
               d.kredit, text(d.ktr), text(d.nomor)});
        sum += d.kredit;
        grand += d.kredit;
        ++count;
    }
    customer_end();
    // The grand total uses the same placement as the group rows.
    x.total({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
             std::monostate{}, std::string("JUMLAH"), grand});
}

bool plpot_open(LedgerTables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}}, {nullptr, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG2))) return true;
    data::close_all();
    return false;
}

void PLPOT() {
    // Unlike PL14, PLPOT has no login check and the dates keep the form's defaults.
    LedgerTables t;
    if (!plpot_open(t)) return;
    Screen<PlpotParams> s = [] {
        Screen<PlpotParams> s("        Perincian Potongan TT         ", 7, 20, 15, 60);
        s.line("        Perusahaan : ....             ");
        s.line("            Relasi : .........        ");
        s.line("            Cabang : ......           ");
        s.line("           Tanggal : ..........       ");
        s.line("       s/d Tanggal : ..........       ");
        s.line("     Kode Potongan : ..               ");
        s.line("     Baris/Halaman : ...              ");
        s.code(&PlpotParams::company, 8, 42, 4).valid = company_picker();
        s.code(&PlpotParams::customer, 9, 42, 9).valid = customer_picker();
        s.code(&PlpotParams::branch, 10, 42, 6).valid = branch_picker();
        s.date(&PlpotParams::period, &Period::from, 11, 42);
        s.date(&PlpotParams::period, &Period::to, 12, 42);
        s.code(&PlpotParams::code, 13, 42, 2);
        // Lines per page takes a two-digit picture, while PL14 allows three.
        s.number(&PlpotParams::lines, 14, 42, 50, "99");
        return s;
    }();
    Run<PlpotParams> r;
    r.check = [](const PlpotParams& p) {
        return p.period.from.empty() || p.period.to.empty() ? Step::Leave : Step::Go;
    };
    r.build = [&t](const PlpotParams& p) {
        produce(excel_or_pages({.build = [&](Sink& out) { return plpot_text(t, p, out), true; },
                                .width = static_cast<int>(kPotWidth), .title = "REKAP POTONGAN TT",
                                .progress = std::nullopt, .table = PagesOut::Table{.fixed_cols = 48, .header_lines = 8}},
                               {.stem = "PLPOT", .sheets = [&](shell::XlsReport& x) { return plpot_sheet(t, p, x), true; },
                                .progress = std::nullopt}));
    };
    run_report(s, r);
    data::close_all();
}

}  // namespace reports::receipts
