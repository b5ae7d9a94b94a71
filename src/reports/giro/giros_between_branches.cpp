// Reports of giros and returns of one branch passed to or used by other branches.
#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "reports/giro/giros_between_branches.h"
#include "reports/giro/register_reports.h"
#include "reports/giro/register_rows.h"
#include "books/areas.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "data/table_access.h"

namespace reports::giro {

using namespace books;

using namespace rep;
using reports::Line;
using reports::Pic;
using storage::Date;
using storage::Decimal;

namespace {

// The 24 branch codes that get a column of their own, in the order they are printed and written to
// the sheet. The index of a code here is its column.
constexpr std::array<std::string_view, 24> kColumns = {
    "B201", "B202", "B204", "B205", "B206", "B207", "B208", "B209", "B211", "B212", "B213", "B214",
    "B215", "B216", "B217", "B218", "B219", "B220", "B221", "B222", "B223", "B224", "B225", "B203"};

// Trims the branch code and looks it up in kColumns, returning the column index, or -1 when the
// code is not listed. For example, "B205 " gives 3. gather skips an amount with -1, so it goes
// neither into a column nor into the row total.
int column_of(std::string_view branch) {
    branch = reports::trim(branch);
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i] == branch) return static_cast<int>(i);
    return -1;
}

// Each picture is built once, on first use, and shared by every later line that formats with it.
const Pic& amt16() { static const Pic p(" 999,999,999,999"); return p; }
const Pic& amt19() { static const Pic p(" 999,999,999,999.99"); return p; }
const Pic& col14() { static const Pic p(" 9999999999999"); return p; }
const Pic& col14c() { static const Pic p(" 9,999,999,999"); return p; }
const Pic& no4() { static const Pic p("999 "); return p; }

// One giro or return number of the report. amount is what the chosen branch received. before holds
// the payments dated before the period (Before only). cols holds the amounts per kColumns branch,
// and total is the sum of cols. For example, amount 1,000, before 200 and total 300 give sisa 500.
struct LainRow {
    std::string nomor, name;
    Date terima;
    Decimal amount{0, 2}, before{0, 2}, total{0, 2};
    std::array<Decimal, 24> cols{};
    Decimal sisa() const { return amount - before - total; }
};

bool in_range(Date d, const LainParams& p) { return reports::within(d, p.period.from, p.period.to); }

// A "PIUT+" row of the invoice in the ledger (whose order and place are put back).
bool normal_invoice(storage::WorkArea& a, std::string_view nota) {
    // A blank invoice number never matches, and it returns before the area is touched.
    if (reports::trim(nota).empty()) return false;
    // The order and record are put back when kept leaves scope, which happens after the return
    // expression has read NOTA and FORM.
    const KeepPlace kept(a);
    a.set_order(books::PIUTANG3);
    const std::string key = data::pad(nota, books::kNotaWidth) + std::string(books::kPiutPlus);
    // The seek may stop on a neighbouring key, so the fields are compared with the key before a
    // match is claimed.
    a.seek(key, true);
    return !a.eof() && a.str("NOTA") + a.str("FORM") == key;
}

// A "GIRO+" row of the number and branch received before the cut-over date (the
// register's order and place are put back).
bool COCOKGIRO(storage::WorkArea& giros, std::string_view nomor, std::string_view branch) {
    // Kind, number and branch, each padded to its field width, so the key lines up with the GIRO1
    // order.
    const std::string key =
        std::string(kGiroPlus) + data::pad(nomor, books::kNomorWidth) + data::pad(branch, books::kKdcbWidth);
    bool ok = false;
    const KeepPlace kept(giros);
    // The walk goes on over rows with exactly this key until one is received before the cut-over
    // date. So ok is true when any matching row qualifies, not just the first one.
    walk(
        giros, GIRO1, key, [&](const GiroRow& r) { return !ok && r.form + r.nomor + r.kdcb == key; },
        [&](const GiroRow& r) { ok = r.tg_terima < cblain_cutover(); });
    return ok;
}

// Whether KET starts with one of the three class prefixes. Only Passed and Used reports apply it,
// to their GIRO+ rows.
bool is_class(std::string_view ket) {
    return starts(ket, kClassGiro) || starts(ket, kClassTransfer) || starts(ket, kClassCash);
}

// The rows of the report in order.
std::vector<LainRow> gather(const GiroTables& t, const LainParams& p) {
    // The ledger in PIUTANG6 order, the register by number and the customers' names, seen
    // as one state of the tables: run again when a save came in between.
    storage::WorkArea& ledger = *t.ledger;
    storage::WorkArea& giros = *t.giros;
    std::vector<storage::WorkArea*> read{&ledger, &giros};
    // The customers table takes part only when it is open. customer_name reads it for the row
    // names.
    if (t.customers) read.push_back(t.customers);
    return reports::gathered_whole(read, [&]() -> std::vector<LainRow> {
        std::vector<LainRow> out;
        // The chosen branch is trimmed here and compared with trimmed KDCB values below, so
        // padding on either side does not matter.
        const std::string branch(reports::trim(p.cabang));
        const bool returns = p.kind == BranchReport::Returns;
        std::vector<std::string> numbers;
        // Before: the numbers come from the ledger's PIUT- rows in the period whose KTR starts
        // with B or C, kept only when COCOKGIRO finds an early GIRO+ row at the branch. The set
        // leaves them in ascending number order.
        if (p.kind == BranchReport::Before) {
            storage::WorkArea& l = ledger;
            // The ledger's order is saved and set back afterwards, so later lookups on the ledger
            // see the order they had before.
            const int lkeep = l.order();
            l.set_order(books::PIUTANG6);
            std::set<std::string> seen;
            for (l.seek(reports::dtos(p.period.from), true); !l.eof(); l.skip(1)) {
                // The loop stops at the first row dated after the period, which depends on the
                // PIUTANG6 order running by TANGGAL from the seek.
                if (p.period.to < l.date("TANGGAL")) break;
                if (l.str("FORM") != books::kPiutMinus) continue;
                const std::string ktr = l.str("KTR");
                if (ktr.empty() || (ktr[0] != 'B' && ktr[0] != 'C')) continue;
                const std::string nomor = l.str("NOMOR");
                // seen is checked first, so a number already taken costs no register lookup. A
                // number that failed COCOKGIRO is not stored and is checked again on its next
                // ledger row.
                if (seen.count(nomor) || !COCOKGIRO(giros, nomor, branch)) continue;
                seen.insert(nomor);
            }
            l.set_order(lkeep);
            numbers.assign(seen.begin(), seen.end());
        } else {
            std::set<std::string> seen;
            // The other reports read the register in GIRO4 order from the first day, stopping at
            // the first row received after the period.
            walk(
                giros, GIRO4, reports::dtos(p.period.from),
                [&](const GiroRow& r) { return r.tg_terima <= p.period.to; },
                [&](const GiroRow& r) {
                    // Returns take RETR+ rows and the rest take GIRO+ rows, in each case only
                    // those of the chosen branch.
                    if (r.form != (returns ? kRetrPlus : kGiroPlus) || reports::trim(r.kdcb) != branch) return;
                    if (!returns && !is_class(r.ket)) return;
                    // insert(...).second is true only the first time a number appears. numbers
                    // therefore keeps receipt order with no repeats.
                    if (seen.insert(r.nomor).second) numbers.push_back(r.nomor);
                });
        }
        // plus is the kind of the receiving row. split is the kind counted into branch columns by
        // Passed and Returns.
        const std::string_view plus = returns ? kRetrPlus : kGiroPlus, split = returns ? kRetrC : kGiroC;
        for (const std::string& nomor : numbers) {
            LainRow row;
            row.nomor = nomor;
            bool head = false;
            // All register rows of this number, read in GIRO2 order, are handed over as one group.
            each_number(
                giros, GIRO2, nomor, [&](std::string_view key) { return key == nomor; },
                [&](const std::vector<GiroRow>& rows) {
                    for (const GiroRow& r : rows) {
                        // Receiving rows at the branch add to amount. The first one also supplies
                        // the date and the name, cut to 23 characters to fit its column.
                        if (r.form == plus && reports::trim(r.kdcb) == branch) {
                            row.amount += r.debet;
                            if (!head) {
                                row.terima = r.tg_terima;
                                row.name = customer_name(r.relasi).substr(0, 23);
                                head = true;
                            }
                            continue;
                        }
                        int c = -1;
                        // Passed and Returns count split rows dated in the period, except those
                        // whose KDCB is KOSONG. The column is the branch in their KDCB.
                        if (p.kind == BranchReport::Passed || p.kind == BranchReport::Returns) {
                            if (r.form != split || reports::trim(r.kdcb) == "KOSONG" || !in_range(r.tanggal, p)) continue;
                            c = column_of(r.kdcb);
                        } else {
                            // Used and Before count GIRO- rows whose JURNAL is an invoice with a
                            // PIUT+ row in the ledger.
                            if (r.form != kGiroMinus || !normal_invoice(ledger, r.jurnal)) continue;
                            // For Before, a payment dated before the period goes into before and
                            // into no column, so it reduces sisa without showing in total.
                            if (p.kind == BranchReport::Before && r.tanggal < p.period.from) {
                                row.before += r.kredit;
                                continue;
                            }
                            if (!in_range(r.tanggal, p)) continue;
                            c = column_of(r.kdcb);
                        }
                        if (c < 0) continue;
                        row.cols[static_cast<std::size_t>(c)] += r.kredit;
                        row.total += r.kredit;
                    }
                });
            // A Before row is shown when amount plus total is not zero. Other rows are shown only
            // when something reached a column. For example, a Passed giro of 500 with nothing
            // passed in the period is left out.
            const bool show = p.kind == BranchReport::Before ? !(row.amount + row.total).is_zero() : !row.total.is_zero();
            if (show) out.push_back(std::move(row));
        }
        return out;
    });
}

// The register in GIRO6 order from the period's first day, stopping after its last day. It keeps
// rows whose kind starts with GIRO and whose KDCB is KOSONG.
std::vector<GiroRow> bounced(const GiroTables& t, const LainParams& p) {
    std::vector<GiroRow> out;
    walk(
        *t.giros, GIRO6, reports::dtos(p.period.from), [&](const GiroRow& r) { return r.tanggal <= p.period.to; },
        [&](const GiroRow& r) {
            if (starts(r.form, "GIRO") && reports::trim(r.kdcb) == "KOSONG") out.push_back(r);
        });
    return out;
}

// Passed and Used share the default heading. Only the bounced list has no branch in it.
std::string heading(const LainParams& p) {
    const std::string dates = p.period.from.dmy() + " s/d " + p.period.to.dmy();
    const std::string b(reports::rtrim(p.cabang));
    switch (p.kind) {
    case BranchReport::Before: return "DAFTAR PELUNASAN GIRO : " + b + ", Periode Pelunasan : " + dates;
    case BranchReport::Bounced: return "DAFTAR GIRO KOSONG,Periode: " + dates;
    case BranchReport::Returns: return "DAFTAR RETUR : " + b + ", Tanggal : " + dates;
    default: return "DAFTAR GIRO : " + b + ", Tanggal : " + dates;
    }
}

// Only the first column heading starts with a capital, so index 0 gives "Ke B201" and index 1
// gives "ke B202".
std::string column_heading(int i) { return (i == 0 ? "Ke " : "ke ") + std::string(kColumns[static_cast<std::size_t>(i)]); }

void bounced_text(const GiroTables& t, const LainParams& p, reports::Sink& out) {
    // For the bounced list this is 4+20+1+10+1+9+19, which is 64 columns.
    const std::size_t width = static_cast<std::size_t>(cblain_width(p.kind));
    Decimal total(0, 2);
    Line ln;
    reports::Pager pg(
        out,
        [&](reports::Pager& pg) {
            pg.line(heading(p));
            pg.line(reports::rule(width));
            pg.line(" NO GIRO                 TANGGAL    RELASI                 JUMLAH");
            pg.line(reports::rule(width));
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(width));
            // The label is padded to width-19, which is 45, so the 19-wide total ends at the last
            // column.
            ln.clear().str("** T O T A L **").to(width - 19).num(total, amt19());
            pg.line(ln.view());
        });
    pg.start();
    long n = 0;
    for (const GiroRow& r : bounced(t, p)) {
        if (pg.rows() >= p.lines) pg.next_page();
        // Each row counts kredit minus debet, and the same value is added to the total.
        const Decimal v = r.kredit - r.debet;
        total += v;
        // The pieces are the number (4), giro number (20), a blank, date (10), a blank, customer
        // (9) and amount (19). Together they fill exactly the width from cblain_width.
        ln.clear().num(Decimal(++n, 0), no4()).col(r.nomor, 20).blanks(1).date(r.tanggal).blanks(1).col(r.relasi, 9);
        ln.num(v, amt19());
        pg.row(ln.view());
    }
    pg.finish();
}

}  // namespace

Date cblain_cutover() { return *Date::from_ymd(2025, 8, 1); }

std::optional<GiroTables> cblain_open(BranchReport kind) {
    std::optional<GiroTables> t = girorep_open();
    // For Before the ledger starts in PIUTANG6 order. gather also sets this order itself and puts
    // back whatever it found.
    if (t && kind == BranchReport::Before) t->ledger->set_order(books::PIUTANG6);
    return t;
}

int cblain_width(BranchReport kind) {
    // Number, giro number, blank, date, blank, customer and amount add up to 64 columns.
    if (kind == BranchReport::Bounced) return 4 + 20 + 1 + 10 + 1 + 9 + 19;
    // The fixed part takes 59 columns. Each amount takes 16: amount and sisa, plus before and
    // total for Before. Each of the 24 branch columns takes 14. So Passed gives 59+32+336, which
    // is 427, and Before gives 59+64+336, which is 459.
    return 4 + 20 + 1 + 10 + 1 + 23 + 16 * (kind == BranchReport::Before ? 4 : 2) + 14 * 24;
}

void cblain_text(const GiroTables& t, const LainParams& p, reports::Sink& out) {
    if (p.kind == BranchReport::Bounced) {
        bounced_text(t, p, out);
        return;
    }
    const bool before = p.kind == BranchReport::Before;
    // Only Before prints its branch columns with thousands separators.
    const Pic& colpic = before ? col14c() : col14();
    const std::size_t width = static_cast<std::size_t>(cblain_width(p.kind));
    std::array<Decimal, 24> tot{};
    Decimal amount(0, 2), earlier(0, 2), sisa(0, 2), total(0, 2);
    Line ln;
    // Rows and the total line both go through this lambda, so the columns stay aligned. The order
    // is amount, before (Before only), sisa, the 24 branches and total (Before only).
    auto amounts = [&](Line& l, const Decimal& a, const Decimal& b, const Decimal& s,
                       const std::array<Decimal, 24>& cols, const Decimal& t) {
        l.num(a, amt16());
        if (before) l.num(b, amt16());
        l.num(s, amt16());
        for (const Decimal& c : cols) l.num(c, colpic);
        if (before) l.num(t, amt16());
    };
    reports::Pager pg(
        out,
        [&](reports::Pager& pg) {
            pg.line(heading(p));
            pg.line(reports::rule(width));
            ln.clear().col(p.kind == BranchReport::Returns ? " NO RETUR" : " NO GIRO", 25).col("TANGGAL", 11);
            ln.col("NAMA RELASI", 23).str(reports::fit("", 10)).str("JUMLAH");
            if (before) ln.str("      REAL BL.LL");
            ln.str("            SISA");
            for (int i = 0; i < 24; ++i) {
                const std::string h = column_heading(i);
                // Each heading is right-aligned in 14 columns. For example, "Ke B201" has 7
                // characters and gets 7 blanks.
                ln.blanks(14 - h.size()).str(h);
            }
            if (before) ln.str("           TOTAL");
            pg.line(ln.view());
            pg.line(reports::rule(width));
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(width));
            // 59 is the width of the number, giro number, date and name part, so the totals line
            // up under the amounts.
            ln.clear().str("** T O T A L **").to(59);
            amounts(ln, amount, earlier, sisa, tot, total);
            pg.line(ln.view());
        });
    pg.start();
    long n = 0;
    // The footer lambda reads these sums by reference, so it prints whatever has been added up by
    // the time the pager calls it.
    for (const LainRow& r : gather(t, p)) {
        // The page is turned before a row once the page already holds the requested number of
        // rows.
        if (pg.rows() >= p.lines) pg.next_page();
        amount += r.amount;
        earlier += r.before;
        sisa += r.sisa();
        total += r.total;
        for (std::size_t i = 0; i < 24; ++i) tot[i] += r.cols[i];
        ln.clear().num(Decimal(++n, 0), no4()).col(r.nomor, 20).blanks(1).date(r.terima).blanks(1).col(r.name, 23);
        amounts(ln, r.amount, r.before, r.sisa(), r.cols, r.total);
        pg.row(ln.view());
    }
    pg.finish();
}

// The sheet has 30 columns: six fixed and one per kColumns branch. Headings are on row 3 and data
// starts on row 4. The totals row follows the last data row. Column 6 holds before for Before and
// sisa for the other reports.
void cblain_sheet(const GiroTables& t, const LainParams& p, sheet::Workbook& wb) {
    const bool before = p.kind == BranchReport::Before;
    const bool returns = p.kind == BranchReport::Returns;
    wb.text(1, 1, (before ? "DAFTAR PELUNASAN GIRO : " : returns ? "DAFTAR RETUR : " : "DAFTAR GIRO : ") +
                      std::string(reports::rtrim(p.cabang)));
    wb.text(2, 1, "TANGGAL : " + p.period.from.dmy() + " s/d " + p.period.to.dmy());
    wb.text(3, 1, "NO");
    wb.text(3, 2, returns ? "RETUR" : "GIRO");
    wb.text(3, 3, "TANGGAL");
    wb.text(3, 4, "NAMA RELASI");
    wb.text(3, 5, "JUMLAH");
    wb.text(3, 6, before ? "REAL BL.LL" : "SISA");
    for (int i = 0; i < 24; ++i) wb.text(3, 7 + i, column_heading(i));
    wb.bold(3, 1, 3, 30);
    wb.center(3, 1, 3, 30);
    wb.borders(3, 1, 3, 30, sheet::kThin);
    int row = 4;
    long n = 0;
    std::array<Decimal, 24> tot{};
    Decimal amount(0, 2), six(0, 2);
    for (const LainRow& r : gather(t, p)) {
        wb.number(row, 1, static_cast<double>(++n));
        wb.text(row, 2, std::string(reports::rtrim(r.nomor)));
        // A number with no receiving row at the branch has no date, so its cell is left empty.
        if (r.terima.empty()) wb.empty(row, 3);
        else wb.date(row, 3, r.terima);
        wb.text(row, 4, std::string(reports::rtrim(r.name)));
        wb.number(row, 5, r.amount);
        const Decimal v6 = before ? r.before : r.sisa();
        wb.number(row, 6, v6);
        amount += r.amount;
        six += v6;
        for (std::size_t i = 0; i < 24; ++i) {
            wb.number(row, 7 + static_cast<int>(i), r.cols[i]);
            tot[i] += r.cols[i];
        }
        ++row;
    }
    wb.text(row, 4, "TOTAL");
    wb.number(row, 5, amount);
    wb.number(row, 6, six);
    for (std::size_t i = 0; i < 24; ++i) wb.number(row, 7 + static_cast<int>(i), tot[i]);
    wb.fill(row, 1, row, 30, 45);
    // The amount format covers column 5 up to the last branch column.
    wb.column_format(5, 30, "#,##0_);[Red](#,##0)");
    wb.autofit(2, 30);
}

namespace {

// The tables are opened first, and on failure the entry returns without showing a screen. Every
// kind except Bounced asks for a branch, which Before labels as the receiving branch.
void lain_entry(BranchReport kind) {
    const std::optional<GiroTables> opened = cblain_open(kind);
    if (!opened) return;
    const GiroTables& t = *opened;
    const bool bounced_only = kind == BranchReport::Bounced;
    const char* title = bounced_only ? "DAFTAR GIRO KOSONG" : kind == BranchReport::Returns ? "DAFTAR RETUR" : "DAFTAR GIRO";
    reports::Screen<LainParams> s(title, 9, 20, 15, 60);
    int row = 10;
    if (!bounced_only) {
        // The branch field is checked through the branch picker.
        s.code(&LainParams::cabang, row++, 38, 6, kind == BranchReport::Before ? "CB PENERIMA :" : "CABANG :", 23).valid =
            shell::PICKER_VALID([](std::string& c) { return shell::CARICABANG(c, false); });
    }
    s.date(&LainParams::period, &reports::Period::from, row++, 38, "TANGGAL :", 23);
    s.date(&LainParams::period, &reports::Period::to, row++, 38, "s/d :", 23);
    s.number(&LainParams::lines, row, 38, 55, "99", "Brs/Hal :", 23);
    reports::Run<LainParams> r;
    // The screen does not edit kind, so it is set on each run's copy of the parameters.
    r.build = [kind, bounced_only, &t](LainParams p) {
        p.kind = kind;
        // The comma expression writes the report and then reports success to the pages output.
        const reports::PagesOut pages{.build = [&](reports::Sink& out) { return cblain_text(t, p, out), true; },
                                      .width = cblain_width(kind), .title = "GIRO CABANG LAIN",
                                      .progress = std::nullopt, .table = reports::PagesOut::Table{}};
        // The bounced list goes straight to the pages. The other reports let the user choose
        // between Excel and Monitor, and the button numbers count from 1 in that list.
        if (bounced_only) return reports::produce(pages);
        reports::produce(reports::Output{
            .title = "Output Laporan",
            .buttons = {"Excel", "Monitor"},
            .pages_button = 2,
            .book_button = 1,
            .pages = pages,
            .book = {.stem = "CBLAIN", .fill = [&](sheet::Workbook& wb) { return cblain_sheet(t, p, wb), true; }},
        });
    };
    reports::run_report(s, r);
    // Tables are closed only after run_report returns, because the build lambda uses t until then.
    data::close_all();
}

}  // namespace

// Each entry point only picks the kind of report.
void CBLAIN21() { lain_entry(BranchReport::Passed); }
void CBLAIN22() { lain_entry(BranchReport::Used); }
void CBLAIN23() { lain_entry(BranchReport::Before); }
void CBLAIN24() { lain_entry(BranchReport::Bounced); }
void RTLAIN21() { lain_entry(BranchReport::Returns); }

}  // namespace reports::giro
