// The detailed payment list of a customer (LTT) and the receipts per salesman
// (RTBYSLS).
#include "reports/receipts/receipt_listings.h"

#include <algorithm>
#include <array>
#include <vector>

#include "books/giro_register.h"
#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "data/table_access.h"

namespace reports::receipts {

using namespace books;

using storage::Date;
using storage::Decimal;

namespace {

// "dd-mm-yy"; an empty date as "  -  -  ".
std::string dmy2(Date d) {
    // dmy() is cut into its first six characters and everything from the ninth on, so a
    // ten-character dd-mm-yyyy text loses its two century digits and the result is eight
    // characters wide, which the LTT row layout counts on.
    std::string s = d.dmy();
    return s.substr(0, 6) + s.substr(8);
}

// Trailing blanks of the prefix are dropped first, so a blank-padded screen field still matches;
// an empty or all-blank prefix matches every s. A shorter s is compared whole and so never matches
// a longer prefix.
bool begins(std::string_view s, std::string_view prefix) {
    prefix = reports::rtrim(prefix);
    return s.substr(0, prefix.size()) == prefix;
}

// Header rules and the page width handed to produce use this: 130 characters of row text before
// the amounts plus 3 × 15 + 4 × 14 = 101 for the seven sums.
constexpr std::size_t kLttWidth = 231;
// The leading blank is the only difference: the first three sum columns use the 15-wide picture,
// the other four the 14-wide one.
const Pic& wide() { static const Pic p(" 999,999,999.99"); return p; }   // 15
const Pic& narrow() { static const Pic p("999,999,999.99"); return p; }  // 14

// The amount columns of LTT: BG/TR, CASH, BG/TR+CASH, RETUR, DISC., POTONGAN, FS/FB.
using Sums = std::array<Decimal, 7>;

// Routes by the first character of KTR: B goes to BG/TR, C to CASH, and both also to BG/TR+CASH; R
// goes to RETUR; D goes to DISC. when KTR starts with "DC", else to POTONGAN; F goes to FS/FB. An
// empty KTR or any other letter is added nowhere. Example: "DX" with 1,000 lands only in s[5].
void add_amount(Sums& s, std::string_view ktr, Decimal v) {
    const char c = ktr.empty() ? ' ' : ktr[0];
    if (c == 'B' || c == 'C') {
        s[c == 'B' ? 0 : 1] += v;
        s[2] += v;
    } else if (c == 'R') {
        s[3] += v;
    } else if (c == 'D') {
        s[ktr.substr(0, 2) == "DC" ? 4 : 5] += v;
    } else if (c == 'F') {
        s[6] += v;
    }
}

// Each unshown column is filled with blanks as wide as its picture, so every later column keeps
// its place in the row.
void put_sums(Line& ln, const Sums& s, const std::array<bool, 7>& shown) {
    for (std::size_t i = 0; i < 7; ++i) {
        const Pic& pic = i < 3 ? wide() : narrow();
        if (shown[i]) ln.num(s[i], pic);
        else ln.blanks(static_cast<std::size_t>(pic.width()));
    }
}

}  // namespace

// On any failure every open area is closed, including those this call had already opened, and the
// caller must not use t.
bool ltt_open(LttTables& t) {
    if (!reports::open_tables({{"Relasi", {"Relasi"}}}) || !(t.invoices = reports::open_ledger(PIUTANG1, "invoice")) ||
        !(t.giros = reports::open_register(books::GIRO2)) || !(t.ledger = reports::open_ledger(PIUTANG2))) {
        data::close_all();
        return false;
    }
    return true;
}

namespace {

// One try of ltt_text (write_whole runs it again when a save came in between).
void ltt_text_try(const LttTables& t, const LttParams& p, reports::Sink& out) {
    // Each try builds its totals, row counter and pager afresh, because write_whole may call it
    // more than once.
    storage::WorkArea &a = *t.ledger, &inv = *t.invoices, &gr = *t.giros;
    Sums tot{};
    for (auto& d : tot) d = Decimal(0, 2);
    Line ln;
    reports::Pager pg(
        out,
        [&](reports::Pager& pg) {
            pg.line("DETAIL PELUNASAN, Tanggal : " + dmy2(p.period.from) + " s/d " + dmy2(p.period.to) + " Relasi " +
                    std::string(reports::rtrim(p.relasi)));
            pg.line(reports::rule(kLttWidth));
            pg.line("NO.  NO. TT  TG. TT   NOMOR SJ     RELASI    NAMA RELASI               TG. SJ   TG JT SJ TP SLS  "
                    "NOMOR GIRO      TG. GIRO JT GIRO           BG/TR           CASH     BG/TR+CASH         RETUR    "
                    "     DISC.      POTONGAN         FS/FB");
            pg.line(reports::rule(kLttWidth));
        },
        [&](reports::Pager& pg) {
            pg.line(reports::rule(kLttWidth));
            // to(130) pads the JUMLAH line to column 130, where the rows' amount columns begin.
            ln.clear().str("JUMLAH").to(130);
            // Every column of the total line is printed, while a row shows only the columns its
            // KTR fed.
            put_sums(ln, tot, {true, true, true, true, true, true, true});
            pg.line(ln.view());
        });
    pg.start();
    static const Pic no("9999 ");
    // The scan starts at the first ledger record at or after the trimmed customer prefix. It stops
    // at the first record whose RELASI does not begin with it, so only the contiguous run from the
    // seek position is read.
    const std::string prefix(reports::rtrim(p.relasi));
    long n = 0;
    std::string last_tt;
    bool any = false;
    for (a.seek(prefix, true); !a.eof() && begins(a.raw("RELASI"), prefix); a.skip(1)) {
        const std::string tt = a.str("TT");
        // Rows with a blank TT are not receipts and are skipped.
        if (trim(tt).empty()) continue;
        const Date t = a.date("TANGGAL");
        // Both period bounds are inclusive; rows with an empty date are dropped.
        if (t.empty() || t < p.period.from || p.period.to < t) continue;
        // A blank salesman or type field matches every row (see begins).
        if (!begins(a.raw("SALES"), p.sales) || !begins(a.raw("TIPE"), p.tipe)) continue;
        const Date giro = a.date("GIRO");
        // Only when a giro date limit is set, rows with no giro date or an earlier one are
        // dropped.
        if (!p.giro_from.empty() && (giro.empty() || giro < p.giro_from)) continue;
        // The page break is checked before each row against the lines-per-page setting.
        if (pg.rows() >= p.lines) pg.next_page();
        // n counts runs of equal TT: consecutive rows with the same TT share a number. TT values
        // A, A, B, A are numbered 1, 1, 2, 3.
        if (!any || tt != last_tt) ++n;
        any = true;
        last_tt = tt;
        const std::string relasi = a.str("RELASI"), nota = a.str("NOTA"), nomor = a.str("NOMOR");
        Date sj, jt;
        // The invoice's date and due date come from the ledger's second area keyed by RELASI+NOTA.
        // The equality check guards against the seek stopping on a neighbour; when there is no
        // match, both dates print as blanks.
        inv.seek(relasi + nota, true);
        if (!inv.eof() && inv.str("RELASI") == relasi && inv.str("NOTA") == nota) {
            sj = inv.date("TANGGAL");
            jt = inv.date("TEMPO");
        }
        Date terima;
        // The giro's receipt date is looked up by NOMOR only when the row carries a number.
        if (!trim(nomor).empty()) {
            gr.seek(nomor, true);
            if (!gr.eof() && gr.str("NOMOR") == nomor) terima = gr.date("TG_TERIMA");
        }
        // The fixed widths before the amounts add up to 130 characters:
        // 5+7+1+8+1+12+1+9+1+25+1+8+1+8+1+2+1+4+1+15+1+8+1+8.
        ln.clear().num(Decimal(n, 0), no).col(tt, 7).blanks(1).str(dmy2(t)).blanks(1).col(nota, 12).blanks(1);
        ln.col(relasi, 9).blanks(1).col(shell::CNM(relasi), 25).blanks(1).str(dmy2(sj)).blanks(1).str(dmy2(jt));
        ln.blanks(1).col(a.raw("TIPE"), 2).blanks(1).col(a.raw("SALES"), 4).blanks(1).col(nomor, 15).blanks(1);
        ln.str(dmy2(terima)).blanks(1).str(dmy2(giro));
        Sums row{};
        for (auto& d : row) d = Decimal(0, 2);
        const std::string ktr = a.str("KTR");
        // The same credit goes into the row's sums and the running totals.
        add_amount(row, ktr, a.num("KREDIT"));
        add_amount(tot, ktr, a.num("KREDIT"));
        const char c = ktr.empty() ? ' ' : ktr[0];
        // shown mirrors the routing of add_amount, so a row prints only the columns its amount
        // went into. Both must change together.
        std::array<bool, 7> shown{};
        if (c == 'B') shown[0] = shown[2] = true;
        else if (c == 'C') shown[1] = shown[2] = true;
        else if (c == 'R') shown[3] = true;
        else if (c == 'D') shown[ktr.substr(0, 2) == "DC" ? 4 : 5] = true;
        else if (c == 'F') shown[6] = true;
        put_sums(ln, row, shown);
        // Trailing blanks are trimmed before the row is written.
        pg.row(reports::rtrim(ln.view()));
    }
    pg.finish();
}

}  // namespace

void ltt_text(const LttTables& t, const LttParams& p, reports::Sink& out) {
    reports::write_whole({t.ledger, t.giros}, out, [&] { ltt_text_try(t, p, out); });
}

void LTT() {
    LttTables t;
    if (!ltt_open(t)) return;
    reports::Screen<LttParams> s("LAPORAN TT", 7, 20, 15, 60);
    s.code(&LttParams::relasi, 8, 38, 9, "Relasi : ", 22);
    s.code(&LttParams::sales, 9, 38, 4, "Kode Sales : ", 22);
    s.code(&LttParams::tipe, 10, 38, 2, "Tipe Piutang : ", 22);
    s.date(&LttParams::period, &reports::Period::from, 11, 38, "Tanggal : ", 22);
    s.date(&LttParams::period, &reports::Period::to, 12, 38, "s/d Tanggal : ", 22);
    reports::Param& giro = s.date(&LttParams::giro_from, 13, 38, "Tg JT Giro >= : ", 22);
    // The giro limit starts as an empty date, which means no limit.
    giro.initial = giro.value = storage::Value::date(Date{});
    // Lines per page default to 50; the "99" picture keeps the entry to two digits.
    s.number(&LttParams::lines, 14, 38, 50, "99", "Baris/Halaman : ", 22);
    reports::Run<LttParams> r;
    // p is taken by value for each run, while t stays the areas opened above.
    r.build = [&t](LttParams p) {
        reports::produce(reports::PagesOut{.build = [&](reports::Sink& out) { return ltt_text(t, p, out), true; },
                                           .width = static_cast<int>(kLttWidth),
                                           .title = "DAFTAR PENERIMAAN PIUTANG ",
                                           .progress = std::nullopt});
    };
    reports::run_report(s, r);
    data::close_all();
}

// ---- RTBYSLS ----------------------------------------------------------------------

namespace {

// CASH, BG, TRANSFER, receipt total, RETUR, DISCOUNT, BIAYA, PPN, deduction total.
using SalesSums = std::array<Decimal, 9>;

// The first two characters of KTR decide the bucket. CL/CS go to CASH, BL/BS to BG and BT to
// TRANSFER, each also into the receipt total. Any R code goes to RETUR. The listed D codes and
// FS/FB go to DISCOUNT, and DP/D2 to PPN. Anything else, an empty KTR included, goes to BIAYA.
// Every non-receipt bucket also adds to the deduction total. "DR" is a discount, because only a
// leading R means RETUR.
void add_sales(SalesSums& s, std::string_view ktr, Decimal v) {
    const std::string_view c = ktr.substr(0, 2);
    auto in = [&](std::initializer_list<std::string_view> codes) {
        for (std::string_view x : codes)
            if (c == x) return true;
        return false;
    };
    if (in({"CL", "CS"})) s[0] += v, s[3] += v;
    else if (in({"BL", "BS"})) s[1] += v, s[3] += v;
    else if (c == "BT") s[2] += v, s[3] += v;
    else if (!c.empty() && c[0] == 'R') s[4] += v, s[8] += v;
    else if (in({"DB", "DC", "DG", "DH", "DK", "DO", "DR", "DU", "FS", "FB"})) s[5] += v, s[8] += v;
    else if (in({"DP", "D2"})) s[7] += v, s[8] += v;
    else s[6] += v, s[8] += v;
}

}  // namespace

// Sales is opened into t.salesmen and Setup only as an open area; on any failure every area is
// closed.
bool rtbysls_open(reports::LedgerTables& t) {
    if (!reports::open_areas({{&t.salesmen, "Sales", {"Sales"}}, {nullptr, "Setup", {"Setup"}}}) ||
        !(t.ledger = reports::open_ledger(PIUTANG6))) {
        data::close_all();
        return false;
    }
    return true;
}

namespace {

// One try of EXCELLTTBYSALES (write_whole runs it again when a save came in between).
void EXCELLTTBYSALES_try(const reports::LedgerTables& t, const RtbyslsParams& p, sheet::Workbook& wb) {
    storage::WorkArea& a = *t.ledger;
    storage::WorkArea* sales = t.salesmen;
    struct Row {
        std::string code;
        SalesSums sums;
    };
    std::vector<Row> rows;
    const std::string prefix(reports::rtrim(p.relasi));
    // The scan seeks the period's start date in PIUTANG6 order and breaks at the first record
    // dated after the period's end.
    for (a.seek(reports::dtos(p.period.from), true); !a.eof(); a.skip(1)) {
        const Date t = a.date("TANGGAL");
        if (p.period.to < t) break;
        // Only receipts (non-blank TT) of customers matching the prefix count; a blank prefix
        // takes all.
        if (trim(a.raw("TT")).empty() || !begins(a.raw("RELASI"), prefix)) continue;
        const std::string code = a.str("SALES");
        // Salesman rows are kept in order of first appearance and found by a linear search.
        auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.code == code; });
        if (it == rows.end()) {
            rows.push_back({code, {}});
            for (auto& d : rows.back().sums) d = Decimal(0, 2);
            it = rows.end() - 1;
        }
        add_sales(it->sums, a.raw("KTR"), a.num("KREDIT"));
    }
    wb.text(1, 1, "REKAP PENERIMAAN per SALES " + std::string(reports::rtrim(p.cabang)));
    wb.text(2, 1, "PERIODE : " + p.period.from.dmy() + " s/d " + p.period.to.dmy());
    wb.font_size(1, 1, 2, 1, 12);
    wb.text(4, 1, "NO");
    wb.text(4, 2, "KODE");
    wb.text(4, 3, "NAMA");
    wb.text(4, 4, "REAL PENERIMAAN");
    wb.text(4, 8, "POTONGAN");
    // Row 4 groups the headings: columns 4–7 are merged under REAL PENERIMAAN and 8–12 under
    // POTONGAN. NO, KODE and NAMA each span rows 4 and 5.
    wb.merge(4, 4, 4, 7);
    wb.merge(4, 8, 4, 12);
    for (int c : {1, 2, 3}) wb.merge(4, c, 5, c);
    const char* sub[] = {"CASH", "BG", "TRANSFER", "JUMLAH", "RETUR", "DISCOUNT", "BIAYA", "PPN", "JUMLAH"};
    for (int i = 0; i < 9; ++i) wb.text(5, 4 + i, sub[i]);
    wb.bold(4, 1, 5, 12);
    wb.center(4, 1, 5, 12);
    // Columns: CASH BG TRANSFER JUMLAH | RETUR DISCOUNT BIAYA PPN JUMLAH.
    constexpr std::array<int, 9> col_of = {4, 5, 6, 7, 8, 9, 10, 11, 12};
    constexpr std::array<std::size_t, 9> sum_of = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    int row = 6;
    SalesSums tot{};
    for (auto& d : tot) d = Decimal(0, 2);
    long n = 0;
    for (const Row& r : rows) {
        wb.number(row, 1, static_cast<double>(++n));
        wb.text(row, 2, std::string(reports::rtrim(r.code)));
        std::string name;
        // A code with no record in Sales, or no Sales area at all, gets a blank name.
        if (sales) {
            sales->seek(r.code, true);
            if (!sales->eof() && sales->str("SALES") == r.code) name = sales->str("NAMA");
        }
        wb.text(row, 3, std::string(reports::rtrim(name)));
        for (std::size_t i = 0; i < 9; ++i) {
            wb.number(row, col_of[i], r.sums[sum_of[i]]);
            tot[i] += r.sums[sum_of[i]];
        }
        ++row;
    }
    wb.text(row, 2, "TOTAL");
    for (std::size_t i = 0; i < 9; ++i) wb.number(row, col_of[i], tot[i]);
    // The TOTAL row is filled across columns 1–12 with colour index 45.
    wb.fill(row, 1, row, 12, 45);
    // The amount columns show whole numbers with thousands separators, and negatives in red
    // parentheses.
    wb.column_format(4, 12, "#,##0_);[Red](#,##0)");
    wb.autofit(1, 12);
}

}  // namespace

void EXCELLTTBYSALES(const reports::LedgerTables& t, const RtbyslsParams& p, sheet::Workbook& wb) {
    reports::write_whole({t.ledger}, wb, [&] { EXCELLTTBYSALES_try(t, p, wb); });
}

void RTBYSLS() {
    reports::LedgerTables t;
    if (!rtbysls_open(t)) return;
    reports::Screen<RtbyslsParams> s("REKAP TT by SALES", 9, 20, 14, 60);
    // The branch code is checked with the branch picker.
    s.code(&RtbyslsParams::cabang, 10, 38, 6, "Kode Cabang : ", 22).valid =
        shell::PICKER_VALID([](std::string& c) { return shell::CARICABANG(c, true); });
    s.code(&RtbyslsParams::relasi, 11, 38, 9, "Kode Relasi : ", 22);
    s.date(&RtbyslsParams::period, &reports::Period::from, 12, 38, "Periode : ", 22);
    s.date(&RtbyslsParams::period, &reports::Period::to, 13, 38, "s/d : ", 22);
    reports::Run<RtbyslsParams> r;
    // A blank branch leaves the report loop instead of building the workbook.
    r.check = [](const RtbyslsParams& p) {
        return trim(p.cabang).empty() ? reports::Step::Leave : reports::Step::Go;
    };
    r.build = [&t](RtbyslsParams p) {
        reports::produce(reports::BookOut{.stem = "RTSALES",
                                          .fill = [&](sheet::Workbook& wb) { return EXCELLTTBYSALES(t, p, wb), true; }});
    };
    reports::run_report(s, r);
    data::close_all();
}

}  // namespace reports::receipts
