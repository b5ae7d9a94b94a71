// The ledger rows of one receipt number (CTT) and the receipts of a branch with their
// sums per payment class (TTKPP).
#include "reports/receipts/receipt_rows.h"

#include <array>

#include "books/areas.h"
#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "data/table_access.h"

namespace reports::receipts {

using namespace books;

using reports::Line;
using reports::Pic;
using storage::Decimal;

namespace {

// Amount picture of 17 characters, shared by both reports.
const Pic& amt17() { static const Pic p(" 9,999,999,999.99"); return p; }
// The amount column ends at this width: the footing moves to 104 - 17 = 87 before writing the
// 17-character total.
constexpr std::size_t kCttWidth = 104;
// Number format of the sheets' amount columns, negatives in red brackets.
constexpr std::string_view kSheetFormat = "#,##0_);[Red](#,##0)";

// The rows of the receipt number on PIUTANG7, whatever their branch or kind.
template <class Fn>
void each_ctt_row(storage::WorkArea& a, const std::string& tt, Fn&& fn) {
    // The key is padded to the index width so the equality test compares whole fields; a blank
    // number yields no rows rather than every row.
    const std::string key = pad(tt, kTtWidth);
    if (trim(tt).empty()) return;
    // Soft seek to the first row at or after the key, then read on while TT still equals it.
    for (a.seek(key, true); !a.eof() && a.str("TT") == key; a.skip(1)) fn(a);
}

}  // namespace

storage::WorkArea* ctt_open() { return reports::open_ledger(PIUTANG7); }

// CTT uses the count to refuse a number with no rows.
int ctt_count(storage::WorkArea& ledger, const std::string& tt) {
    int n = 0;
    each_ctt_row(ledger, tt, [&](storage::WorkArea&) { ++n; });
    return n;
}

namespace {

// One try of ctt_text (write_whole runs it again when a save came in between).
void ctt_text_try(storage::WorkArea& ledger, const std::string& tt, int lines, reports::Sink& out) {
    // Running KREDIT total; the footing reads it by reference whenever the Pager writes it, so it
    // shows the sum of the rows written up to then.
    Decimal total(0, 2);
    Line ln;
    reports::Pager pg(
        out,
        [&](reports::Pager& pg) {
            pg.line("CETAK NOMOT TT : " + std::string(reports::rtrim(tt)), "SBH");
            pg.line(reports::rule(kCttWidth), "S");
            pg.line("No. TG. TT     NOMOR NOTA    CABANG SLS  TP RELASI    KET    NOMOR BUKTI     TG. BUKTI"
                    "            JUMLAH",
                    "S");
            pg.line(reports::rule(kCttWidth), "S");
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(kCttWidth));
            ln.clear().str("JUMLAH").to(kCttWidth - 17).num(total, amt17());
            pg.line(ln.view());
        });
    pg.start();
    static const Pic no("999 ");
    // Row numbers run on across pages.
    long n = 0;
    each_ctt_row(ledger, tt, [&](storage::WorkArea& a) {
        // A new page starts once rows() reaches lines - 1, so with the default of 50 a page holds
        // 49 rows.
        if (pg.rows() >= lines - 1) pg.next_page();
        const Decimal v = a.num("KREDIT");
        total += v;
        // Columns follow the heading: number, receipt date, nota, branch, salesman, type,
        // customer, KTR, proof number, GIRO date and amount.
        ln.clear().num(Decimal(++n, 0), no).date(a.date("TANGGAL")).blanks(1).col(a.raw("NOTA"), 13).blanks(1);
        ln.col(a.raw("KDCB"), 6).blanks(1).col(a.raw("SALES"), 4).blanks(1).col(a.raw("TIPE"), 2).blanks(1);
        ln.col(a.raw("RELASI"), 9).blanks(1).col(a.raw("KTR"), 6).blanks(1).col(a.raw("NOMOR"), 15).blanks(1);
        ln.date(a.date("GIRO")).num(v, amt17());
        pg.row(ln.view());
    });
    pg.finish();
}

}  // namespace

void ctt_text(storage::WorkArea& ledger, const std::string& tt, int lines, reports::Sink& out) {
    reports::write_whole({&ledger}, out, [&] { ctt_text_try(ledger, tt, lines, out); });
}

namespace {

// One try of ctt_sheet (write_whole runs it again when a save came in between).
void ctt_sheet_try(storage::WorkArea& ledger, const std::string& tt, sheet::Workbook& wb) {
    // Title in row 1, column heads in row 3, data from row 4.
    wb.text(1, 1, "NOMOR TT : " + std::string(reports::rtrim(tt)));
    const char* heads[] = {"NO", "TG. TT", "NOMOR NOTA", "CABANG", "SALES", "TIPE",
                           "RELASI", "KET", "NOMOR BUKTI", "TG. BUKTI", "JUMLAH"};
    for (int c = 0; c < 11; ++c) wb.text(3, c + 1, heads[c]);
    int row = 4;
    long n = 0;
    Decimal total(0, 2);
    // Empty dates become empty cells instead of a date value.
    auto date = [&](int c, storage::Date d) {
        if (d.empty()) wb.empty(row, c);
        else wb.date(row, c, d);
    };
    each_ctt_row(ledger, tt, [&](storage::WorkArea& a) {
        wb.text(row, 1, std::to_string(++n));
        date(2, a.date("TANGGAL"));
        const char* fields[] = {"NOTA", "KDCB", "SALES", "TIPE", "RELASI", "KTR", "NOMOR"};
        // The seven text fields fill columns 3 to 9 in heading order, with trailing blanks
        // removed.
        for (int i = 0; i < 7; ++i) wb.text(row, 3 + i, std::string(reports::rtrim(a.raw(fields[i]))));
        date(10, a.date("GIRO"));
        wb.number(row, 11, a.num("KREDIT"));
        total += a.num("KREDIT");
        ++row;
    });
    // The total goes to column 11 of the row after the last data row, with no label; that row is
    // filled across all eleven columns.
    wb.number(row, 11, total);
    wb.fill(row, 1, row, 11, 45);
    wb.column_format(11, 11, kSheetFormat);
    wb.column_width(1, 1, 6);
    wb.autofit(2, 11);
}

}  // namespace

void ctt_sheet(storage::WorkArea& ledger, const std::string& tt, sheet::Workbook& wb) {
    reports::write_whole({&ledger}, wb, [&] { ctt_sheet_try(ledger, tt, wb); });
}

void CTT() {
    storage::WorkArea* ledger = ctt_open();
    if (!ledger) return;
    // lines defaults to 50 rows per page.
    struct CttParams {
        std::string tt;
        int lines = 50;
    };
    reports::Screen<CttParams> s("CETAK TT", 10, 25, 13, 55);
    s.code(&CttParams::tt, 11, 38, 7, "NO. TT  : ", 27);
    s.number(&CttParams::lines, 12, 38, 50, "99", "Brs/Hal : ", 27);
    reports::Run<CttParams> r;
    // A blank number leaves the screen, a number with no ledger rows asks again, and any other
    // number runs the report.
    r.check = [ledger](const CttParams& p) {
        if (trim(p.tt).empty()) return reports::Step::Leave;
        return ctt_count(*ledger, p.tt) == 0 ? reports::Step::Again : reports::Step::Go;
    };
    r.build = [ledger](const CttParams& p) {
        reports::produce(reports::Output{
            .title = "Output Cetak TT",
            .buttons = {"Monitor", "Excell"},
            .pages = {.build = [&](reports::Sink& out) { return ctt_text(*ledger, p.tt, p.lines, out), true; },
                      .width = static_cast<int>(kCttWidth), .title = "DAFTAR TT", .progress = std::nullopt,
                      .table = reports::PagesOut::Table{.left_margin = 2, .fixed_cols = 0, .header_lines = 10}},
            .book = {.stem = "CTT", .fill = [&](sheet::Workbook& wb) { return ctt_sheet(*ledger, p.tt, wb), true; }},
        });
    };
    reports::run_report(s, r);
    data::close_all();
}

// ---- TTKPP ------------------------------------------------------------------------

namespace {

// Row number (5), receipt number with its blank (8), date with its blank (11) and input date (10)
// make 34, then five amounts of 17 make 85, for 119 in all; the footing's move to column 34 puts
// its totals under the amounts.
constexpr std::size_t kTtkppWidth = 5 + 8 + 11 + 10 + 17 * 5;

struct Receipt {
    std::string tt;
    storage::Date tanggal, cecking;
    // sums[0] is the receipt's total; sums[1] to sums[4] are the class columns given by class_of.
    std::array<Decimal, 5> sums{Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)};
};

// The class column of a payment code (1..4), or 0 for none.
int class_of(std::string_view ktr) {
    switch (ktr.empty() ? ' ' : ktr[0]) {
    // Giro (B) and cash (C) share column 1, BG/TR & CASH.
    case 'B':
    case 'C': return 1;
    case 'R': return 2;
    case 'D': return 3;
    case 'F': return 4;
    default: return 0;
    }
}

template <class Fn>
void each_receipt(const ReceiptTables& t, const TtkppParams& p, Fn&& fn) {
    // Receipt heads of the branch are read from the soft-seek position while KDCB still equals it;
    // each head's lines are then read the same way on the branch plus TT key.
    storage::WorkArea &h = *t.heads, &d = *t.lines;
    const std::string branch = pad(p.cabang, kKdcbWidth);
    for (h.seek(branch, true); !h.eof() && h.str("KDCB") == branch; h.skip(1)) {
        const storage::Date t = h.date("TANGGAL");
        // Heads with no date, or a date outside the period (both ends included), are skipped and
        // their lines are not read.
        if (t.empty() || t < p.period.from || p.period.to < t) continue;
        Receipt r;
        r.tt = h.str("TT");
        r.tanggal = t;
        r.cecking = h.date("CECKING");
        const std::string key = branch + r.tt;
        for (d.seek(key, true); !d.eof() && d.str("KDCB") + d.str("TT") == key; d.skip(1)) {
            const Decimal v = d.num("KREDIT");
            r.sums[0] += v;
            // Lines whose ID gives class 0 add to the total only.
            if (int c = class_of(d.raw("ID"))) r.sums[static_cast<std::size_t>(c)] += v;
        }
        // fn gets receipts in head order; a head with no lines still comes through with zero sums.
        fn(r);
    }
}

std::vector<std::string> ttkpp_heading(const TtkppParams& p) {
    // Shared by the text and the sheet, which puts these four lines in rows 1 to 4.
    return {"TANDA TERIMA KHUSUS PELUNASAN PIUTANG", "CABANG  : " + std::string(reports::rtrim(p.cabang)),
            "PERIODE : " + p.period.from.dmy() + " s/d " + p.period.to.dmy(), reports::rule(kTtkppWidth)};
}

}  // namespace

bool ttkpp_open(ReceiptTables& t) {
    // The lines are opened only after the heads open; either failure closes every open area.
    if ((t.heads = books::open_area(tt_hdr_layout(), TT_HDR1)) && (t.lines = books::open_area(tt_dtl_layout(), TT_DTL1)))
        return true;
    data::close_all();
    return false;
}

namespace {

// One try of ttkpp_text (write_whole runs it again when a save came in between).
void ttkpp_text_try(const ReceiptTables& t, const TtkppParams& p, reports::Sink& out) {
    std::array<Decimal, 5> tot{Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)};
    Line ln;
    reports::Pager pg(
        out,
        [&](reports::Pager& pg) {
            for (const std::string& l : ttkpp_heading(p)) pg.line(l);
            pg.line(" NO. NOMOR   TANGGAL    TG. INPUT          NILAI TT     BG/TR & CASH            RETUR    DISC. & "
                    "BIAYA          FS & FB");
            pg.line(reports::rule(kTtkppWidth));
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(kTtkppWidth));
            ln.clear().str("  JUMLAH :").to(34);
            for (const Decimal& d : tot) ln.num(d, amt17());
            pg.line(ln.view());
        });
    pg.start();
    static const Pic no("9999 ");
    long n = 0;
    each_receipt(t, p, [&](const Receipt& r) {
        // Here a page holds p.lines rows before the next one starts, one more than CTT allows for
        // the same setting.
        if (pg.rows() >= p.lines) pg.next_page();
        ln.clear().num(Decimal(++n, 0), no).col(r.tt, 7).blanks(1).date(r.tanggal).blanks(1).date(r.cecking);
        for (std::size_t i = 0; i < 5; ++i) {
            ln.num(r.sums[i], amt17());
            tot[i] += r.sums[i];
        }
        pg.row(ln.view());
    });
    pg.finish();
}

}  // namespace

void ttkpp_text(const ReceiptTables& t, const TtkppParams& p, reports::Sink& out) {
    reports::write_whole({t.heads, t.lines}, out, [&] { ttkpp_text_try(t, p, out); });
}

namespace {

// One try of EXCELTTKPP (write_whole runs it again when a save came in between).
void EXCELTTKPP_try(const ReceiptTables& t, const TtkppParams& p, sheet::Workbook& wb) {
    const std::vector<std::string> head = ttkpp_heading(p);
    // The heading lines go in rows 1 to 4 of column 1, the column heads in bold in row 5, data
    // from row 6.
    for (int i = 0; i < 4; ++i) wb.text(i + 1, 1, head[static_cast<std::size_t>(i)]);
    const char* cols[] = {"NO.", "NOMOR", "TANGGAL", "TG. INPUT", "NILAI TT", "BG/TR & CASH", "RETUR", "DISC. & BIAYA",
                          "FS & FB"};
    for (int c = 0; c < 9; ++c) wb.text(5, c + 1, cols[c]);
    wb.bold(5, 1, 5, 9);
    int row = 6;
    long n = 0;
    std::array<Decimal, 5> tot{Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)};
    each_receipt(t, p, [&](const Receipt& r) {
        wb.number(row, 1, static_cast<double>(++n));
        wb.text(row, 2, std::string(reports::rtrim(r.tt)));
        wb.date(row, 3, r.tanggal);
        // A receipt without an input date gets an empty cell.
        if (r.cecking.empty()) wb.empty(row, 4);
        else wb.date(row, 4, r.cecking);
        for (std::size_t i = 0; i < 5; ++i) {
            wb.number(row, 5 + static_cast<int>(i), r.sums[i]);
            tot[i] += r.sums[i];
        }
        ++row;
    });
    // Total row: the label in column 2, the five sums in columns 5 to 9, all in bold.
    wb.text(row, 2, "JUMLAH");
    for (std::size_t i = 0; i < 5; ++i) wb.number(row, 5 + static_cast<int>(i), tot[i]);
    wb.bold(row, 1, row, 9);
    wb.column_format(5, 9, kSheetFormat);
    wb.autofit(1, 9);
}

}  // namespace

void EXCELTTKPP(const ReceiptTables& t, const TtkppParams& p, sheet::Workbook& wb) {
    reports::write_whole({t.heads, t.lines}, wb, [&] { EXCELTTKPP_try(t, p, wb); });
}

void TTKPP() {
    ReceiptTables t;
    if (!ttkpp_open(t)) return;
    // SETUP is opened only after both receipt tables are open.
    if (!reports::open_tables({{"Setup", {"Setup"}}})) return;
    reports::Screen<TtkppParams> s("TANDA TERIMA TT", 9, 25, 14, 60);
    s.code(&TtkppParams::cabang, 10, 38, 6, "CABANG  : ", 27).valid =
        shell::PICKER_VALID([](std::string& c) { return shell::CARICABANG(c, true); });
    s.date(&TtkppParams::period, &reports::Period::from, 11, 38, "TANGGAL : ", 27);
    s.date(&TtkppParams::period, &reports::Period::to, 12, 38, "s/d : ", 27);
    s.number(&TtkppParams::lines, 13, 38, 50, "99", "Brs/Hal : ", 27);
    reports::Run<TtkppParams> r;
    // A blank branch leaves the screen; any other branch runs the report, even one with no
    // receipts in the period.
    r.check = [](const TtkppParams& p) {
        return trim(p.cabang).empty() ? reports::Step::Leave : reports::Step::Go;
    };
    // t is captured by reference and stays alive until TTKPP returns, after run_report.
    r.build = [&t](const TtkppParams& p) {
        reports::produce(reports::Output{
            .title = "Output Laporan",
            .buttons = {"Monotor", "Excell"},
            .pages = {.build = [&](reports::Sink& out) { return ttkpp_text(t, p, out), true; },
                      .width = static_cast<int>(kTtkppWidth), .title = "FORM PELUNASAN", .progress = std::nullopt,
                      .table = reports::PagesOut::Table{.left_margin = 2, .fixed_cols = 0, .header_lines = 8}},
            .book = {.stem = "TTKPP", .fill = [&](sheet::Workbook& wb) { return EXCELTTKPP(t, p, wb), true; }},
        });
    };
    reports::run_report(s, r);
    data::close_all();
}

}  // namespace reports::receipts
