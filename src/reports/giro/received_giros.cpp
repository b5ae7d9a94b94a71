// Received giros: by receipt date (LBG2, screen or spreadsheet), by due date (LBG3),
// the recap per bank account (LBG4) and the use per giro and account (REGR).
#include <map>
#include <vector>

#include "reports/giro/received_giros.h"
#include "reports/giro/register_rows.h"
#include "books/areas.h"
#include "books/giro_register.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/open.h"
#include "reports/kernel/pickers.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/table_access.h"

namespace reports::giro {

using namespace books;

namespace {

using reports::Line;
using reports::Pic;
using rep::GiroRow;
using storage::Date;
using storage::Decimal;

// Zero with two decimals, used as the starting value of every amount sum.
const Decimal kZero{0, 2};

// Each picture is built once, on first use, and reused by every line.
const Pic& nominal_pic() { static const Pic p(" 9,999,999,999.99 "); return p; }
const Pic& total_pic() { static const Pic p("999,999,999,999.99"); return p; }
const Pic& number_pic() { static const Pic p("9999 "); return p; }
const Pic& recap_pic() { static const Pic p(" 999,999,999,999.99"); return p; }
const Pic& recap_no() { static const Pic p("999 "); return p; }
const Pic& regr_pic() { static const Pic p(" 9,999,999,999.99"); return p; }

// Two decimals with thousands separators; negative amounts are shown in red and in parentheses.
constexpr std::string_view kAmountFormat = "#,##0.00_);[Red](#,##0.00)";

// ---- LBG2 / LBG3 -----------------------------------------------------------------------

bool printed_match(std::string_view choice, std::string_view ket) {
    const bool voucher = rep::begins(ket, kClassVoucher);
    if (choice == "G") return !voucher;
    if (choice == "V") return voucher;
    return true;
}

// The "GIRO+" rows of the selection in receipt-date (Giro4) or due-date (Giro6) order.
template <class Fn>
void walk_received(const GiroTables& t, const ReceiptParams& p, bool by_due, Fn&& fn) {
    // The filter takes company, branch, customer and account from the screen. The printed choice
    // is trimmed before it is compared.
    const rep::RowFilter filter(p.company, p.branch, p.customer, p.account);
    const std::string printed(reports::trim(p.printed));
    // The walk follows the due date (TANGGAL, GIRO6) or the receipt date (TG_TERIMA, GIRO4) from
    // the period's first day. It stops at the first row past the end and keeps only matching GIRO+
    // rows.
    rep::walk(
        *t.giros, by_due ? GIRO6 : GIRO4, p.period.from.dtos(),
        [&](const GiroRow& r) { return (by_due ? r.tanggal : r.tg_terima) <= p.period.to; },
        [&](const GiroRow& r) {
            if (r.form == kGiroPlus && printed_match(printed, r.ket) && filter.match(r)) fn(r);
        });
}

// The proforma numbers of a giro (GIRO_PI in giro_pi1 order; none when it is not open).
std::vector<std::string> proformas(storage::WorkArea* pi, std::string_view nomor) {
    // It returns nothing when the table is not open or the number is blank. Otherwise it seeks the
    // number padded to 20 and collects PRO_IN from each following row whose NOMOR is exactly that
    // key.
    std::vector<std::string> v;
    if (!pi || reports::trim(nomor).empty()) return v;
    const std::string key = reports::fit(nomor, 20);
    const int fn = pi->field("NOMOR"), fp = pi->field("PRO_IN");
    for (pi->seek(key); !pi->eof() && pi->raw(fn) == key; pi->skip()) v.emplace_back(pi->raw(fp));
    return v;
}

void received_text(const GiroTables& t, const ReceiptParams& p, reports::Sink& sink, bool by_due) {
    // The due-date listing ends after the 4-wide code at column 101. The receipt listing adds a
    // blank and a 15-wide proforma number, which gives 117.
    const std::size_t width = by_due ? 101 : 117;
    Decimal total = kZero;
    Line ln;
    reports::Pager pager(
        sink,
        [&](reports::Pager& pg) {
            pg.line((by_due ? "DAFTAR GIRO JATUH TEMPO " : "DAFTAR PENERIMAAN GIRO ") + shell::KETCABANG(p.branch));
            Line l;
            l.str("Periode : ").date(p.period.from).str(" s/d ").date(p.period.to);
            pg.line(l.view());
            pg.line(reports::company_rule(width, p.company));
            pg.line(by_due ? "NO.  TG. TERIMA NOMOR GIRO           TG. TEMPO           NOMINAL KETERANGAN           "
                             "ACCOUNT    KODE"
                           : "NO.  TG. TERIMA NOMOR GIRO           TG. TEMPO           NOMINAL KETERANGAN           "
                             "ACCOUNT    ID.  NO. PROFORMA   ");
            pg.line(reports::rule(width));
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(width));
            Line l;
            l.str("                              ** T O T A L ** ").num(total, total_pic());
            pg.line(l.view());
        });
    pager.start();
    // The page check is done per printed line, so the extra proforma lines count towards the page
    // length too.
    auto put = [&](std::string_view text) {
        if (pager.rows() >= p.lines) pager.next_page();
        pager.row(text);
    };
    long n = 0;
    walk_received(t, p, by_due, [&](const GiroRow& r) {
        total += r.debet;
        ln.clear().num(Decimal(++n, 0), number_pic()).date(r.tg_terima).blanks(1).col(r.nomor, 20);
        ln.blanks(1).date(r.tanggal).num(r.debet, nominal_pic()).col(r.ket, 20).blanks(1);
        ln.col(r.account, 10).blanks(1).col(r.code_id, 4);
        // The due-date listing has no proforma column, so the line is finished here.
        if (by_due) {
            put(ln.view());
            return;
        }
        ln.blanks(1);
        const std::vector<std::string> pro = proformas(t.proformas, r.nomor);
        // The first proforma goes on the giro's own line. Any further ones each get a line with
        // only 91 blanks and the number.
        if (!pro.empty()) ln.col(pro[0], 15);
        put(ln.view());
        for (std::size_t i = 1; i < pro.size(); ++i) {
            ln.clear().blanks(91).col(pro[i], 15);
            put(ln.view());
        }
    });
    pager.finish();
}

// ---- Screens ----------------------------------------------------------------------------

reports::Screen<ReceiptParams> received_screen(bool by_due) {
    // The labels fill the screen rows from 8 to 15, and each field sits at column 41 beside its
    // label.
    reports::Screen<ReceiptParams> s(by_due ? "GIRO JATUH TEMPO" : "PENERIMAAN BG", 7, 16, 16, 63);
    s.line("           Perusahaan :").line("               Cabang :").line("              Tanggal :");
    s.line("          s/d Tanggal :").line("         Kode Account :").line("          Kode Relasi :");
    s.line("         Yang dicetak :     [G/V/ ]").line("        Baris/Halaman :");
    s.colour("W+/B");
    const int c = 17 + 24;
    s.code(&ReceiptParams::company, 8, c, 4).valid = reports::company_picker();
    s.code(&ReceiptParams::branch, 9, c, 6).valid = reports::branch_picker();
    s.date(&ReceiptParams::period, &reports::Period::from, 10, c);
    s.date(&ReceiptParams::period, &reports::Period::to, 11, c);
    s.code(&ReceiptParams::account, 12, c, 10);
    s.code(&ReceiptParams::customer, 13, c, 9);
    // The printed choice is one character with the "!" picture and starts as "G", so by default
    // vouchers are left out.
    reports::Param& printed = s.code(&ReceiptParams::printed, 14, c, 1, {}, -1, "!");
    printed.initial = printed.value = storage::Value::text("G");
    s.number(&ReceiptParams::lines, 15, c, 50, "999");
    return s;
}

void run_received(bool by_due) {
    const std::optional<GiroTables> opened = lbg2_open(by_due);
    if (!opened) return;
    const GiroTables& t = *opened;
    reports::Screen<ReceiptParams> screen = received_screen(by_due);
    reports::Run<ReceiptParams> r;
    // LBG3 goes straight to pages. LBG2 offers Monitor, Excel or cancel, and Excel writes the
    // workbook through lbg2_sheet.
    r.build = [by_due, &t](const ReceiptParams& p) {
        if (by_due) {
            reports::produce(reports::PagesOut{.build = [&](reports::Sink& out) { return lbg3_text(t, p, out), true; },
                                               .width = 102,
                                               .title = "GIRO JATUH TEMPO",
                                               .fixed = 38,
                                               .header_lines = 5,
                                               .progress = std::nullopt});
            return;
        }
        reports::produce(reports::Output{
            .title = "Output laporan",
            .buttons = {"Monitor", "Excel", "batal"},
            .pages = {.build = [&](reports::Sink& out) { return lbg2_text(t, p, out), true; },
                      .width = 118, .title = "PENERIMAAN BG", .fixed = 38, .header_lines = 5,
                      .progress = std::nullopt},
            .book = {.stem = "TERIMAGR", .fill = [&](sheet::Workbook& wb) { return lbg2_sheet(t, p, wb), true; }},
        });
    };
    reports::run_report(screen, r);
    data::close_all();
}

// A picker over the alias that shows the account code, the description and the group.
shell::Lookup account_lookup(std::string alias) {
    shell::Lookup l;
    l.alias = std::move(alias);
    l.fields = {"Account", "Descrip", "Jenis"};
    l.headings = {"Perkiraan", "Nama", "Gruop"};
    return l;
}

}  // namespace

// It opens SETUP and GENERAL, then the register in due-date or receipt order. LBG2 also needs
// GIRO_PI in GIRO_PI1 order and mastacc. Any failure after the first step closes every table and
// returns nothing.
std::optional<GiroTables> lbg2_open(bool by_due) {
    GiroTables t;
    if (!reports::open_areas({{&t.settings, "SETUP", {"SETUP"}}, {&t.general, "GENERAL", {"GENERAL"}}}))
        return std::nullopt;
    if (!(t.giros = reports::open_register(by_due ? GIRO6 : GIRO4))) {
        data::close_all();
        return std::nullopt;
    }
    if (by_due) return t;
    if ((t.proformas = books::open_area(books::giro_pi_layout(), GIRO_PI1)) &&
        reports::open_areas({{&t.accounts, "mastacc", {"mastacc1"}}}))
        return t;
    data::close_all();
    return std::nullopt;
}

void lbg2_text(const GiroTables& t, const ReceiptParams& p, reports::Sink& out) {
    // The listing is written inside write_whole over the register, so a listing cut by a save in
    // between is written again from the start.
    reports::write_whole({t.giros}, out, [&] { received_text(t, p, out, false); });
}
void lbg3_text(const GiroTables& t, const ReceiptParams& p, reports::Sink& out) {
    reports::write_whole({t.giros}, out, [&] { received_text(t, p, out, true); });
}

namespace {

// One try of lbg2_sheet (write_whole runs it again when a save came in between).
void lbg2_sheet_try(const GiroTables& t, const ReceiptParams& p, sheet::Workbook& wb) {
    // Title and period go on rows 1 and 2 in 12-point type, the headings on row 4 and the giros
    // from row 5.
    wb.text(1, 1, "DAFTAR PENERIMAAN GIRO " + shell::KETCABANG(p.branch));
    wb.text(2, 1, "Periode : " + p.period.from.dmy() + " s/d " + p.period.to.dmy());
    wb.font_size(1, 1, 2, 1, 12);
    const char* heads[] = {"NO.",     "NOMOR GIRO", "KODECABANG", "TG. TERIMA", "TG. TEMPO",   "NOMINAL",
                           "KETERANGAN", "ACCOUNT", "DESKRIPSI",  "ID.",        "NO. PROFORMA"};
    for (int c = 0; c < 11; ++c) wb.text(4, c + 1, heads[c]);
    wb.center(4, 1, 4, 11);
    wb.bold(1, 1, 4, 11);
    wb.column_width(1, 1, 5);
    int row = 5;
    long n = 0;
    Decimal total = kZero;
    // A leading apostrophe makes the spreadsheet keep the value as text, so numbers and codes keep
    // their leading zeros.
    auto text = [](std::string_view s) { return "'" + std::string(reports::rtrim(s)); };
    walk_received(t, p, false, [&](const GiroRow& r) {
        total += r.debet;
        wb.number(row, 1, static_cast<double>(++n));
        wb.text(row, 2, text(r.nomor));
        wb.text(row, 3, std::string(reports::rtrim(r.kdcb)));
        wb.date(row, 4, r.tg_terima);
        wb.date(row, 5, r.tanggal);
        wb.number(row, 6, r.debet);
        wb.text(row, 7, std::string(reports::rtrim(r.ket)));
        wb.text(row, 8, text(r.account));
        wb.text(row, 9, text(rep::account_name(t.accounts, r.account)));
        wb.text(row, 10, text(r.code_id));
        const std::vector<std::string> pro = proformas(t.proformas, r.nomor);
        // A giro with no proformas takes one row. With k proformas it takes k rows, one per
        // proforma in column 11, and its other cells are on the first row only.
        if (pro.empty()) ++row;
        for (const std::string& x : pro) wb.text(row++, 11, text(x));
    });
    // The JUMLAH total goes on the row right after the last giro, and the borders run from the
    // heading row down to it.
    wb.text(row, 5, "JUMLAH");
    wb.number(row, 6, total);
    wb.autofit(2, 11);
    wb.column_format(6, 6, kAmountFormat);
    wb.column_format(4, 5, "dd-mmm-yyyy");
    wb.borders(4, 1, row, 11, sheet::kThin);
}

}  // namespace

void lbg2_sheet(const GiroTables& t, const ReceiptParams& p, sheet::Workbook& wb) {
    reports::write_whole({t.giros}, wb, [&] { lbg2_sheet_try(t, p, wb); });
}

// ---- LBG4 ---------------------------------------------------------------------------------

std::optional<GiroTables> lbg4_open() {
    GiroTables t;
    // Only the account master (opened as "account") and the register in GIRO4 order are needed. If
    // the register fails, both are closed.
    if (!reports::open_areas({{&t.accounts, "mastacc", {"mastacc1"}, "account"}})) return std::nullopt;
    if ((t.giros = reports::open_register(GIRO4))) return t;
    data::close_all();
    return std::nullopt;
}

namespace {

// One try of lbg4_lines (write_whole runs it again when a save came in between).
void lbg4_lines_try(const GiroTables& t, const RecapParams& p, reports::Sink& sink) {
    struct Sums {
        Decimal total{0, 2}, giro{0, 2}, transfer{0, 2}, cash{0, 2};
    };
    // Keying by account code makes the recap print in ascending code order. Rows with a blank
    // account are skipped.
    std::map<std::string, Sums> accounts;  // in code order
    int spin = 1;
    rep::walk(
        *t.giros, GIRO4, p.period.from.dtos(), [&](const GiroRow& r) { return r.tg_terima <= p.period.to; },
        [&](const GiroRow& r) {
            if (r.form != kGiroPlus || reports::trim(r.account).empty()) return;
            (shell::TEST)(spin, 24, 13);
            Sums& s = accounts[r.account];
            s.total += r.debet;
            // KET decides the class. A row with none of the three prefixes counts only in total,
            // so total can be more than giro plus transfer plus cash.
            if (rep::begins(r.ket, kClassGiro)) s.giro += r.debet;
            else if (rep::begins(r.ket, kClassTransfer)) s.transfer += r.debet;
            else if (rep::begins(r.ket, kClassCash)) s.cash += r.debet;
        });

    // Running totals over the accounts printed so far, which the footer prints.
    Sums run;
    Line ln;
    reports::Pager pager(
        sink,
        [&](reports::Pager& pg) {
            pg.line("REKAP PENERIMAAN GIRO :", "C");
            Line l;
            l.str("PERIODE : ").date(p.period.from).str(" s/d ").date(p.period.to);
            pg.line(l.view(), "C");
            pg.line(reports::rule(126), "C");
            pg.line("NO. ACCOUNT    NAMA ACCOUNT                                     TOTAL               GIRO           "
                    "TRANSFER              TUNAI",
                    "C");
            pg.line(reports::rule(126), "C");
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(126), "C");
            Line l;
            l.blanks(15).str("                        T O T A L :").num(run.total, recap_pic()).num(run.giro, recap_pic());
            l.num(run.transfer, recap_pic()).num(run.cash, recap_pic());
            pg.line(l.view(), "C");
        });
    pager.start();
    long n = 0;
    for (const auto& [code, s] : accounts) {
        if (pager.rows() >= p.lines) pager.next_page();
        run.total += s.total;
        run.giro += s.giro;
        run.transfer += s.transfer;
        run.cash += s.cash;
        // Number (4), account code (10), a blank and the 35-wide account name come first, followed
        // by the four 19-wide sums.
        ln.clear().num(Decimal(++n, 0), recap_no()).col(code, 10).blanks(1);
        ln.col(rep::account_name(t.accounts, code), 35);
        ln.num(s.total, recap_pic()).num(s.giro, recap_pic()).num(s.transfer, recap_pic()).num(s.cash, recap_pic());
        pager.row(ln.view(), "C");
    }
    pager.finish();
}

}  // namespace

void lbg4_lines(const GiroTables& t, const RecapParams& p, reports::Sink& sink) {
    reports::write_whole({t.giros}, sink, [&] { lbg4_lines_try(t, p, sink); });
}

void LBG4() {
    const std::optional<GiroTables> opened = lbg4_open();
    if (!opened) return;
    const GiroTables& t = *opened;
    reports::Screen<RecapParams> s = [] {
        reports::Screen<RecapParams> s("    REKAP PENERIMAAN GIRO    ", 9, 24, 13, 54);
        s.line("    PERIODE :").line("        s/d :").line("    Brs/Hal :");
        s.colour("W+/B");
        s.date(&RecapParams::period, &reports::Period::from, 10, 39);
        s.date(&RecapParams::period, &reports::Period::to, 11, 39);
        s.number(&RecapParams::lines, 12, 39, 50, "99");
        return s;
    }();
    reports::Run<RecapParams> r;
    r.build = [&t](RecapParams p) {
        reports::produce(reports::PagesOut{.build = [&](reports::Sink& out) { return lbg4_lines(t, p, out), true; },
                                           .width = 126,
                                           .title = "RKAP GIRO",
                                           .progress = std::nullopt,
                                           .table = reports::PagesOut::Table{.left_margin = 0, .fixed_cols = 36, .header_lines = 6}});
    };
    reports::run_report(s, r);
    data::close_all();
}

// ---- REGR ---------------------------------------------------------------------------------

std::optional<GiroTables> regr_open() {
    GiroTables t;
    if (!reports::open_areas({{&t.accounts, "mastacc", {"mastacc1"}, "account"}})) return std::nullopt;
    if ((t.giros = reports::open_register(GIRO5))) return t;
    data::close_all();
    return std::nullopt;
}

// A cancelled lookup rejects the field. A blank code is accepted without looking it up. Any other
// code must be found in mastacc, padded to 10, with a JENIS starting with "D".
bool regr_account_ok(storage::WorkArea& accounts, std::string& code) {
    if (!shell::ASK_CODE(code, account_lookup("account"))) return false;
    if (reports::trim(code).empty()) return true;
    return accounts.seek(reports::fit(code, 10)) && rep::begins(accounts.raw("JENIS"), "D");
}

// Runs of one giro number over the kinds beginning with "GIRO" (Giro5 order).
namespace {

// One try of regr_text (write_whole runs it again when a save came in between).
void regr_text_try(const GiroTables& t, const RegrParams& p, reports::Sink& sink) {
    // The chosen account is matched against each giro's account as a prefix.
    const reports::Prefix account(p.account);
    Decimal nominal_total = kZero, used_total = kZero;
    Line ln;
    reports::Pager pager(
        sink,
        [&](reports::Pager& pg) {
            pg.line("Kode Account   : " + reports::fit(p.account, 10));
            Line l;
            l.str("Tanggal Terima : ").date(p.period.from).str(" s/d ").date(p.period.to);
            pg.line(l.view());
            pg.line(reports::rule(93));
            pg.line("Tanggal    Nomor Giro                    Nominal         Terpakai            Saldo Acc");
            pg.line(reports::rule(93));
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(93));
            Line l;
            l.str("           ** Jumlah **        ").num(nominal_total, regr_pic()).num(used_total, regr_pic());
            l.num(nominal_total - used_total, regr_pic());
            pg.line(l.view());
        });
    pager.start();
    rep::each_number(
        *t.giros, GIRO5, "GIRO", [](std::string_view key) { return rep::begins(key, "GIRO"); },
        [&](const std::vector<GiroRow>& rows) {
            // The date comes from the group's first row. nominal adds up GIRO+ debets, used adds
            // up GIRO- credits, and acc is the account of the last GIRO+ row.
            const std::string& nomor = rows.front().nomor;
            const Date received = rows.front().tg_terima;
            Decimal nominal = kZero, used = kZero;
            std::string acc;
            for (const GiroRow& r : rows) {
                if (r.form == kGiroPlus) {
                    nominal += r.debet;
                    acc = r.account;
                } else if (r.form == kGiroMinus) {
                    used += r.kredit;
                }
            }
            // Giros are filtered only after the whole group has been added up. A giro with no
            // date, received outside the period or on another account is left out. For example,
            // nominal 1,000 and used 400 print a balance of 600.
            if (received.empty() || received < p.period.from || received > p.period.to || !account.match(acc)) return;
            // This report turns the page at a fixed 50 rows.
            if (pager.rows() >= 50) pager.next_page();
            nominal_total += nominal;
            used_total += used;
            ln.clear().date(received).blanks(1).col(nomor, 20).num(nominal, regr_pic()).num(used, regr_pic());
            ln.num(nominal - used, regr_pic()).blanks(1).col(acc, 10);
            pager.row(ln.view());
        });
    pager.finish();
}

}  // namespace

void regr_text(const GiroTables& t, const RegrParams& p, reports::Sink& sink) {
    // write_whole runs the report again from the start when a save came in between.
    reports::write_whole({t.giros}, sink, [&] { regr_text_try(t, p, sink); });
}

void REGR() {
    const std::optional<GiroTables> opened = regr_open();
    if (!opened) return;
    const GiroTables& t = *opened;
    storage::WorkArea& accounts = *t.accounts;
    // The account field is checked against the master opened by regr_open, through
    // regr_account_ok.
    reports::Screen<RegrParams> s = [&accounts] {
        reports::Screen<RegrParams> s("      Realisasi Giro         ", 9, 22, 13, 52);
        s.line("      Account :").line("   Tg. Terima :").line("      s/d Tg. :");
        s.colour("W+/B");
        s.code(&RegrParams::account, 10, 39, 10).valid =
            shell::PICKER_VALID([&accounts](std::string& code) { return regr_account_ok(accounts, code); });
        s.date(&RegrParams::period, &reports::Period::from, 11, 39);
        s.date(&RegrParams::period, &reports::Period::to, 12, 39);
        return s;
    }();
    reports::Run<RegrParams> r;
    r.build = [&t](RegrParams p) {
        reports::produce(reports::PagesOut{.build = [&](reports::Sink& out) { return regr_text(t, p, out), true; },
                                           .width = 94,
                                           .title = "GIRO JATUH TEMPO",
                                           .fixed = 38,
                                           .header_lines = 5,
                                           .progress = std::nullopt});
    };
    reports::run_report(s, r);
    data::close_all();
}

// LBG2 lists by receipt date and LBG3 by due date; both share the same screen and tables.
void LBG2() { run_received(false); }
void LBG3() { run_received(true); }

}  // namespace reports::giro
