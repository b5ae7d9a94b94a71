/*
 * Builds the receipt recaps of a period from the PIUTANG1 ledger. each_invoice gathers each
 * invoice's rows into InvoiceSums, splits its receipts into KREDIT and TUNAI once the invoice head
 * is known, and hands a twelve-column Recap per invoice to a callback. pl7_text adds those recaps
 * to a row per receivable type; pl7o_text adds them to a row per salesman and a total row. Both
 * write the same heading and legend around their rows. run needs pl7_open to succeed before the
 * screen is shown, and every build reads the areas it opened.
 */
#include "reports/receipts/receipt_recaps.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <vector>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/scan.h"
#include "reports/receipts/receipt_realisation.h"
#include "screen/screen.h"
#include "shell/lookups.h"
#include "shell/login.h"
#include "data/table_access.h"

namespace reports::receipts {

namespace {

// The twelve sums of a recap row: the KREDIT receipts (total, giro, cash, return,
// deduction), the same for TUNAI, the cash sales and the period's debit not yet paid.
enum { kKredit = 0, kTunai = 5, kJumlah = 0, kBg = 1, kCash = 2, kRetur = 3, kPotongan = 4, kPenjCash = 10,
       // Columns are block plus class: kTunai + kCash is 5 + 2 = 7, the TUNAI cash sum, while
       // PENJ. CASH and BLM ADA TT follow both blocks at 10 and 11.
       kBlmAdaTt = 11, kRecapColumns = 12 };
using Recap = Amounts<kRecapColumns>;

// Year and month of a date as one number (-1 for an empty date).
int month_key(storage::Date d) { return d.empty() ? -1 : d.year() * 12 + d.month() - 1; }

// The receipt sums of an invoice's rows by receipt class: the total, then giro, cash,
// return and deduction.
enum { kAll = 0, kClasses = 5 };
// In cents (the ledger's amounts have two decimals): an invoice's sums are held by the
// million and written to sorted runs, so they are kept small.
struct ClassSums {
    // Index kAll holds the total; indices 1 to 4 equal kBg..kPotongan, so a class from
    // receipt_class indexes the array directly.
    std::array<std::int64_t, kClasses> v{};
    std::int64_t& operator[](std::size_t i) { return v[i]; }
    std::int64_t operator[](std::size_t i) const { return v[i]; }
    void clear() { v.fill(0); }
    ClassSums& operator+=(const ClassSums& o) {
        for (std::size_t i = 0; i < kClasses; ++i) v[i] += o.v[i];
        return *this;
    }
};

// Takes the class from the first character of the KTR code; any other code, or an empty one, gives
// -1, and such a receipt then counts in the total only.
int receipt_class(std::string_view ktr) {
    switch (ktr.empty() ? ' ' : ktr[0]) {
        case 'B': return kBg;
        case 'C': return kCash;
        case 'R': return kRetur;
        case 'D': return kPotongan;
        default: return -1;
    }
}

// An invoice's part of the recap, gathered from its rows in record order. Where a
// receipt counts (KREDIT or TUNAI) depends on the invoice's head, its earliest row, known
// only when every row is in: so the receipts are kept whole, those of the month of the
// earliest row seen so far, and those of the period's last month. Parts add up with +=.
struct InvoiceSums {
    // all holds every receipt that passed the filters, first_month those of the month in first,
    // end_month those dated in the period's last month.
    ClassSums all, first_month, end_month;
    // Debit of the rows passing the filters, whether or not they carry a receipt number.
    std::int64_t debit = 0;
    std::int32_t first = std::numeric_limits<std::int32_t>::max();         // month of the earliest row
    std::int32_t last_receipt = std::numeric_limits<std::int32_t>::min();  // month of the latest receipt
    // Called for every row, filtered or not, so first ends as the month of the invoice's earliest
    // row; an undated row gives -1, lower than any dated month. A new earlier month drops the
    // receipts gathered for the later one.
    void month_seen(std::int32_t m) {
        if (m < first) {
            first = m;
            first_month.clear();
        }
    }
    InvoiceSums& operator+=(const InvoiceSums& o) {
        // When the parts began in different months only the earlier month's receipts survive, as
        // in month_seen; equal months add.
        if (o.first < first) {
            first = o.first;
            first_month = o.first_month;
        } else if (o.first == first) {
            first_month += o.first_month;
        }
        all += o.all;
        end_month += o.end_month;
        debit += o.debit;
        last_receipt = std::max(last_receipt, o.last_receipt);
        return *this;
    }
};

// Every receipt adds to the total; only a known class adds to its own column as well.
void add_receipt(ClassSums& s, int cls, std::int64_t k) {
    s[kAll] += k;
    if (cls >= 0) s[static_cast<std::size_t>(cls)] += k;
}

// The recap of each invoice of the period in PIUTANG1 order: `each(head, sums)`. The
// invoices are gathered in one pass in record order (walking the index reads every
// record on its own).
template <class Fn>
void each_invoice(storage::WorkArea& ledger, const Pl7Params& p, bool by_salesman, Fn&& each) {
    LedgerRow l(ledger);
    const Prefix customers(p.customer), company(p.company), branch(p.branch), nota(p.nota), tipe(p.tipe);
    // The recap per salesman keeps every salesman's rows, so p.sales is replaced there by an empty
    // prefix.
    const Prefix sales(by_salesman ? std::string_view{} : std::string_view(p.sales));
    const KindFilter kind(p.company);
    const int end_month = month_key(p.period.to);
    // Dates as text, compared with the raw TANGGAL field character by character; eight-digit
    // year-month-day text orders like the dates it holds.
    const std::string from = dtos(p.period.from), to = dtos(p.period.to);
    Recap inv;
    scan_invoices<InvoiceSums>(
        l, customers,
        [&](LedgerRow& r, InvoiceSums& s, std::uint32_t rec) {
            if (p.progress) p.progress(rec);
            const std::string_view d = r.tanggal_raw();
            // A raw date counts as present when it has eight characters and does not start with a
            // blank; other rows get month -1 and never reach the sums.
            const bool dated = d.size() == 8 && d[0] != ' ';
            const std::int32_t m = dated ? month_key(raw_date(d)) : -1;
            s.month_seen(m);
            if (!dated || d < from || d > to || !kind.counts(r.form()) || !company.match(r.code_id()) ||
                !branch.match(r.kdcb()) || !sales.match(r.sales()) || !tipe.match(r.tipe()) || !nota.match(r.nota()))
                return;
            // Debit is counted before the receipt check, so an unpaid row still adds to BLM ADA
            // TT.
            s.debit += cents(r.debet());
            if (trim(r.tt()).empty()) return;
            s.last_receipt = std::max(s.last_receipt, m);
            const std::int64_t k = cents(r.kredit());
            const int cls = receipt_class(r.ktr());
            add_receipt(s.all, cls, k);
            // Kept as things stand now; month_seen clears it if an earlier row turns up later.
            if (m == s.first) add_receipt(s.first_month, cls, k);
            if (m == end_month) add_receipt(s.end_month, cls, k);
        },
        [&](const InvoiceHead& h, const InvoiceSums& s) {
            // A receipt of the invoice's own month is TUNAI; so is one of the period's
            // last month of an invoice from before the period not yet due at its end.
            const int own = month_key(h.tanggal);
            // Example: period 1 to 31 March, an invoice of 15 January due 30 April, a giro of
            // 100.00 in March. own is January and first_month holds no March receipt, but the
            // second rule adds end_month, so the 100.00 lands in TUNAI giro; were it due 10 March,
            // tempo would not pass the period end and it would stay in KREDIT.
            ClassSums tunai;
            if (own == s.first) tunai = s.first_month;
            // The end_month != own test keeps a receipt from being added twice when the invoice's
            // own month is also the period's last.
            if (h.tanggal < p.period.from && h.tempo > p.period.to && end_month != own) tunai += s.end_month;
            // KREDIT is what remains of each class after its TUNAI part.
            for (std::size_t i = 0; i < kClasses; ++i) {
                inv[kTunai + i] = from_cents(tunai[i]);
                inv[kKredit + i] = from_cents(s.all[i] - tunai[i]);
            }
            // PENJ. CASH is the giro and cash part of TUNAI, and only when the latest receipt fell
            // in the invoice's own month.
            inv[kPenjCash] = from_cents(s.last_receipt == own ? tunai[kBg] + tunai[kCash] : 0);
            // BLM ADA TT is the period's debit less the own month's receipts, subtracted only when
            // that month is also the earliest row's.
            inv[kBlmAdaTt] = from_cents(s.debit - (own == s.first ? s.first_month[kAll] : 0));
            // inv is reused for every invoice; the loop and the two lines above set all twelve
            // columns before each call.
            each(h, static_cast<const Recap&>(inv));
        });
}

// Pictures of the amount columns (15 characters) and of the customer counts (5).
const Pic& p15() { static const Pic p(" 99,999,999,999"); return p; }
const Pic& p5() { static const Pic p(" 9999"); return p; }

const char* const kLegend[] = {
    "Keterangan : 1. KREDIT -> penerimaan piutang kredit.",
    "                          yang dimaksud piutang kredit disini adalah Penjualan s/d bulan lalu jatuh tempo bulan "
    "ini dibayar bulan ini",
    "             2. TUNAI  -> penerimaan piutang cash.",
    "                          yang dimaksud piutang cash disini adalah Penjualan bulan ini dibayar bulan ini dan "
    "Penjualan s/d bulan lalu jatuh tempo > bulan ini dan dibayar bulan ini",
    "             3. TUNAI sub Penj. Cash -> penjualan yang terjadi pada periode tersebut dan dibayar pada periode "
    "tersebut juga, u/ BG dan Tunai saja.",
    "             4. PENJ. blm Ada TT -> Penjualan periode tersebut dan belum dibayar",
};

// Title, period, branch, company rule, the two headings and their rule.
void heading(Sink& out, const Pl7Params& p, std::string_view title, std::size_t width, const char* head1,
             const char* head2) {
    Line ln;
    out.line(ln.str(title).str(trim(p.customer)).str(", Tipe : ").str(trim(p.tipe)).view());
    out.line(ln.clear().str("Periode : ").date(p.period.from).str(" s/d ").date(p.period.to).view());
    out.line(shell::KETCABANG(trim(p.branch)));
    out.line(company_rule(width, p.company));
    out.line(head1);
    out.line(head2);
    std::string r = rule(width);
    // The rule gets a '|' under the second heading's first bar, parting the KREDIT and TUNAI
    // blocks; with no bar find gives npos, which fails the size test.
    const std::size_t bar = std::string_view(head2).find('|');
    if (bar < r.size()) r[bar] = '|';
    out.line(r);
}

// Each recap ends with a blank line, the legend and a page break, so one call writes one page.
void footing(Sink& out) {
    out.line("");
    for (const char* l : kLegend) out.line(l);
    out.page_break();
}

// Appends the twelve columns in Recap order, 15 characters each.
void sums(Line& ln, const Recap& r) {
    for (const Decimal& v : r.v) ln.num(v, p15());
}

}  // namespace

// SETUP and GENERAL are opened without keeping their areas in t.
bool pl7_open(LedgerTables& t, bool salesmen, bool groups) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}},
                     {&t.types, "Tipe", {"Tipe"}}}))
        return false;
    // One open per statement: the lists' temporaries are then made and destroyed on
    // every path.
    bool ok = (t.ledger = open_ledger(books::PIUTANG1)) != nullptr;
    if (ok && salesmen) ok = open_areas({{&t.salesmen, "Sales", {"Sales"}}});
    if (ok && groups) ok = open_areas({{&t.groups, "otl_grp", {"otl_grp"}}, {&t.members, "otl_mbr", {"otl_mbr"}}});
    // A failure after the first group closes every open area, those of the first group included.
    if (!ok) data::close_all();
    return ok;
}

void pl7_text(const LedgerTables& tables, const Pl7Params& p, Sink& out) {
    struct TypeRow {
        std::string name, code;
        Recap sums;
    };
    std::vector<TypeRow> rows;
    {
        storage::WorkArea& t = *tables.types;
        // NM_TIPE may be missing (field_index below zero), and then the type rows print without a
        // name.
        const int f_tipe = t.field("TIPE"), f_nama = t.field_index("NM_TIPE");
        for (t.go_top(); !t.eof(); t.skip(1))
            rows.push_back({f_nama >= 0 ? std::string(t.raw(f_nama)) : std::string(), std::string(t.raw(f_tipe)), {}});
    }
    // Invoices whose type matches no TIPE row add to this row, which prints last.
    TypeRow other{"Tipe Lain-Lain      ", "  ", {}};
    Recap total;
    each_invoice(*tables.ledger, p, false, [&](const InvoiceHead& h, const Recap& r) {
        std::string code = h.tipe;
        // Type "T " is counted under the TB row, and an invoice with no due date under KS whatever
        // its type.
        if (code == "T ") code = "TB";
        if (h.tempo.empty()) code = "KS";
        TypeRow* row = &other;
        // Linear search from the top, so with duplicate codes in TIPE the first row gets the sums.
        for (auto& t : rows)
            if (t.code == code) {
                row = &t;
                break;
            }
        row->sums += r;
        total += r;
    });
    constexpr std::size_t kWidth = 203;
    heading(out, p, "Rekap Penerimaan per Jenis Piutang, Relasi : ", kWidth,
            "                       ------------------------------- K R E D I T -------------------------------|------"
            "------------------------------ T U N A I -------------------------------------------     PENJUALAN",
            "JENIS PIUTANG                   JUMLAH             BG          TUNAI          RETUR       POTONGAN|     "
            "   JUMLAH             BG          TUNAI          RETUR       POTONGAN     PENJ. CASH     BLM ADA TT");
    Line ln;
    // other joins only after all invoices are summed, so it prints after every TIPE row.
    rows.push_back(std::move(other));
    for (const auto& t : rows) {
        ln.clear().col(t.name, 20).blanks(1).col(t.code, 2);
        sums(ln, t.sums);
        out.line(ln.view());
    }
    out.line(rule(kWidth));
    ln.clear().str("pl7                    ");
    sums(ln, total);
    out.line(ln.view());
    footing(out);
}

void pl7o_text(const LedgerTables& t, const Pl7Params& p, Sink& out) {
    struct SalesRow {
        std::string code, name;
        Recap sums;
        // Customers with a nonzero KREDIT total (kr) or TUNAI total (tn); as sets, a customer with
        // several invoices counts once.
        std::unordered_set<std::string> kr, tn;
    };
    std::vector<SalesRow> rows;
    // Row 0 takes every invoice and prints last as the total; its sets count a customer once even
    // when it has several salesmen.
    rows.push_back({"    ", "* J U M L A H * ", {}, {}, {}});
    {
        storage::WorkArea& s = *t.salesmen;
        const int f_sales = s.field("SALES"), f_nama = s.field_index("NAMA");
        for (s.go_top(); !s.eof(); s.skip(1))
            rows.push_back({std::string(s.raw(f_sales)), f_nama >= 0 ? fit(s.raw(f_nama), 16) : fit("", 16), {}, {}, {}});
    }
    auto add = [](SalesRow& row, const InvoiceHead& h, const Recap& r) {
        row.sums += r;
        if (!r[kKredit + kJumlah].is_zero()) row.kr.insert(h.relasi);
        if (!r[kTunai + kJumlah].is_zero()) row.tn.insert(h.relasi);
    };
    each_invoice(*t.ledger, p, true, [&](const InvoiceHead& h, const Recap& r) {
        // Codes are fitted to four characters to meet the SALES rows; a code not in SALES gets its
        // own row, named "belum terdaftar", when first seen.
        const std::string code = fit(h.sales, 4);
        std::size_t i = 1;
        while (i < rows.size() && rows[i].code != code) ++i;
        if (i == rows.size()) rows.push_back({code, "belum terdaftar ", {}, {}, {}});
        add(rows[i], h, r);
        add(rows[0], h, r);
    });
    constexpr std::size_t kWidth = 211;
    heading(out, p, "Rekap Penerimaan per Sales, Relasi : ", kWidth,
            "                      ------------------------------ K R E D I T -------------------------------|-------"
            "----------------------------- T U N A I -------------------------------------------     PENJUALAN Jum. "
            "Toko",
            "KODE NAMA SALES               JUMLAH             BG          TUNAI          RETUR       POTONGAN|      "
            "  JUMLAH             BG          TUNAI          RETUR       POTONGAN     PENJ. CASH     BLM ADA TT   Kr"
            "   Tn");
    Line ln;
    auto line = [&](const SalesRow& row) {
        ln.clear().col(row.code, 4).blanks(1).col(row.name, 16);
        sums(ln, row.sums);
        ln.num(Decimal(static_cast<std::int64_t>(row.kr.size()), 0), p5());
        ln.num(Decimal(static_cast<std::int64_t>(row.tn.size()), 0), p5());
        out.line(ln.view());
    };
    // Salesmen whose twelve sums are all zero are left out; the total row is written in every
    // case.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        bool any = false;
        for (const Decimal& v : rows[i].sums.v) any = any || !v.is_zero();
        if (any) line(rows[i]);
    }
    out.line(rule(kWidth));
    line(rows[0]);
    footing(out);
}

namespace {

Screen<Pl7Params> make_screen(bool salesmen, bool groups) {
    // The window is one row shorter for the recap per salesman, which has no salesman field.
    Screen<Pl7Params> s("Rekap Penerimaan Piutang per Jenis Piutang", 6, 20, salesmen ? 16 : 17, 60);
    const int lc = 24, fc = 40;
    int row = 8;
    auto& company = s.code(&Pl7Params::company, row++, fc, 4, "   Perusahaan :", lc);
    company.valid = company_picker();
    company.reset = true;
    s.code(&Pl7Params::branch, row++, fc, 6, "  Kode Cabang :", lc).valid =
        shell::PICKER_VALID([](std::string& c) { return shell::CARICABANG(c, true); });
    auto& customer = s.code(&Pl7Params::customer, row++, fc, 9, "       Relasi :", lc);
    // Only the group variant checks the customer code against the customer groups.
    if (groups) {
        customer.valid = shell::PICKER_VALID([](std::string& c) {
            std::string name, city, kind;
            return shell::CHKGRP(c, name, city, kind);
        });
    }
    s.code(&Pl7Params::nota, row++, fc, 20, "   Nomor Nota :", lc, "@!S10");
    if (!salesmen) {
        auto& sales = s.code(&Pl7Params::sales, row++, fc, 4, "   Kode Sales :", lc);
        sales.reset = true;
    }
    s.date(&Pl7Params::period, &Period::from, row++, fc, "      Periode :", lc);
    s.date(&Pl7Params::period, &Period::to, row++, fc, "       Sampai :", lc);
    s.code(&Pl7Params::tipe, row++, fc, 2, "         Tipe :", lc).valid = type_picker();
    return s;
}

void run(bool salesmen, bool groups) {
    // Without the login's permission every area is closed and no screen is shown.
    if (!shell::LOGIN_OK(shell::KUNCI("L", "4"))) {
        data::close_all();
        return;
    }
    LedgerTables t;
    // The tables stay open for the whole screen session; each build reads them through t.
    if (!pl7_open(t, salesmen, groups)) return;
    Screen<Pl7Params> screen = make_screen(salesmen, groups);
    Run<Pl7Params> r;
    r.long_process = true;
    r.build = [salesmen, &t](Pl7Params p) {
        p.progress = [](std::uint32_t rec) { screen::scr().put(24, 0, "Rec. " + std::to_string(rec) + "   "); };
        // The page width is one more than the chosen recap's rule width (211 or 203); heading
        // writes seven lines, which header_lines matches.
        produce(PagesOut{.build = [&](Sink& out) { return (salesmen ? pl7o_text(t, p, out) : pl7_text(t, p, out)), true; },
                         .width = salesmen ? 212 : 204,
                         .title = "REKAP PENERIMAAN " + std::string(trim(p.customer)),
                         .fixed = 22,
                         .header_lines = 7,
                         .progress = ProgressLine{.text = ""}});  // row 24 shows the record read
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace

// PL7 recaps per type, PL7O per salesman, PL7G per type with the customer checked against its
// group.
void PL7() { run(false, false); }
void PL7O() { run(true, false); }
void PL7G() { run(false, true); }

}  // namespace reports::receipts
