// The lists of cleared giros (cleared in a date range) and of uncleared giros (due in
// a date range and not cleared by its end), as text or as a spreadsheet.
#include <cstring>
#include <memory>
#include <vector>

#include "reports/giro/cleared_giros.h"
#include "reports/giro/register_rows.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/open.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/spill.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "data/table_access.h"

namespace reports::giro {

using namespace books;

namespace {

using reports::Line;
using reports::Pic;
using rep::GiroRow;
using storage::Date;
using storage::Decimal;

// Zero with two decimals; each running total in this file starts from it.
const Decimal kZero{0, 2};
const Pic& amount() { static const Pic p(" 99,999,999,999.99"); return p; }
const Pic& total_pic() { static const Pic p("999,999,999,999.99"); return p; }
const Pic& number_pic() { static const Pic p("9999 "); return p; }

// Clearing is counted only for giros due after the cut-over to this register.
const Date kCutOver = Date::from_dtos("20071231").value_or(Date{});

// An account of blanks counts as none: the headings then say "Semua" and the text list takes the
// wide layout with account code and name columns.
bool no_account(const ClearParams& p) { return reports::trim(p.account).empty(); }

// First heading line: the kind of list, the period as day-month-year and the customer entered,
// padded or cut to nine characters.
std::string title1(const ClearParams& p) {
    return std::string(p.cleared ? "GIRO CAIR Tg : " : "GIRO BELUM CAIR Tg : ") + p.period.from.dmy() + " s/d " +
           p.period.to.dmy() + ", Relasi : " + reports::fit(p.customer, 9);
}

// Second heading line: the branch entered or "Semua", then the account or "Semua"; an entered
// account is followed by a comma and a space.
std::string title2(const ClearParams& p) {
    const std::string_view branch = reports::trim(p.branch);
    std::string t = "CABANG : " + (branch.empty() ? std::string("Semua") : std::string(branch)) + ", ACCOUNT : ";
    if (no_account(p)) t += "Semua";
    else t += std::string(reports::trim(p.account)) + ", ";
    return t;
}

// A listed giro's place in the sort: NOMOR, KDCB, TT and the record number, as bytes that
// sort in that order (the register's fields are as wide as the ledger's); the copies of
// the row's fields follow it.
struct GiroPlace {
    char nomor[kNomorWidth];
    char kdcb[kKdcbWidth];
    char tt[kTtWidth];
    // The record number comes last, so rows with equal NOMOR, KDCB and TT keep their record order.
    char rec[4];
};
// The struct is copied byte for byte as the sort key, so it must have no padding: its size has to
// equal the summed widths.
static_assert(sizeof(GiroPlace) == kNomorWidth + kKdcbWidth + kTtWidth + 4);

// The "GIRO+" rows of the list in FORM+NOMOR+KDCB+TT order (as Giro1 orders them), read
// in record order and sorted within the report's budget.
template <class Fn>
void walk(const GiroTables& t, const ClearParams& p, Fn&& fn) {
    // The company argument is left empty, so no company is chosen here; branch, customer and
    // account are as entered.
    const rep::RowFilter filter({}, p.branch, p.customer, p.account);
    storage::WorkArea& a = *t.giros;
    const rep::GiroReader reader(a);
    // NOMOR and KDCB are read back from the place when the place holds them whole.
    auto width = [&a](std::string_view name) {
        return static_cast<std::size_t>(a.table().fields()[static_cast<std::size_t>(a.field(name))].length);
    };
    // When NOMOR and KDCB are exactly as wide as the key's slots, the key already holds them
    // whole, so the copy after the key leaves them out and each row is read back from the key
    // instead.
    const bool in_place = width("NOMOR") == std::size_t{kNomorWidth} && width("KDCB") == std::size_t{kKdcbWidth};
    const rep::GiroCopier copier =
        in_place ? rep::GiroCopier(a, {"RELASI", "ACCOUNT", "TANGGAL", "TG_TERIMA", "TG_JURNAL", "DEBET"})
                 : rep::GiroCopier(a, {"NOMOR", "KDCB", "RELASI", "ACCOUNT", "TANGGAL", "TG_TERIMA", "TG_JURNAL", "DEBET"});
    // Field numbers are looked up once, before the pass over every record.
    const int f_form = a.field("FORM"), f_ket = a.field("KET"), f_jurnal = a.field("JURNAL"),
              f_nomor = a.field("NOMOR"), f_kdcb = a.field("KDCB"), f_tt = a.field("TT"),
              f_tanggal = a.field("TANGGAL"), f_tg_jurnal = a.field("TG_JURNAL");
    constexpr std::size_t kKey = sizeof(GiroPlace);
    std::unique_ptr<reports::SortedSpill> sorted;
    GiroRow r;
    const bool gathered = reports::gather_whole({&a}, [&] {
        // Each sorted row is the key followed by the copied fields; only the first kKey bytes
        // decide the order.
        sorted = std::make_unique<reports::SortedSpill>(kKey + copier.size(), kKey, rep::row_budget());
        reports::SortedSpill& rows = *sorted;
        // Chosen on the fields as stored; only the two dates are decoded.
        rep::each_record(a, [&](storage::WorkArea& g) {
            // Only rows whose stored FORM equals the GIRO+ kind are listed.
            if (g.raw(f_form) != kGiroPlus) return;
            if (!p.voucher && rep::begins(g.raw(f_ket), kClassVoucher)) return;
            // Rows whose JURNAL begins with "KOSONG" are left out, as are rows outside the branch,
            // customer and account entered.
            if (rep::begins(g.raw(f_jurnal), "KOSONG") || !reader.selected(filter)) return;
            const Date due = g.date(f_tanggal), cleared = g.date(f_tg_jurnal);
            // Uncleared: due in the period and not cleared by its last day, so for March a giro
            // due 10 Mar and cleared 2 Apr is listed; the cut-over plays no part here.
            bool in = false;
            // Cleared: due after the cut-over and cleared in the period, both ends included. For a
            // period of 1 to 31 Mar 2008, a giro due 5 Jan 2008 and cleared 10 Mar is listed; one
            // due 20 Dec 2007 is not.
            if (p.cleared)
                in = !due.empty() && due > kCutOver && !cleared.empty() && cleared >= p.period.from &&
                     cleared <= p.period.to;
            else
                in = (cleared.empty() || cleared > p.period.to) && !due.empty() && due >= p.period.from &&
                     due <= p.period.to;
            if (!in) return;
            // The key is built from the stored fields in the sort order, the record number last.
            GiroPlace at;
            reports::put_key(at.nomor, g.raw(f_nomor), sizeof at.nomor);
            reports::put_key(at.kdcb, g.raw(f_kdcb), sizeof at.kdcb);
            reports::put_key(at.tt, g.raw(f_tt), sizeof at.tt);
            reports::put_recno(at.rec, g.recno());
            char* to = rows.add();
            std::memcpy(to, &at, sizeof at);
            copier.copy(to + kKey);
        });
    });
    // A failed gather or a stopped build ends the walk before fn is called for any row.
    if (!gathered || reports::build_stopped()) return;
    reports::SortedSpill& rows = *sorted;
    // finish must come before the first next().
    rows.finish();
    if (!reports::all_written({&rows})) return;
    while (const char* row = rows.next()) {
        // The one GiroRow is reused: each row overwrites the fields of the last.
        copier.read(row + kKey, r);
        if (in_place) {
            GiroPlace at;
            // The key bytes are copied back into a GiroPlace, and NOMOR and KDCB are taken from
            // it.
            reports::take_record(row, at);
            r.nomor.assign(at.nomor, sizeof at.nomor);
            r.kdcb.assign(at.kdcb, sizeof at.kdcb);
        }
        fn(std::as_const(r));
    }
}

}  // namespace

// The register is opened last, in GIRO1 order; if it fails, every table is closed, the three
// already opened included.
std::optional<GiroTables> lgr_open() {
    GiroTables t;
    if (!reports::open_areas({{&t.customers, "RELASI", {"RELASI"}},
                              {&t.settings, "SETUP", {"SETUP"}},
                              {&t.accounts, "mastacc", {"mastacc1"}, "account"}}))
        return std::nullopt;
    if ((t.giros = reports::open_register(GIRO1))) return t;
    data::close_all();
    return std::nullopt;
}

// One column wider than the rules lgr_text draws (149 or 107).
int lgr_width(const ClearParams& p) { return no_account(p) ? 150 : 108; }

void lgr_text(const GiroTables& t, const ClearParams& p, reports::Sink& sink) {
    // The account columns add 1 + 10 + 1 + 30 = 42 characters, which is why the rule is 149 wide
    // rather than 107.
    const bool wide = no_account(p);
    const std::size_t width = wide ? 149 : 107;
    Decimal total = kZero;
    // The foot lambda holds total by reference, so it prints the sum as it stands when the pager
    // calls it.
    reports::Pager pager(
        sink,
        [&](reports::Pager& pg) {
            pg.line(title1(p));
            pg.line(title2(p));
            pg.line(reports::rule(width));
            std::string h = "NO.  NOMOR GIRO           TG. INPUT  TG. CAIR   Tg. TEMPO            NOMINAL RELASI    NAMA  "
                            "              ";
            if (wide) h += " ACCOUNT    NAMA ACCOUNT                  ";
            pg.line(h);
            pg.line(reports::rule(width));
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(width));
            Line l;
            l.blanks(48).str("JUMLAH    ").num(total, total_pic());
            pg.line(l.view());
        });
    pager.start();
    Line ln;
    // n numbers the rows across every page, never restarting.
    long n = 0;
    rep::NameCache customers, accounts;
    auto account_name = [&t](std::string_view code) { return rep::account_name(t.accounts, code); };
    // Customer names are loaded in one go; account names are fetched through account_name the
    // first time a code is asked for.
    customers.load_customers(t.customers);
    walk(t, p, [&](const GiroRow& r) {
        // A page break comes before a row once the page already holds the number of rows entered
        // on the screen.
        if (pager.rows() >= p.lines) pager.next_page();
        total += r.debet;
        ln.clear().num(Decimal(++n, 0), number_pic()).col(r.nomor, 20).blanks(1).date(r.tg_terima);
        ln.blanks(1).date(r.tg_jurnal).blanks(1).date(r.tanggal).num(r.debet, amount());
        ln.blanks(1).col(r.relasi, 9).blanks(1).col(customers.get(r.relasi, rep::customer_name), 20);
        if (wide) ln.blanks(1).col(r.account, 10).blanks(1).col(accounts.get(r.account, account_name), 30);
        pager.row(ln.view());
    });
    pager.finish();
}

// Titles go in rows 1 and 2, column heads in row 4, giros from row 5, and the total in the row
// after the last giro.
void lgr_sheet(const GiroTables& t, const ClearParams& p, sheet::Workbook& wb) {
    wb.text(1, 1, title1(p));
    wb.text(2, 1, title2(p));
    const char* heads[] = {"NO",        "NOMOR GIRO", "CABANG",    "ACCOUNT", "DESCIP", "TG. INPUT",
                           "TG. CAIR", "TG. TEMPO",  "NOMINAL", "RELASI",  "NAMA"};
    for (int c = 0; c < 11; ++c) wb.text(4, c + 1, heads[c]);
    wb.center(4, 1, 4, 11);
    wb.bold(1, 1, 4, 11);
    wb.borders(4, 1, 4, 11);
    int row = 5;
    long n = 0;
    Decimal total = kZero;
    rep::NameCache customers, accounts;
    auto account_name = [&t](std::string_view code) { return rep::account_name(t.accounts, code); };
    customers.load_customers(t.customers);
    walk(t, p, [&](const GiroRow& r) {
        total += r.debet;
        wb.number(row, 1, static_cast<double>(++n));
        // The leading apostrophe keeps the giro number as text in the spreadsheet.
        wb.text(row, 2, "'" + std::string(reports::rtrim(r.nomor)));
        wb.text(row, 3, std::string(reports::rtrim(r.kdcb)));
        wb.text(row, 4, std::string(reports::rtrim(r.account)));
        wb.text(row, 5, std::string(reports::rtrim(accounts.get(r.account, account_name))));
        wb.date(row, 6, r.tg_terima);  // an empty date leaves the cell empty
        wb.date(row, 7, r.tg_jurnal);
        wb.date(row, 8, r.tanggal);
        wb.number(row, 9, r.debet);
        wb.text(row, 10, std::string(reports::rtrim(r.relasi)));
        wb.text(row, 11, std::string(reports::rtrim(customers.get(r.relasi, rep::customer_name))));
        ++row;
    });
    // With no giros, row is still 5, so the total row sits directly under the heads.
    wb.text(row, 8, "JUMLAH");
    wb.number(row, 9, total);
    wb.bold(row, 8, row, 9);
    wb.column_format(9, 9, "#,##0_);[Red](#,##0)");
    wb.column_width(1, 1, 10);
    wb.autofit(2, 11);
    // The borders run from the first giro row through the total row.
    wb.borders(5, 1, row, 11, sheet::kThin);
}

// The tables are opened once, kept for every run of the screen, and closed when the screen ends.
void LGR(bool cleared) {
    const std::optional<GiroTables> opened = lgr_open();
    if (!opened) return;
    const GiroTables& t = *opened;
    auto make = [](bool cleared) {
        reports::Screen<ClearParams> s(cleared ? "    LAPORAN GIRO CAIR    " : " LAPORAN GIRO BELUM CAIR ", 8, 25, 16, 54);
        s.line("   Cabang :").line("   Relasi :").line("  Account :").line("  Tanggal :").line("      s/d :");
        s.line("  Voucher :").line("baris/hal :");
        s.colour("GR+/B");
        // The input column: the window's left edge plus the width of the labels.
        const int c = 26 + 12;
        s.code(&ClearParams::branch, 9, c, 6).valid = reports::branch_picker();
        s.code(&ClearParams::customer, 10, c, 9);
        shell::Lookup l;
        l.alias = "account";
        l.fields = {"Account", "Descrip", "Jenis"};
        l.headings = {"Perkiraan", "Nama", "Gruop"};
        s.code(&ClearParams::account, 11, c, 10).valid = shell::CODE_VALID(l);
        s.date(&ClearParams::period, &reports::Period::from, 12, c);
        s.date(&ClearParams::period, &reports::Period::to, 13, c);
        s.yesno(&ClearParams::voucher, 14, c, false);
        s.number(&ClearParams::lines, 15, c, 50, "99");
        return s;
    };
    reports::Screen<ClearParams> screen = make(cleared);
    reports::Run<ClearParams> r;
    // The parameters are taken by value and cleared is set from the entry, so it is the entry that
    // decides which list is built.
    r.build = [cleared, &t](ClearParams p) {
        p.cleared = cleared;
        reports::produce(reports::Output{
            .title = "Output laporan",
            .buttons = {"monitor", "excel"},
            .book_otherwise = true,
            .pages = {.build = [&](reports::Sink& out) { return lgr_text(t, p, out), true; },
                      .width = lgr_width(p), .title = cleared ? "GIRO CAIR" : "GIRO BELUM CAIR", .fixed = 1,
                      .header_lines = 5},
            .book = {.stem = cleared ? "GIROCAIR" : "GIROBLM",
                     .fill = [&](sheet::Workbook& wb) { return lgr_sheet(t, p, wb), true; },
                     .progress = std::nullopt},
        });
    };
    reports::run_report(screen, r);
    data::close_all();
}

}  // namespace reports::giro
