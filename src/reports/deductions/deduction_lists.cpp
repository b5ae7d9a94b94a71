// Lists of deduction vouchers and requests.
#include "reports/deductions/deduction_lists.h"

#include <cstdio>
#include <optional>

#include "deductions/voucher_memo_tables.h"
#include "reports/kernel/picture.h"
#include "shell/entry_screen.h"
#include "deductions/deduction_requests.h"
#include "deductions/deduction_tables.h"
#include "books/ledger.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/open.h"
#include "reports/kernel/output.h"
#include "reports/kernel/sink.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "shell/spreadsheets.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"

namespace reports::deductions {

namespace {

using storage::Date;
using storage::Decimal;

// Colour settings passed as given to the screen calls: the first for the box and its labels, the
// second for the form's fields.
constexpr const char* kBoxColour = "W+/b";
constexpr const char* kFormColour = "W+/b,Gr+/r";

// Formats a figure through the report picture, so columns keep the picture's fixed width.
std::string fmt(Decimal v, const char* picture) { return reports::figure(v, picture); }
// The running number column: the count right-aligned in four places plus a space, e.g. 7 gives "
// 7 " and 1234 gives "1234 ".
std::string running(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%4d ", n);
    return b;
}

// Branch and relasi are prefixes matched with starts_with, so an empty one keeps every row; from
// and to both count, and lines is at least 1 once ask has read it.
struct ListParams {
    std::string branch, relasi;
    Date from, to;
    int lines = 50;
};

// The list box; false on Esc.
bool ask(const char* title, bool with_relasi, ListParams& p) {
    // The box grows by one row when the relasi field is added.
    const int bottom = with_relasi ? 15 : 14;
    auto& s = screen::scr();
    // The whole screen is saved so the box and shadow leave nothing behind after it is read.
    const screen::Region under = s.save_all();
    shell::ISHADOW(8, 18, bottom, 64, kBoxColour, true);
    shell::CETAK(9, 29, title, kBoxColour);
    int r = 11;
    screen::Form f(kFormColour);
    shell::CETAK(r, 25, "CABANG  :", kBoxColour);
    f.text(r++, 35, data::pad(p.branch, 6), "@!");
    if (with_relasi) {
        shell::CETAK(r, 25, "RELASI  :", kBoxColour);
        f.text(r++, 35, data::pad(p.relasi, 9), "@!");
    }
    shell::CETAK(r, 25, "TANGGAL :", kBoxColour);
    f.date(r, 35, p.from);
    shell::CETAK(r, 47, "s/d", kBoxColour);
    f.date(r++, 51, p.to);
    shell::CETAK(r, 25, "Brs/Hal :", kBoxColour);
    // The lines-per-page field allows up to three digits with a relasi field and two without.
    f.number(r, 35, Decimal::from_int(p.lines), with_relasi ? "999" : "99");
    const bool escaped = f.read().escaped;
    // The box goes once read: the output dialogs open over its rows.
    s.restore(under);
    if (escaped) return false;
    // Fields are read back in the order they were added, so the index skips relasi when that field
    // was not built.
    std::size_t i = 0;
    // Trimmed so the padding added for the form does not become part of the prefix and stop every
    // match.
    p.branch = data::trim(f.field(i++).str());
    if (with_relasi) p.relasi = data::trim(f.field(i++).str());
    p.from = f.field(i++).date();
    p.to = f.field(i++).date();
    // A zero or negative entry becomes 1, since the pager breaks a page whenever its row count
    // reaches this value.
    p.lines = static_cast<int>(std::max<std::int64_t>(1, f.field(i).num().int_part()));
    return true;
}

// ---- vouchers -------------------------------------------------------------------------

struct VoucherRow {
    // One voucher as listed, with the customer and name taken from its invoice.
    std::string nomor, kdcb, nota, relasi, nama, kdtt, notes;
    Date tanggal;
    Decimal tarif, nilai;
};

// The tables of the voucher list.
struct VoucherTables {
    // References into tables the caller keeps open for as long as the list runs.
    storage::WorkArea& vouchers;  // POTT_BPT
    storage::WorkArea& ledger;    // PIUTANG
    storage::WorkArea& customers;
};

// Gathers the vouchers dated from..to whose branch and customer match the prefixes.
std::vector<VoucherRow> vouchers(const VoucherTables& t, const ListParams& p) {
    // The vouchers in date order with their invoices' customers (PIUTANG3), seen as one
    // state of the tables: run again when a save came in between.
    storage::WorkArea &b = t.vouchers, &piu = t.ledger, &rel = t.customers;
    return reports::gathered_whole({&b, &piu}, [&]() -> std::vector<VoucherRow> {
        std::vector<VoucherRow> out;
        // The orders are set inside the gathering so every rerun seeks and looks up with the same
        // indexes.
        b.set_order(::deductions::POTT_BPT3);
        piu.set_order(books::PIUTANG3);
        // The walk stops at the first voucher dated after to, which relies on POTT_BPT3 keeping
        // vouchers in date order.
        for (b.seek(p.from.dtos(), true); !b.eof() && !(p.to < b.date("TANGGAL")); b.skip()) {
            if (!b.str("KDCB").starts_with(p.branch)) continue;
            VoucherRow v;
            v.nota = b.str("NOTA");
            // An invoice not in the ledger gives a blank customer, which passes the next test only
            // when no relasi prefix was entered.
            v.relasi = piu.seek(v.nota) ? piu.str("RELASI") : std::string(9, ' ');
            if (!v.relasi.starts_with(p.relasi)) continue;
            // A customer missing from RELASI leaves the name empty rather than dropping the
            // voucher.
            v.nama = rel.seek(v.relasi) ? rel.str("NAMA") : std::string();
            v.nomor = b.str("NOMOR");
            v.kdcb = b.str("KDCB");
            v.kdtt = b.str("KDTT");
            v.notes = b.str("NOTES");
            v.tanggal = b.date("TANGGAL");
            v.tarif = b.num("TARIF");
            v.nilai = b.num("NILAI");
            // Shows each voucher number as progress; the empty message afterwards clears it.
            shell::WARNING(v.nomor);
            out.push_back(std::move(v));
        }
        shell::WARNING("");
        return out;
    });
}

// The heading of a list page: the title with the range and the branch, then the column
// names between two rules.
reports::Pager::Part list_heading(std::string_view title, const ListParams& p, const std::string& rule,
                                  std::string columns) {
    std::string top = std::string(title) + " " + p.from.dmy() + " s/d " + p.to.dmy() + ", Cabang : " + p.branch;
    // The pieces are captured by value because the pager calls this heading for each page after
    // this function has returned.
    return [top, rule, columns](reports::Pager& pg) {
        pg.line(top);
        pg.line(rule);
        pg.line(columns);
        pg.line(rule);
    };
}

void voucher_text(const ListParams& p, const std::vector<VoucherRow>& rows, reports::Sink& out) {
    // The rule is as wide as the text output's width, 162.
    const std::string rule(162, '=');
    Decimal total(0, 2);
    int n = 0;
    reports::Pager pager(
        out,
        list_heading("DAFTAR BPT", p, rule,
                     " NO. NOMOR      TANGGAL    NOTA            RELASI    NAMA                            TARIF             "
                     "NILAI KD KETERANGAN"),
        [&](reports::Pager& pg) {
            pg.line(rule);
            pg.line(std::string(83, ' ') + "JUMLAH" + fmt(total, " 999,999,999,999.99"));
        });
    pager.start();
    for (const auto& v : rows) {
        // A new page begins before the row that would go past the lines per page.
        if (pager.rows() >= p.lines) pager.next_page();
        total += v.nilai;
        pager.row(running(++n) + data::pad(v.nomor, 10) + " " + v.tanggal.dmy() + " " + data::pad(v.nota, 15) + " " +
                   data::pad(v.relasi, 9) + " " + data::pad(v.nama, 30) + fmt(v.tarif, " 999.99") +
                   fmt(v.nilai, " 99,999,999,999.99") + " " + data::pad(v.kdtt, 2) + " " + v.notes);
    }
    pager.finish();
}

bool voucher_sheet(const ListParams& p, const std::vector<VoucherRow>& rows, shell::XlsReport& x) {
    using shell::XlsKind;
    // No sheet is written when the workbook could not be started.
    if (!x.ok()) return false;
    x.sheet("", {"DAFTAR BPT", "PERIODE : " + p.from.dmy() + " s/d " + p.to.dmy()},
            {{"NO.", XlsKind::Whole}, {"CABANG", XlsKind::Code}, {"NOMOR", XlsKind::Code}, {"TANGGAL", XlsKind::Date},
             {"NOTA", XlsKind::Code}, {"RELASI", XlsKind::Code}, {"NAMA", XlsKind::Text}, {"TARIF", XlsKind::Number},
             {"NILAI", XlsKind::Amount}, {"KD", XlsKind::Code}, {" KETERANGAN", XlsKind::Code}},
            true);
    long long n = 0;
    for (const auto& v : rows) {
        shell::WARNING(v.nomor);
        x.row({++n, data::trim(v.kdcb), data::trim(v.nomor), v.tanggal, data::trim(v.nota), data::trim(v.relasi),
               data::trim(v.nama), v.tarif, v.nilai, data::trim(v.kdtt), data::trim(v.notes)});
    }
    // Only the ninth cell, under NILAI, gets a sum; the rest of the total row stays empty.
    x.total(std::vector<shell::XlsValue>{std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                                         std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                                         x.sum(9)});
    return true;
}

// ---- requests -------------------------------------------------------------------------

// A request of the period with its lines, as the list shows them.
struct RequestLine {
    std::string no_bpt, nota, relasi, nama, kdtt;
    Decimal tarif, potongan;
};
// A request heading, its number and date, with the lines found for that number.
struct Request {
    std::string nomor;
    storage::Date tanggal;
    std::vector<RequestLine> lines;
};

// The requests of the period and branch in POTT_HDR2 order, each seen whole against the
// saves of other workstations.
// The tables of the request list.
struct RequestTables {
    // Filled in by DFDRAF's open_areas with the orders the walk needs.
    storage::WorkArea* heads = nullptr;  // POTT_HDR
    storage::WorkArea* lines = nullptr;  // POTT_DTL
    storage::WorkArea* customers = nullptr;
};

// Headers are read in POTT_HDR2 order from the from date, stopping at the first one after to, with
// the same branch filter as the vouchers.
std::vector<Request> requests(const RequestTables& t, const ListParams& p) {
    storage::WorkArea &h = *t.heads, &d = *t.lines, &rel = *t.customers;
    return reports::gathered_whole({&h, &d}, [&] {
        std::vector<Request> out;
        for (h.seek(p.from.dtos(), true); !h.eof() && !(p.to < h.date("TANGGAL")); h.skip()) {
            if (!h.str("KDCB").starts_with(p.branch)) continue;
            Request& r = out.emplace_back(Request{h.str("NOMOR"), h.date("TANGGAL"), {}});
            // Lines are read from the first one with the request's number for as long as the
            // number matches; a failed seek leaves the request with no lines.
            for (bool ok = d.seek(r.nomor); ok && !d.eof() && d.str("NOMOR") == r.nomor; d.skip()) {
                const std::string relasi = d.str("RELASI");
                // The name is looked up from each line's own customer, empty when RELASI has none.
                r.lines.push_back({d.str("NO_BPT"), d.str("NOTA"), relasi, rel.seek(relasi) ? rel.str("NAMA") : std::string(),
                                   d.str("KDTT"), d.num("TARIF"), d.num("POTONGAN")});
            }
        }
        return out;
    });
}

// The list in pages, and in the sheet too when there is one (its pages are then dropped).
bool request_list(const ListParams& p, const std::vector<Request>& listed, reports::Sink& out, shell::XlsReport* x) {
    // The rule matches the text output's width, 119.
    const std::string rule(119, '=');
    using shell::XlsKind;
    if (x) {
        if (!x->ok()) return false;
        x->sheet("", {"DAFTAR PENGAJUAN POTONGAN, CABANG : " + p.branch, "PERIODE : " + p.from.dmy() + " s/d " + p.to.dmy()},
                 {{"NO.", XlsKind::Whole, {}, 12}, {"NOMOR", XlsKind::Code}, {"TANGGAL", XlsKind::Date},
                  {"NO. BPT", XlsKind::Code}, {"NOTA", XlsKind::Code}, {"RELASI", XlsKind::Code}, {"NAMA", XlsKind::Text},
                  {"TARIF", XlsKind::Number}, {"NILAI", XlsKind::Amount}, {"KD", XlsKind::Code}},
                 true);
        x->book().font_size(1, 1, 2, 1, 12);
    }
    int n = 0;
    Decimal grand(0, 2);
    reports::Pager pager(
        out,
        list_heading("DAFTAR PENGAJUAN POTONGAN", p, rule,
                     " NO. NOMOR   TANGGAL    NO. BPT    NOTA            RELASI    NAMA                            TARIF     "
                     "        NILAI KD"),
        [&](reports::Pager& pg) { pg.line(rule); });
    // Every printed line, subtotals included, goes through this so page breaks count them too.
    auto line = [&](const std::string& t) {
        if (pager.rows() >= p.lines) pager.next_page();
        pager.row(t);
    };
    pager.start();
    for (const Request& r : listed) {
        const std::string& nomor = r.nomor;
        Decimal sum(0, 2);
        int count = 0;
        ++n;
        for (const RequestLine& q : r.lines) {
            const std::string& relasi = q.relasi;
            const std::string& nama = q.nama;
            // Only a request's first line shows the running number, request number and date; later
            // lines are blanked with 24 spaces.
            const std::string lead = count == 0 ? running(n) + nomor + " " + r.tanggal.dmy() + " " : std::string(24, ' ');
            line(lead + data::pad(q.no_bpt, 10) + " " + data::pad(q.nota, 15) + " " + data::pad(relasi, 9) +
                 " " + data::pad(nama, 30) + fmt(q.tarif, " 999.99") + fmt(q.potongan, " 99,999,999,999.99") +
                 " " + q.kdtt);
            if (x) {
                // In the sheet, a request's later lines leave the first three cells empty in the
                // same way.
                std::vector<shell::XlsValue> row{std::monostate{}, std::monostate{}, std::monostate{}};
                if (count == 0) row = {static_cast<long long>(n), data::trim(nomor), r.tanggal};
                for (shell::XlsValue v : std::vector<shell::XlsValue>{
                         data::trim(q.no_bpt), data::trim(q.nota), data::trim(relasi), data::trim(nama),
                         q.tarif, q.potongan, data::trim(q.kdtt)})
                    row.push_back(v);
                x->row(row);
            }
            sum += q.potongan;
            ++count;
        }
        grand += sum;
        // Subtotals appear only for requests with more than one line, e.g. lines of 100, 200 and
        // 300 give JUMLAH 600, while a single line gets none.
        if (count > 1) {
            // The dashes sit under the figure column of the JUMLAH line that follows.
            line(std::string(98, ' ') + std::string(18, '-'));
            line(std::string(91, ' ') + "JUMLAH" + fmt(sum, " 999,999,999,999.99"));
            line("");
            if (x)
                x->group({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                          std::monostate{}, std::string("JUMLAH"), std::monostate{}, sum},
                         42);
        }
    }
    // The grand total of every request's lines closes the last page.
    pager.line(rule);
    pager.line(std::string(91, ' ') + "TOTAL " + fmt(grand, " 999,999,999,999.99"));
    if (x) {
        x->total(std::vector<shell::XlsValue>{std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                                              std::monostate{}, std::monostate{}, std::string("TOTAL"), std::monostate{},
                                              grand});
    }
    return true;
}

// Reads the requests once, then writes either the workbook or the text pages from the same rows.
void request_list(const RequestTables& t, const ListParams& p, bool sheet) {
    const std::vector<Request> listed = requests(t, p);
    if (sheet) {
        reports::produce(reports::BookOut{.stem = "DRAFTPOT",
                                          .sheets =
                                              [&](shell::XlsReport& x) {
                                                  // In sheet mode the text pages go to a recording
                                                  // sink and are dropped; only the sheet is kept.
                                                  reports::RecordingSink dropped(false);
                                                  return request_list(p, listed, dropped, &x);
                                              },
                                          .progress = std::nullopt});
        return;
    }
    reports::produce(reports::PagesOut{.build = [&](reports::Sink& out) { return request_list(p, listed, out, nullptr); },
                                       .width = 119,
                                       .title = " CETAK ",
                                       .progress = std::nullopt});
}

}  // namespace

// Voucher list: closes every table, opens the deduction tables and returns when they cannot be
// opened, then asks for the range again after each output until Esc.
void BPT3() {
    data::close_all();
    const std::optional<::deductions::DeductionTables> opened = ::deductions::open_deduction_tables();
    if (!opened) return;
    // These references point into the opened tables, which live until this function returns.
    const VoucherTables t{opened->pott_bpt, opened->piutang, opened->relasi};
    shell::with_screen([&] {
        ListParams p;
        p.from = p.to = data::today();
        for (;;) {
            if (!ask("       DAFTAR BPT       ", true, p)) return;
            const int out = screen::alert("Output ke", {"Excel", "Text"});
            // Choice 0 goes back to the box; the previous entries stay in p, so the box shows them
            // again.
            if (out == 0) continue;
            // The rows are gathered once before the output is chosen, so the sheet and the text
            // show the same state.
            const std::vector<VoucherRow> rows = vouchers(t, p);
            if (out == 1)
                reports::produce(reports::BookOut{
                    .stem = "DAFTARBPT",
                    .sheets = [&](shell::XlsReport& x) { return voucher_sheet(p, rows, x); },
                    .progress = std::nullopt});
            else
                reports::produce(reports::PagesOut{.build = [&](reports::Sink& out) { return voucher_text(p, rows, out), true; },
                                                   .width = 162,
                                                   .title = " CETAK ",
                                                   .progress = std::nullopt});
        }
    });
}

// Request list: opens RELASI, the request heads in POTT_HDR2 order and the lines in POTT_DTL1
// order, and returns when any of them cannot be opened.
void DFDRAF() {
    data::close_all();
    RequestTables t;
    if (!reports::open_areas({{&t.customers, "RELASI", {"RELASI"}},
                              {&t.heads, "POTT_HDR", {"POTT_HDR2"}},
                              {&t.lines, "POTT_DTL", {"POTT_DTL1"}}}))
        return;
    shell::with_screen([&] {
        ListParams p;
        p.from = p.to = data::today();
        for (;;) {
            if (!ask("  DAFTAR DRAFT POTONGAN ", false, p)) return;
            const int out = screen::alert("OUTPUT DRAFT POTONGAN", {"Excel", "Text"});
            if (out == 0) continue;
            // Choice 1 writes the sheet and any other choice writes text pages.
            request_list(t, p, out == 1);
        }
    });
}

}  // namespace reports::deductions
