// Balance, movement, card and audit reports of the giro register.
#include "reports/giro/register_reports.h"

#include <algorithm>
#include <vector>

#include "reports/giro/register_rows.h"
#include "books/areas.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/open.h"
#include "reports/kernel/pickers.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"

namespace reports::giro {

using namespace books;

using namespace rep;
using reports::Line;
using reports::Pic;
using storage::Date;
using storage::Decimal;

// Decides whether a register row counts for the chosen branch. An empty choice takes every row.
// Unless the setup's PERWAKILAN is "G", a row of the chosen branch counts only for forms other
// than kGiroC and kRetrC, a row whose branch is "KOSONG" always counts, and a row of any other
// branch counts only for those two forms. With "G", only the chosen branch's rows of the other
// forms count. Example: choice "JKT", row branch "SBY", form kGiroC and PERWAKILAN not "G" give
// true.
bool SESUIKONDISI(std::string_view row_branch, std::string_view chosen, std::string_view form) {
    const std::string_view b = reports::trim(row_branch), c = reports::trim(chosen);
    if (c.empty()) return true;
    const bool split = form == kGiroC || form == kRetrC;
    if (reports::trim(data::g().PERWAKILAN) != "G") {
        if (b == c) return !split;
        if (b == "KOSONG") return true;
        return split;
    }
    return b == c && !split;
}

// Opens Relasi and Setup, then the giro register in GIRO2 order and the ledger in PIUTANG3 order.
// If either of the last two fails, every table is closed and nothing is returned.
std::optional<GiroTables> girorep_open() {
    GiroTables t;
    if (!reports::open_areas({{&t.customers, "Relasi", {"Relasi"}}, {&t.settings, "Setup", {"Setup"}}}))
        return std::nullopt;
    if ((t.giros = reports::open_register(GIRO2)) && (t.ledger = reports::open_ledger(books::PIUTANG3))) return t;
    data::close_all();
    return std::nullopt;
}

namespace {

// Pictures for the amount and row-number columns. Each name gives its width with the leading space
// included; for example, amt19 is 19 characters wide and its first blank separates it from the
// column before.
const Pic& amt19() { static const Pic p(" 999,999,999,999.99"); return p; }
const Pic& amt16() { static const Pic p(" 999,999,999,999"); return p; }
const Pic& amt17() { static const Pic p(" 9,999,999,999.99"); return p; }
const Pic& no5() { static const Pic p("9999 "); return p; }

// ---- SG1_ / SG1 -------------------------------------------------------------------

struct Saldo {
    std::string nomor, relasi;
    Date tempo, terima;
    Decimal debet{0, 2}, tt{0, 2}, lain{0, 2};
    Decimal saldo() const { return debet - tt - lain; }
};

// Calls fn once for each giro number whose key starts with the trimmed p.nomor and whose first
// row's form and customer start with p.kind and p.relasi. each_number hands over all rows of one
// number together, and the sums are built from them before the result is filtered.
void each_saldo(const GiroTables& t, const SaldoParams& p, const std::function<void(const Saldo&)>& fn) {
    const std::string prefix(reports::rtrim(p.nomor));
    each_number(
        *t.giros, GIRO2, prefix, [&](std::string_view key) { return starts(key, prefix); },
        [&](const std::vector<GiroRow>& rows) {
            const GiroRow& first = rows.front();
            if (!starts(first.form, p.kind)) return;
            if (!starts(first.relasi, p.relasi)) return;
            Saldo s;
            bool active = false;
            for (const GiroRow& r : rows) {
                // Rows that fail the branch rule are left out entirely, so they neither add to the
                // sums nor mark the number as realised.
                if (!SESUIKONDISI(r.kdcb, p.cabang, r.form)) continue;
                // Realisation is taken from any kept row, including rows received after p.per that
                // the next check drops from the sums.
                active = active || r.realisasi;
                // Rows received after the report date don't count; a row with no receipt date
                // always counts.
                if (!r.tg_terima.empty() && r.tg_terima > p.per) continue;
                s.debet += r.debet;
                // Same-branch means the first row's kdcb, even when the first row itself was
                // skipped by the branch rule.
                if (r.kdcb == first.kdcb) s.tt += r.kredit;
                else s.lain += r.kredit;
            }
            // A number is listed only when one of its kept rows is realised and whole_nonzero
            // accepts its balance.
            if (!active || !whole_nonzero(s.saldo())) return;
            s.nomor = first.nomor;
            s.relasi = first.relasi;
            // The due date shown is the first row's tanggal, and the receipt date is the first
            // row's tg_terima rather than the latest one.
            s.tempo = first.tanggal;
            s.terima = first.tg_terima;
            fn(s);
        });
}

// Any kind other than "RETR" gets the giro and transfer title.
std::string saldo_title(const SaldoParams& p) {
    return p.kind == "RETR" ? "Saldo Nota Retur, Per Tanggal : " : "Saldo Giro & Transfers, Per Tanggal : ";
}

// Width of the SG1 text report: number 5, nomor 20 plus a blank, relasi 9 plus a blank, the two
// dates, then four amounts of 19. The 76 blanks in the header reach the end of the debit column.
constexpr std::size_t kSg1Width = 133;

}  // namespace

namespace {

// One try of sg1_text (write_whole runs it again when a save came in between).
void sg1_text_try(const GiroTables& t, const SaldoParams& p, reports::Sink& out) {
    // Totals of debit, same-branch credit, other-branch credit and balance, in column order. They
    // are locals of the try, so a rerun by write_whole starts again from zero.
    Decimal tot[4] = {Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)};
    Line ln;
    // The footer lambda reads tot and ln when the pager runs it, so it prints the sums gathered up
    // to then. Its ln.to(57) places the totals under the first amount column.
    reports::Pager pg(
        out,
        [&](reports::Pager& pg) {
            pg.line(saldo_title(p) + p.per.dmy() + ", Cabang : " + std::string(reports::rtrim(p.cabang)));
            pg.line(reports::rule(kSg1Width));
            pg.line(std::string(76 + 13, ' ') + "K R E D I T");
            pg.line("No.  NOMOR                RELASI    TG. TEMPO  TG. TERIMA              DEBET "
                    "-------------------------------------              SALDO");
            pg.line(std::string(76, ' ') + "       Pelunasan TT     U/ Cabang Lain");
            pg.line(reports::rule(kSg1Width));
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(kSg1Width));
            ln.clear().str("** Jumlah **").to(57);
            for (const Decimal& d : tot) ln.num(d, amt19());
            pg.line(ln.view());
        });
    pg.start();
    long n = 0;
    each_saldo(t, p, [&](const Saldo& s) {
        // A new page starts once the pager counts p.lines + 1 rows, which is 51 with the default
        // of 50.
        if (pg.rows() >= p.lines + 1) pg.next_page();
        // The row number runs on across pages.
        ln.clear().num(Decimal(++n, 0), no5()).col(s.nomor, 20).blanks(1).col(s.relasi, 9).blanks(1);
        ln.date(s.tempo).blanks(1).date(s.terima);
        // The balance column's total is the sum of each row's debet - tt - lain, so it equals the
        // first total minus the next two.
        const Decimal v[4] = {s.debet, s.tt, s.lain, s.saldo()};
        for (int i = 0; i < 4; ++i) {
            ln.num(v[i], amt19());
            tot[i] += v[i];
        }
        pg.row(ln.view());
    });
    pg.finish();
}

}  // namespace

// Builds the SG1 text through write_whole over the register and ledger areas.
void sg1_text(const GiroTables& t, const SaldoParams& p, reports::Sink& out) {
    reports::write_whole({t.giros, t.ledger}, out, [&] { sg1_text_try(t, p, out); });
}

namespace {

// One try of sg1_sheet (write_whole runs it again when a save came in between).
void sg1_sheet_try(const GiroTables& t, const SaldoParams& p, sheet::Workbook& wb) {
    // Written out row by row, the block bordered as its rows go.
    wb.stream_rows();
    // Columns 6 to 9 hold the four amounts, shown with two decimals and negatives in red brackets.
    // The border that starts at row 3 is closed by borders_to after the totals row.
    wb.column_format(6, 9, "#,##0.00_);[Red](#,##0.00)");
    wb.borders_from(3, 1, 9, sheet::kThin);
    wb.text(1, 1, (p.kind == "RETR" ? "SALDO NOTA RETUR, Per Tanggal : " : "SALDO GIRO & TRANSFER, Per Tanggal : ") +
                      p.per.dmy() + ", Cabang : " + std::string(reports::rtrim(p.cabang)));
    // Row 3 holds the top headings and row 4 the sub-headings. An empty heading leaves its cell
    // alone because that cell sits inside a merged range.
    const char* top[] = {"NO.", "NOMOR", "RELASI", "TANGGAL", "", "DEBET", "KREDIT", "", "SALDO"};
    for (int c = 0; c < 9; ++c)
        if (*top[c]) wb.text(3, c + 1, top[c]);
    wb.text(4, 4, "TEMPO");
    wb.text(4, 5, "TERIMA");
    wb.text(4, 7, "U/ TT");
    wb.text(4, 8, "U/ CABANG");
    // Columns without a sub-heading are merged down over rows 3 and 4. TANGGAL spans the two date
    // columns and KREDIT spans the two credit columns.
    for (int c : {1, 2, 3, 6, 9}) wb.merge(3, c, 4, c);
    wb.merge(3, 4, 3, 5);
    wb.merge(3, 7, 3, 8);
    wb.bold(3, 1, 4, 9);
    wb.center(3, 1, 4, 9);
    // Data starts at row 5, just below the two heading rows, and the totals go on the row after
    // the last giro.
    int row = 5;
    long n = 0;
    Decimal tot[4] = {Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)};
    each_saldo(t, p, [&](const Saldo& s) {
        wb.number(row, 1, static_cast<double>(++n));
        wb.text(row, 2, std::string(reports::rtrim(s.nomor)));
        wb.text(row, 3, std::string(reports::rtrim(s.relasi)));
        // Missing dates are written as empty cells, not as a date value.
        if (s.tempo.empty()) wb.empty(row, 4);
        else wb.date(row, 4, s.tempo);
        if (s.terima.empty()) wb.empty(row, 5);
        else wb.date(row, 5, s.terima);
        const Decimal v[4] = {s.debet, s.tt, s.lain, s.saldo()};
        for (int i = 0; i < 4; ++i) {
            wb.number(row, 6 + i, v[i]);
            tot[i] += v[i];
        }
        ++row;
    });
    // The totals row carries its label in column 2; it is filled, bolded and closes the bordered
    // block.
    wb.text(row, 2, "Jumlah");
    for (int i = 0; i < 4; ++i) wb.number(row, 6 + i, tot[i]);
    wb.fill(row, 1, row, 9, 45);
    wb.bold(row, 1, row, 9);
    wb.borders_to(row);
    wb.autofit(1, 9);
}

}  // namespace

// Builds the SG1 workbook the same way, reading the same two areas.
void sg1_sheet(const GiroTables& t, const SaldoParams& p, sheet::Workbook& wb) {
    reports::write_whole({t.giros, t.ledger}, wb, [&] { sg1_sheet_try(t, p, wb); });
}

// ---- SG12_ ------------------------------------------------------------------------

namespace {

// One try of sg12_text (write_whole runs it again when a save came in between).
void sg12_text_try(const GiroTables& t, const MutasiParams& p, reports::Sink& out) {
    // 57 columns for number, nomor, relasi and the two dates, then five amount columns of 16.
    constexpr std::size_t width = 57 + 16 * 5;
    // Totals of opening balance, same-branch debit, same-branch credit, other-branch credit and
    // closing balance.
    Decimal tot[5] = {Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)};
    Line ln;
    reports::Pager pg(
        out,
        [&](reports::Pager& pg) {
            pg.line((p.kind == "RETR" ? std::string("Saldo Nota Retur, Per Tanggal : ")
                                      : std::string("Saldo Giro & Transfers, Per Tanggal : ")) +
                    p.period.from.dmy() + " s/d " + p.period.to.dmy() + ", Cabang : " + std::string(reports::rtrim(p.cabang)));
            pg.line(reports::rule(width));
            pg.line(std::string(57 + 32 + 10, ' ') + "K R E D I T");
            pg.line("No.  NOMOR                RELASI    TG. TEMPO  TG. TERIMA         SO AWAL           DEBET "
                    "-------------------------------           SALDO");
            pg.line(std::string(57 + 32, ' ') + "    Pelunasan TT  U/ Cabang Lain");
            pg.line(reports::rule(width));
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(width));
            ln.clear().str("** Jumlah **").to(57);
            for (const Decimal& d : tot) ln.num(d, amt16());
            pg.line(ln.view());
        });
    pg.start();
    long n = 0;
    // Only the first four letters of the kind key the walk. GIRO5 keys begin with them, so every
    // number of that kind is visited.
    const std::string kind = p.kind.substr(0, 4);
    each_number(
        *t.giros, GIRO5, kind, [&](std::string_view key) { return starts(key, kind); },
        [&](const std::vector<GiroRow>& rows) {
            const GiroRow& first = rows.front();
            Decimal awal(0, 2), debet(0, 2), tt(0, 2), lain(0, 2);
            Date last;
            for (const GiroRow& r : rows) {
                // Rows received before the period go net into the opening balance, rows inside it
                // are split by branch, and rows after it are ignored.
                if (r.tg_terima < p.period.from) {
                    awal += r.debet - r.kredit;
                } else if (r.tg_terima <= p.period.to) {
                    // Only same-branch rows add to debet. A debit from another branch in the
                    // period adds to nothing, while that row's credit goes to lain.
                    if (r.kdcb == first.kdcb) {
                        debet += r.debet;
                        tt += r.kredit;
                    } else {
                        lain += r.kredit;
                    }
                    // The receipt date shown is that of the last in-period row in walk order.
                    last = r.tg_terima;
                }
            }
            // Unlike each_saldo, realisation is read from the first row only, and whole_nonzero is
            // given the sum of all four figures, not the balance. For example, opening 0, debit
            // 500 and credit 500 pass with a closing balance of 0.
            if (!first.realisasi || !whole_nonzero(awal + debet + tt + lain)) return;
            // Branch and customer are checked by prefix on the first row, and only after the sums
            // are built.
            if (!starts(first.kdcb, p.cabang) || !starts(first.relasi, p.relasi)) return;
            if (pg.rows() >= p.lines + 1) pg.next_page();
            // Closing balance example: opening 200, debit 500, same-branch credit 300 and
            // other-branch credit 100 give 300.
            const Decimal v[5] = {awal, debet, tt, lain, awal + debet - tt - lain};
            ln.clear().num(Decimal(++n, 0), no5()).col(first.nomor, 20).blanks(1).col(first.relasi, 9).blanks(1);
            ln.date(first.tanggal).blanks(1).date(last);
            for (int i = 0; i < 5; ++i) {
                ln.num(v[i], amt16());
                tot[i] += v[i];
            }
            pg.row(ln.view());
        });
    pg.finish();
}

}  // namespace

void sg12_text(const GiroTables& t, const MutasiParams& p, reports::Sink& out) {
    reports::write_whole({t.giros, t.ledger}, out, [&] { sg12_text_try(t, p, out); });
}

// ---- KGR --------------------------------------------------------------------------

bool kgr_exists(storage::WorkArea& a, std::string_view kind, std::string_view nomor) {
    // Looks up the kind and number in GIRO5, where a blank number neither seeks nor matches. The
    // key is the kind's first four letters followed by the number padded to books::kNomorWidth.
    const KeepPlace kept(a);
    a.set_order(GIRO5);
    const std::string key = std::string(kind.substr(0, 4)) + data::pad(nomor, books::kNomorWidth);
    if (!reports::trim(nomor).empty()) a.seek(key, true);
    // The match is confirmed on the row reached: not at end of file, FORM's first four letters
    // equal to the kind, and NOMOR equal to the number padded to 20.
    const bool found = !reports::trim(nomor).empty() && !a.eof() &&
                       a.str("FORM").substr(0, 4) == kind.substr(0, 4) && a.str("NOMOR") == data::pad(nomor, 20);
    return found;
}

namespace {

// One card line: the register row, the note shown (the journal, or the giro number when the
// journal is blank), the customer's name, the salesman from the ledger and the running balance.
struct CardRow {
    GiroRow r;
    std::string nota, name, sales;
    Decimal saldo{0, 2};
};

// Walks the rows keyed exactly by kind and padded number, skipping rows whose branch doesn't start
// with p.cabang. The running balance adds debit minus credit of the kept rows only; debit 1,000
// then credit 400 gives 1,000 and then 600.
void each_card_row(const GiroTables& t, const KartuParams& p, const std::function<void(const CardRow&)>& fn) {
    const std::string kind = p.kind.substr(0, 4);
    const std::string nomor = data::pad(p.nomor, books::kNomorWidth);
    storage::WorkArea& piut = *t.ledger;
    Decimal saldo(0, 2);
    each_number(
        *t.giros, GIRO5, kind + nomor, [&](std::string_view key) { return key == kind + nomor; },
        [&](const std::vector<GiroRow>& rows) {
            for (const GiroRow& r : rows) {
                if (!starts(r.kdcb, p.cabang)) continue;
                CardRow c;
                c.r = r;
                c.nota = reports::trim(r.jurnal).empty() ? r.nomor : r.jurnal;
                c.name = customer_name(r.relasi);
                if (!reports::trim(r.jurnal).empty()) {
                    // The ledger is sought by the journal number, and the salesman is taken only
                    // when the row reached has exactly that NOTA; otherwise sales stays empty.
                    piut.seek(r.jurnal, true);
                    if (!piut.eof() && piut.str("NOTA") == r.jurnal) c.sales = piut.str("SALES");
                }
                saldo += r.debet - r.kredit;
                c.saldo = saldo;
                fn(c);
            }
        });
}

}  // namespace

namespace {

// One try of kgr_text (write_whole runs it again when a save came in between).
void kgr_text_try(const GiroTables& t, const KartuParams& p, reports::Sink& out) {
    constexpr std::size_t width = 160;
    Decimal debet(0, 2), kredit(0, 2);
    Line ln;
    const std::string title = (p.kind.substr(0, 4) == "RETR" ? "KARTU RETUR, CABANG" : "KARTU GIRO, CABANG ") +
                              std::string(reports::rtrim(p.cabang));
    reports::Pager pg(
        out,
        [&](reports::Pager& pg) {
            pg.line(title, "BHN");
            pg.line("Nomor : " + std::string(reports::rtrim(p.nomor)), "C");
            pg.line(reports::rule(width), "C");
            pg.line("TANGGAL    NOMOR           NAM RELASI                     SLS  KDCB   NO.TT              DEBET"
                    "           KREDIT            SALDO KETERANGAN           TG. CAIR  ",
                    "C");
            pg.line(reports::rule(width), "C");
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(width));
            // to(77) puts the totals under the debit column, after the date, note 15, name 30,
            // salesman 4, branch 6 and TT 7 with their blanks.
            ln.clear().str("Jumlah :").to(77).num(debet, amt17()).num(kredit, amt17()).num(debet - kredit, amt17());
            pg.line(ln.view());
        });
    pg.start();
    each_card_row(t, p, [&](const CardRow& c) {
        // Here the break comes at p.lines rows, one row earlier than in the balance reports.
        if (pg.rows() >= p.lines) pg.next_page();
        // The debit and credit sums run with the rows, so the footer's debet - kredit equals the
        // last row's running balance.
        debet += c.r.debet;
        kredit += c.r.kredit;
        ln.clear().date(c.r.tg_terima).blanks(1).col(c.nota, 15).blanks(1).col(c.name, 30).blanks(1).col(c.sales, 4);
        ln.blanks(1).col(c.r.kdcb, 6).blanks(1).col(c.r.tt, 7);
        ln.num(c.r.debet, amt17()).num(c.r.kredit, amt17()).num(c.saldo, amt17());
        ln.blanks(1).col(c.r.account, 20).blanks(1).date(c.r.tg_jurnal);
        pg.row(ln.view());
    });
    pg.finish();
}

}  // namespace

void kgr_text(const GiroTables& t, const KartuParams& p, reports::Sink& out) {
    reports::write_whole({t.giros, t.ledger}, out, [&] { kgr_text_try(t, p, out); });
}

namespace {

// One try of kgr_sheet (write_whole runs it again when a save came in between).
void kgr_sheet_try(const GiroTables& t, const KartuParams& p, sheet::Workbook& wb) {
    // Written out row by row.
    wb.stream_rows();
    // Amounts are shown without decimals here, with negatives in red brackets. The headings go on
    // row 4 and the data from row 5.
    wb.column_format(7, 9, "#,##0_);[Red](#,##0)");
    wb.text(1, 1, (p.kind.substr(0, 4) == "RETR" ? "KARTU RETUR, CABANG" : "KARTU GIRO, CABANG ") +
                      std::string(reports::rtrim(p.cabang)));
    wb.text(2, 1, "Nomor : " + std::string(reports::rtrim(p.nomor)));
    const char* heads[] = {"TANGGAL", "NOMOR", "NAM RELASI", "SALES", "KDCB", "NO.TT",
                           "DEBET",   "KREDIT", "SALDO",     "KETERANGAN", "TG. CAIR"};
    for (int c = 0; c < 11; ++c) wb.text(4, c + 1, heads[c]);
    wb.bold(4, 1, 4, 11);
    int row = 5;
    Decimal debet(0, 2), kredit(0, 2);
    each_card_row(t, p, [&](const CardRow& c) {
        if (c.r.tg_terima.empty()) wb.empty(row, 1);
        else wb.date(row, 1, c.r.tg_terima);
        // The note is cut to 15 characters, as in the text card.
        wb.text(row, 2, std::string(reports::rtrim(c.nota.substr(0, 15))));
        wb.text(row, 3, std::string(reports::rtrim(c.name)));
        wb.text(row, 4, std::string(reports::rtrim(c.sales)));
        wb.text(row, 5, std::string(reports::rtrim(c.r.kdcb)));
        wb.text(row, 6, std::string(reports::rtrim(c.r.tt)));
        wb.number(row, 7, c.r.debet);
        wb.number(row, 8, c.r.kredit);
        wb.number(row, 9, c.saldo);
        wb.text(row, 10, std::string(reports::rtrim(c.r.account)));
        if (c.r.tg_jurnal.empty()) wb.empty(row, 11);
        else wb.date(row, 11, c.r.tg_jurnal);
        debet += c.r.debet;
        kredit += c.r.kredit;
        ++row;
    });
    // The totals row follows the last card line, and its balance is debit minus credit.
    wb.text(row, 1, "Jumlah :");
    wb.number(row, 7, debet);
    wb.number(row, 8, kredit);
    wb.number(row, 9, debet - kredit);
    wb.bold(row, 1, row, 11);
    wb.autofit(1, 11);
}

}  // namespace

void kgr_sheet(const GiroTables& t, const KartuParams& p, sheet::Workbook& wb) {
    reports::write_whole({t.giros, t.ledger}, wb, [&] { kgr_sheet_try(t, p, wb); });
}

// ---- AGR_ -------------------------------------------------------------------------

namespace {

// One try of agr_text (write_whole runs it again when a save came in between).
void agr_text_try(const GiroTables& t, const AuditParams& p, reports::Sink& out) {
    Line ln;
    reports::Pager pg(out, [&](reports::Pager& pg) {
        pg.line("HASIL AUDIT PELUNASAN GIRO");
        pg.line("PERODE : " + p.period.from.dmy() + " s/d " + p.period.to.dmy());
        pg.line(reports::rule(94));
        pg.line("No.  NOMOR                TANGGAL    RELASI    NAMA                                  PELUNASAN");
        pg.line(reports::rule(94));
    });
    pg.start();
    // The received giros of the branch in the period, in order of date received.
    std::vector<GiroRow> giros;
    // The walk runs in GIRO4 order from the period's first date and stops at the first row
    // received after its last date. Only kGiroPlus rows are kept whose trimmed branch equals the
    // chosen one exactly and whose ket starts with one of the three classes.
    walk(
        *t.giros, GIRO4, reports::dtos(p.period.from), [&](const GiroRow& r) { return r.tg_terima <= p.period.to; },
        [&](const GiroRow& r) {
            if (r.form != kGiroPlus || reports::trim(r.kdcb) != reports::trim(p.cabang)) return;
            if (!starts(r.ket, kClassGiro) && !starts(r.ket, kClassTransfer) && !starts(r.ket, kClassCash)) return;
            giros.push_back(r);
        });
    long n = 0;
    // The GIRO2 walks for each giro run only after the GIRO4 walk is done, on the same work area.
    for (const GiroRow& g : giros) {
        // Payments are summed per customer in order of first appearance. For example, kGiroMinus
        // rows for A 300, B 200 and A 100 give two lines, A 400 and B 200. A giro with no such
        // rows prints nothing.
        std::vector<std::pair<std::string, Decimal>> per;
        each_number(
            *t.giros, GIRO2, g.nomor, [&](std::string_view key) { return key == g.nomor; },
            [&](const std::vector<GiroRow>& rows) {
                for (const GiroRow& r : rows) {
                    if (r.form != kGiroMinus) continue;
                    auto it = std::find_if(per.begin(), per.end(), [&](const auto& e) { return e.first == r.relasi; });
                    if (it == per.end()) per.emplace_back(r.relasi, r.kredit);
                    else it->second += r.kredit;
                }
            });
        for (const auto& [relasi, sum] : per) {
            // The break comes at p.lines - 1 rows, and the numbering runs across giros and pages.
            if (pg.rows() >= p.lines - 1) pg.next_page();
            ln.clear().num(Decimal(++n, 0), no5()).col(g.nomor, 20).blanks(1).date(g.tg_terima).blanks(1);
            ln.col(relasi, 9).blanks(1).col(customer_name(relasi), 30).num(sum, amt17());
            pg.row(ln.view());
        }
    }
    pg.finish();
}

}  // namespace

// Builds the audit text through write_whole over the same two areas.
void agr_text(const GiroTables& t, const AuditParams& p, reports::Sink& out) {
    reports::write_whole({t.giros, t.ledger}, out, [&] { agr_text_try(t, p, out); });
}

// ---- Entries ----------------------------------------------------------------------

namespace {

// Runs the balance screen for the given kind. The tables stay open while run_report runs and are
// closed after it, since build's lambdas hold references into opened.
void saldo_entry(std::string_view kind) {
    const std::optional<GiroTables> opened = girorep_open();
    if (!opened) return;
    const GiroTables& t = *opened;
    const bool retr = kind.substr(0, 4) == "RETR";
    reports::Screen<SaldoParams> s(retr ? "Saldo Nota Retur" : "Saldo Giro & Tansfer", 8, 15, 16, 65);
    s.code(&SaldoParams::nomor, 9, 32, 20, "Nomor :", 17, "@!");
    reports::Param& cabang = s.code(&SaldoParams::cabang, 10, 32, 6, "Cabang :", 17);
    // The branch starts as the user's MDEPT padded to 6, as both its initial and its current
    // value.
    cabang.initial = cabang.value = storage::Value::text(data::pad(data::g().MDEPT, 6));
    cabang.valid = reports::branch_picker();
    s.code(&SaldoParams::relasi, 11, 32, 9, "Relasi :", 17).valid = reports::customer_picker();
    s.date(&SaldoParams::per, 12, 32, "Per Tgl :", 17);
    s.number(&SaldoParams::lines, 13, 32, 50, "99", "Baris/Hal :", 17);
    reports::Run<SaldoParams> r;
    // build takes the entered parameters by copy and sets the kind to the first four letters of
    // the entry's kind before producing.
    r.build = [&](SaldoParams p) {
        p.kind = std::string(kind.substr(0, 4));
        // The Output offers Excel and Text, and pages_button and book_button tie those buttons to
        // the page and workbook outputs.
        reports::produce(reports::Output{
            .title = "Output Laporan",
            .buttons = {"Excel", "Text"},
            .pages_button = 2,
            .book_button = 1,
            .pages = {.build = [&](reports::Sink& out) { return sg1_text(t, p, out), true; },
                      .width = static_cast<int>(kSg1Width), .title = retr ? "SALDO NOTA RETUR" : "SALDO GIRO",
                      .progress = std::nullopt, .table = reports::PagesOut::Table{}},
            .book = {.stem = "SISAGR", .fill = [&](sheet::Workbook& wb) { return sg1_sheet(t, p, wb), true; }},
        });
    };
    reports::run_report(s, r);
    data::close_all();
}

}  // namespace

// Both select by the customer typed (an empty one selects every customer).
void SG1_(std::string_view kind) { saldo_entry(kind); }
void SG1(std::string_view kind) { saldo_entry(kind); }

// Follows the same open, run and close pattern as saldo_entry, but without a number field and with
// a from-to period. The branch has no initial value, and the output is text only, with a width
// matching sg12_text's.
void SG12_(std::string_view kind) {
    const std::optional<GiroTables> opened = girorep_open();
    if (!opened) return;
    const GiroTables& t = *opened;
    const bool retr = kind.substr(0, 4) == "RETR";
    reports::Screen<MutasiParams> s(retr ? "Saldo Nota Retur" : "Saldo Giro & Tansfer", 8, 15, 16, 65);
    s.code(&MutasiParams::cabang, 9, 32, 6, "Cabang :", 17).valid = reports::branch_picker();
    s.code(&MutasiParams::relasi, 10, 32, 9, "Relasi :", 17).valid = reports::customer_picker();
    s.date(&MutasiParams::period, &reports::Period::from, 11, 32, "Dari Tgl :", 17);
    s.date(&MutasiParams::period, &reports::Period::to, 12, 32, "s/d Tgl :", 17);
    s.number(&MutasiParams::lines, 13, 32, 50, "99", "Baris/Hal :", 17);
    reports::Run<MutasiParams> r;
    r.build = [&](MutasiParams p) {
        p.kind = std::string(kind.substr(0, 4));
        reports::produce(reports::PagesOut{.build = [&](reports::Sink& out) { return sg12_text(t, p, out), true; },
                                           .width = 57 + 16 * 5,
                                           .title = retr ? "MUTASI NOTA RETUR" : "MUTASI GIRO",
                                           .progress = std::nullopt,
                                           .table = reports::PagesOut::Table{}});
    };
    reports::run_report(s, r);
    data::close_all();
}

void KGR(std::string_view kind) {
    // The login check runs before any table is opened; on refusal, everything is closed and
    // nothing is shown.
    if (!shell::LOGIN_OK(shell::KUNCI("L", "2"))) {
        data::close_all();
        return;
    }
    const std::optional<GiroTables> opened = girorep_open();
    if (!opened) return;
    const GiroTables& t = *opened;
    const std::string k(kind.substr(0, 4));
    reports::Screen<KartuParams> s("KARTU GIRO / RETUR", 9, 15, 14, 65);
    s.code(&KartuParams::cabang, 10, 32, 6, "Cabang :", 17).valid = reports::branch_picker();
    // The register lookup of the giro entry, over the kind group.
    shell::Lookup look;
    look.alias = "GIRO";
    look.top = 5;
    look.left = 1;
    look.bottom = 20;
    look.right = 78;
    look.fields = {"FORM", "NOMOR", "TT", "RELASI", "TANGGAL", "TG_TERIMA", "DEBET", "KREDIT", "KET"};
    look.headings = {"FORM", "NOMOR", "No.TT", "RELASI", "TG.Tempo", "Tg. Terima", "DEBET", "KREDIT", "KET"};
    look.ret = 2;
    look.colour = "gr+/br";
    // The lookup shows only entries under the kind's prefix.
    look.prefix = k;
    storage::WorkArea& giros = *t.giros;
    s.code(&KartuParams::nomor, 11, 32, 20, "Nomor :", 17).valid = [look, k, &giros](screen::Form& f,
                                                                                      screen::Field& fld) {
        (void)f;
        std::string text = fld.str();
        // The current order is kept and restored around ASK_CODE, which runs under GIRO5.
        const int keep = giros.order();
        giros.set_order(GIRO5);
        const bool asked = shell::ASK_CODE(text, look);
        giros.set_order(keep);
        // A cancelled lookup rejects the field. An accepted one stores the text padded to 20, and
        // a blank number is accepted at this point.
        if (!asked) return false;
        fld.set_str(data::pad(text, 20));
        if (reports::trim(text).empty()) return true;
        if (kgr_exists(giros, k, text)) return true;
        shell::WARNING("Nomor tidak terdaftar");
        return false;
    };
    s.number(&KartuParams::lines, 12, 32, 50, "99", "Baris/Hal :", 17);
    reports::Run<KartuParams> r;
    // A blank number leaves the screen instead of building the card.
    r.check = [](const KartuParams& p) {
        return reports::trim(p.nomor).empty() ? reports::Step::Leave : reports::Step::Go;
    };
    r.build = [&](KartuParams p) {
        p.kind = k;
        reports::produce(reports::Output{
            .title = "Output Laporan",
            .buttons = {"Monitor", "Excel", "Batal"},
            .pages = {.build = [&](reports::Sink& out) { return kgr_text(t, p, out), true; },
                      .width = 160, .title = "REALISASI GIRO", .progress = std::nullopt,
                      .table = reports::PagesOut::Table{}},
            .book = {.stem = "KGR", .fill = [&](sheet::Workbook& wb) { return kgr_sheet(t, p, wb), true; }},
        });
    };
    reports::run_report(s, r);
    data::close_all();
}

void AGR_(std::string_view kind) {
    (void)kind;
    const std::optional<GiroTables> opened = girorep_open();
    if (!opened) return;
    const GiroTables& t = *opened;
    reports::Screen<AuditParams> s("AUDIT PELUNASAN GIRO", 9, 15, 15, 65);
    reports::Param& cabang = s.code(&AuditParams::cabang, 10, 32, 6, "CABANG :", 17);
    cabang.initial = cabang.value = storage::Value::text(data::pad(data::g().MDEPT, 6));
    cabang.valid = reports::branch_picker();
    s.date(&AuditParams::period, &reports::Period::from, 11, 32, "TANGGAL :", 17);
    s.date(&AuditParams::period, &reports::Period::to, 12, 32, "s/d TANGGAL :", 17);
    s.number(&AuditParams::lines, 13, 32, 50, "99", "BARIS/HAL :", 17);
    reports::Run<AuditParams> r;
    r.build = [&t](AuditParams p) {
        reports::produce(reports::PagesOut{.build = [&](reports::Sink& out) { return agr_text(t, p, out), true; },
                                           .width = 94,
                                           .title = "GIRO CABANG LAIN",
                                           .progress = std::nullopt,
                                           .table = reports::PagesOut::Table{}});
    };
    reports::run_report(s, r);
    data::close_all();
}

}  // namespace reports::giro
