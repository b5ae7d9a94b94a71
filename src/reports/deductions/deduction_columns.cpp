/*
 * Builds PL8, the deduction-columns report. For each column code typed on the form, it sums the
 * ledger credits whose KTR starts with that code, either per salesman or per customer group.
 * column_matches decides which columns a row falls in. pl8_sales_text writes the per-salesman
 * text. pl8_group_walk goes through the groups and their members, then the customers in no group,
 * and calls a GroupVisit that pl8_group_text and pl8_group_sheet fill in to write pages or a
 * workbook. PL8 builds the form through a ColumnLayout and gives its run pl8_open. Each writer
 * runs under write_whole, which repeats it when a save came in between.
 */
#include "reports/deductions/deduction_columns.h"

#include <algorithm>
#include <functional>

#include "books/ledger.h"
#include "reports/kernel/column_layout.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "shell/messages.h"
#include "data/table_access.h"
#include "sheet/workbook.h"

namespace reports::deductions {

namespace {

const Pic& p17() { static const Pic p(" 9,999,999,999.99"); return p; }

// The type asked for, as stored (blank: every type): a row's type must equal it.
struct TypeIs {
    std::string want;
    // A blank entry leaves want empty, which matches every type. Otherwise the entry and each
    // stored type are both brought to two characters by fit, so they compare at the same width.
    explicit TypeIs(std::string_view typed) : want(trim(typed).empty() ? std::string() : fit(trim(typed), 2)) {}
    bool operator()(std::string_view tipe) const { return want.empty() || fit(tipe, 2) == want; }
};

}  // namespace

// A row can match several columns: codes "D" and "D1" both match KTR "D1", and the row's credit is
// then added to each of them.
bool column_matches(std::string_view code, std::string_view ktr) {
    const std::string_view c = trim(code);
    // A blank code, or a code longer than the two characters it is compared against, never
    // matches.
    if (c.empty() || c.size() > 2) return false;
    // The code is compared with the start of KTR's first two characters. A KTR shorter than the
    // code yields a shorter string, so it fails.
    return ktr.substr(0, 2).substr(0, c.size()) == c;
}

// General and Tipe are opened without being kept in the tables struct. otl_mbr is opened with the
// two names listed. The ledger comes last, in PIUTANG2 order, and a failure there closes every
// area.
bool pl8_open(Pl8Tables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}},
                     {&t.settings, "Setup", {"Setup"}},
                     {&t.salesmen, "Sales", {"Sales"}},
                     {nullptr, "General", {"General"}},
                     {nullptr, "Tipe", {"Tipe"}},
                     {&t.groups, "otl_grp", {"otl_grp"}},
                     {&t.members, "otl_mbr", {"otl_mbr", "otl_mbr2"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG2))) return true;
    data::close_all();
    return false;
}

namespace {

// One try of pl8_sales_text (write_whole runs it again when a save came in between).
void pl8_sales_text_try(const Pl8Tables& t, const Pl8Params& p, Sink& out) {
    const std::size_t n = p.columns.size();
    // Code 4 + blank 1 + name 15 = 20 characters, then n + 1 amounts of 17 each, which gives 37 +
    // 17n. For example, three columns give 88.
    const std::size_t width = 37 + 17 * n;
    struct Row {
        std::string code, name;
        std::vector<Decimal> v;  // columns, then the total
    };
    std::vector<Row> rows;
    // rows[0] is the grand total. Salesman rows start at index 1, which is why row_of searches
    // from 1.
    rows.push_back({fit("", 4), "* J U M L A H *", std::vector<Decimal>(n + 1, kZero)});
    {
        storage::WorkArea& s = *t.salesmen;
        const int f_sales = s.field("SALES"), f_nama = s.field_index("NAMA");
        // There is one row per salesman in table order, whether or not the salesman has sums. A
        // missing NAMA field gives a blank name.
        for (s.go_top(); !s.eof(); s.skip(1))
            rows.push_back({fit(s.raw(f_sales), 4), fit(f_nama >= 0 ? s.raw(f_nama) : "", 15),
                            std::vector<Decimal>(n + 1, kZero)});
    }
    // The search is linear. A salesman code absent from the table gets a new row at the end, named
    // "belum terdaftar".
    auto row_of = [&](std::string_view code) -> Row& {
        const std::string c = fit(code, 4);
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (rows[i].code == c) return rows[i];
        rows.push_back({c, "belum terdaftar", std::vector<Decimal>(n + 1, kZero)});
        return rows.back();
    };

    const Prefix customers(p.customer), nota(p.nota);
    const RowFilter filter(p.company, "");
    const TypeIs type_is(p.tipe);
    const std::string first = dtos(p.period.from), last = dtos(p.period.to);
    LedgerRow l(*t.ledger);
    l.area().seek(customers.text(), true);
    for (; !l.eof() && customers.match(l.relasi()); l.skip()) {
        const std::string_view d = l.tanggal_raw();
        // Rows are kept only when they fall in the period, match the nota prefix and the company
        // filter, and have the type asked for.
        if (d < first || d > last || !nota.match(l.nota()) || !l.pass(filter) || !type_is(l.tipe())) continue;
        const Decimal k = l.kredit();
        Row* r = nullptr;
        for (std::size_t c = 0; c < n; ++c) {
            if (!column_matches(p.columns[c], l.ktr())) continue;
            // The salesman row is fetched only once a column matches, so an unregistered code gets
            // a row only when it contributes. After this no push_back happens for the ledger row,
            // so the pointer stays valid.
            if (!r) r = &row_of(l.sales());
            // Each matching column adds the credit to the salesman row and to the total row, in
            // that column and in the last slot (the total).
            for (Row* t : {r, &rows[0]}) {
                t->v[c] += k;
                t->v[n] += k;
            }
        }
    }

    Line ln;
    out.line(p.name);
    ln.clear().str("Relasi ").str(p.customer);
    if (!trim(p.tipe).empty()) ln.str(", Tipe : ").str(p.tipe);
    out.line(ln.view());
    out.line(ln.clear().str("Tanggal : ").date(p.period.from).str(" s/d ").date(p.period.to).str("\x0F").view());
    out.line(company_rule(width, p.company));
    const std::string title = "KODE POTONGAN TT";
    const std::size_t span = width - 20;
    // This centres the 16-character title over everything after the code and name: for three
    // columns, span is 68 and (68 − 16) / 2 gives 26 blanks.
    out.line(ln.clear().str("KODE Nama           ").blanks(span > title.size() ? (span - title.size()) / 2 : 0).str(title).view());
    // The dashes cover the 17n characters of the code columns; TOTAL takes the last 17.
    out.line(ln.clear().blanks(20).chars('-', width - 37).str("            TOTAL").view());
    ln.clear().str("     SALES          ");
    // Each column code is right-aligned in its 17 characters, over its amounts.
    for (const std::string& c : p.columns) ln.col(std::string(17 - std::min<std::size_t>(17, c.size()), ' ') + c, 17);
    out.line(ln.view());
    out.line(rule(width));
    auto values = [&](const Row& r) {
        ln.clear().col(r.code, 4).blanks(1).col(r.name, 15);
        for (const Decimal& v : r.v) ln.num(v, p17());
        return ln.view();
    };
    // Salesmen whose total is zero are left out. The total row, at index 0, is always written
    // after the rule.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (!rows[i].v[n].is_zero()) out.line(values(rows[i]));
    out.line(rule(width));
    out.line(values(rows[0]));
    out.page_break();
}

}  // namespace

void pl8_sales_text(const Pl8Tables& t, const Pl8Params& p, Sink& out) {
    reports::write_whole({t.ledger}, out, [&] { pl8_sales_text_try(t, p, out); });
}

namespace {

// Whether the whole-rupiah part of an amount is not zero.
bool whole_not_zero(Decimal v) {
    // The amount is divided by ten once per decimal place, truncating toward zero. For example,
    // 0.75 at scale 2 gives 75, then 0, so false; −1.50 gives −150, then −1, so true. Amounts
    // under one rupiah in size therefore count as zero.
    std::int64_t u = v.units();
    for (int i = 0; i < v.scale(); ++i) u /= 10;
    return u != 0;
}

// field_index gives a negative value for a field the table lacks; such an optional field reads as
// blank.
std::string_view raw_or_blank(storage::WorkArea& a, int fi) { return fi >= 0 ? a.raw(fi) : std::string_view(); }

}  // namespace

namespace {

using GroupSums = std::vector<Decimal>;  // columns, then the total
using NameFn = std::function<void(std::string_view code, std::string_view name, std::string_view city,
                                  const GroupSums&)>;

// What the walk over groups, members and the customers of no group meets.
struct GroupVisit {
    // Every customer's sums, written or not.
    std::function<void(const GroupSums&)> every;
    // A member line (detail mode, a whole total).
    NameFn member;
    // A group with a whole total, after its members; `written` member lines came before.
    std::function<void(std::string_view code, std::string_view name, std::string_view city, const GroupSums&,
                       int written)>
        group;
    // A customer of no group with a whole total.
    NameFn ungrouped;
};

void pl8_group_walk(const Pl8Tables& t, const Pl8Params& p, const Pl8GroupOptions& o, const GroupVisit& visit) {
    const std::size_t n = p.columns.size();
    const GroupSums zero(n + 1, kZero);
    auto add = [n](GroupSums& to, const GroupSums& v) {
        for (std::size_t i = 0; i <= n; ++i) to[i] += v[i];
    };

    // kind is matched as a prefix against a group's JENIS, so a blank kind takes every group.
    const Prefix customers(p.customer), nota(p.nota), sales(p.sales), kind(o.kind);
    const RowFilter filter(p.company, "");
    const TypeIs type_is(p.tipe);
    const std::string last = dtos(p.period.to);
    LedgerRow l(*t.ledger);
    auto customer_sums = [&](std::string_view code) {
        GroupSums v = zero;
        // The start date goes to walk_customer. The callback gives false for the first row dated
        // after the period, and true for every other row, counted or filtered out.
        walk_customer(l, code, p.period.from, [&](LedgerRow& r) {
            if (r.tanggal_raw() > last) return false;
            if (!nota.match(r.nota()) || !sales.match(r.sales()) || !r.pass(filter) || !type_is(r.tipe())) return true;
            for (std::size_t c = 0; c < n; ++c)
                if (column_matches(p.columns[c], r.ktr())) {
                    v[c] += r.kredit();
                    v[n] += r.kredit();
                }
            return true;
        });
        return v;
    };

    storage::WorkArea& rel = *t.customers;
    const int f_rel = rel.field("RELASI"), f_rnama = rel.field_index("NAMA"), f_rkota = rel.field_index("KOTA");
    auto customer = [&](std::string_view code, const GroupSums& v, const NameFn& to) {
        std::string name, city;
        // Only an exact match on the padded RELASI key supplies a name and city. An unknown
        // customer is still written, with both left blank.
        if (rel.seek(std::string(code)) && rel.raw(f_rel) == pad(code, rel.raw(f_rel).size())) {
            name = raw_or_blank(rel, f_rnama);
            city = raw_or_blank(rel, f_rkota);
        }
        to(code, name, city, v);
    };

    storage::WorkArea &grp = *t.groups, &mbr = *t.members;
    const int g_kode = grp.field("KODE"), g_nama = grp.field_index("NAMA"), g_kota = grp.field_index("KOTA"),
              g_jenis = grp.field_index("JENIS");
    const int m_kode = mbr.field("KODE"), m_member = mbr.field("MEMBER");
    for (grp.go_top(); !grp.eof(); grp.skip(1)) {
        if (!kind.match(raw_or_blank(grp, g_jenis))) continue;
        const std::string code(grp.raw(g_kode)), name(raw_or_blank(grp, g_nama)), city(raw_or_blank(grp, g_kota));
        shell::CETAK(24, 0, fit("Grup " + std::string(rtrim(name)), 79));
        GroupSums group = zero;
        int written = 0;
        // Members are read from the seek position for as long as KODE equals the group code. A
        // group with no member rows still reaches the group check with zero sums.
        if (mbr.seek(code)) {
            for (; !mbr.eof() && mbr.raw(m_kode) == code; mbr.skip(1)) {
                const std::string member(mbr.raw(m_member));
                if (!customers.match(member)) continue;
                const GroupSums v = customer_sums(member);
                add(group, v);
                // every receives each member's sums, written or not, so page and report totals
                // include members with totals under one rupiah.
                visit.every(v);
                // A member line is written only in detail mode, and only when its total has a
                // whole-rupiah part; written counts those lines for visit.group.
                if (whole_not_zero(v[n]) && o.detail) {
                    customer(member, v, visit.member);
                    ++written;
                }
            }
        }
        // A group whose total has no whole-rupiah part gets no group line, even when its members
        // were summed into the totals.
        if (whole_not_zero(group[n])) visit.group(code, name, city, group, written);
    }
    if (!o.groups_only) {
        // Unless only groups were asked for, every customer matching the prefix that is in no
        // group's member list is summed and, with a whole total, written.
        const auto grouped = grouped_customers(mbr);
        walk_ungrouped(l, customers, grouped, [&](std::string_view code) {
            const std::string c(code);
            const GroupSums v = customer_sums(c);
            visit.every(v);
            if (whole_not_zero(v[n])) customer(c, v, visit.ungrouped);
            l.area().seek(c, true);  // back on the customer for the walk to go past it
        });
    }
}

}  // namespace

namespace {

// One try of pl8_group_text (write_whole runs it again when a save came in between).
void pl8_group_text_try(const Pl8Tables& t, const Pl8Params& p, const Pl8GroupOptions& o, Sink& out) {
    const std::size_t n = p.columns.size();
    // Code 9 + 1 + name 30 + 1 + city 12 = 53 characters, then n + 1 amounts of 17 each, which
    // gives 70 + 17n.
    const std::size_t width = 70 + 17 * n;
    const long per_page = std::max(1L, o.per_page);
    const GroupSums zero(n + 1, kZero);
    auto add = [n](GroupSums& to, const GroupSums& v) {
        for (std::size_t i = 0; i <= n; ++i) to[i] += v[i];
    };
    std::vector<std::string> names;
    // The column codes' names are looked up once, before the walk, for the footer's last line.
    for (const std::string& c : p.columns) names.push_back(payment_code_name(*t.settings, c));

    // page collects what every adds after the last heading, which zeroes it. total runs on across
    // pages, so each footer shows the page's subtotal and the total so far.
    GroupSums page = zero, total = zero;
    Line ln;
    // The Line parameter is there only so callers can write the label in the same expression; the
    // sums are always appended to ln itself.
    auto sums_line = [&](Line&, const GroupSums& v) {
        for (const Decimal& d : v) ln.num(d, p17());
        return ln.view();
    };
    auto heading = [&](Pager& pg) {
        pg.line(p.name);
        ln.clear().str("Relasi ").str(p.customer).str(", Salesman : ").str(p.sales);
        if (!trim(p.tipe).empty()) ln.str(", Tipe : ").str(p.tipe);
        pg.line(ln.view());
        pg.line(ln.clear().str("Tanggal : ").date(p.period.from).str(" s/d ").date(p.period.to).str("\x0F").view());
        pg.line(company_rule(width, p.company));
        pg.line(ln.clear().str("No         Nama                                      ").blanks((width - 70) / 2).view());
        pg.line(ln.clear().blanks(53).chars('=', width - 70).str("            TOTAL").view());
        ln.clear().str("Relasi     Relasi                        Kota        ");
        for (const std::string& c : p.columns) ln.blanks(17 - std::min<std::size_t>(17, c.size())).str(c);
        pg.line(ln.view());
        pg.line(rule(width));
        page = zero;
    };
    auto footer = [&](Pager& pg) {
        pg.line(rule(width));
        pg.line(sums_line(ln.clear().str("      -= Sub Total =-").blanks(32), page));
        pg.line(sums_line(ln.clear().str("      -= Total     =-").blanks(32), total));
        pg.line(rule(width));
        ln.clear().str("Pl8").blanks(50);
        for (const std::string& nm : names) ln.blanks(17 - std::min<std::size_t>(17, nm.size())).str(nm);
        pg.line(ln.view());
    };
    Pager pager(out, heading, footer);
    pager.count_from(1);  // the line under the heading
    auto room = [&] {
        // Checked after a line is written, so a break comes only once the count has passed
        // per_page.
        if (pager.rows() > per_page) pager.next_page();
    };
    auto name_line = [&](std::string_view code, std::string_view name, std::string_view city, const GroupSums& v) {
        pager.row(sums_line(ln.clear().col(code, 9).blanks(1).col(name, 30).blanks(1).col(city, 12), v));
    };
    auto one_line = [&](std::string_view code, std::string_view name, std::string_view city, const GroupSums& v) {
        name_line(code, name, city, v);
        room();
    };

    pager.start();
    GroupVisit visit;
    visit.every = [&](const GroupSums& v) {
        add(page, v);
        add(total, v);
    };
    visit.member = one_line;
    visit.ungrouped = one_line;
    // Without detail, each group is one line. In detail, the group total goes between dashed rules
    // only after two or more member lines; a group with one member line or none gets no line of
    // its own.
    visit.group = [&](std::string_view code, std::string_view name, std::string_view city, const GroupSums& v,
                      int written) {
        if (!o.detail) {
            one_line(code, name, city, v);
        } else if (written > 1) {
            pager.row(rule(width, '-'));
            name_line(code, name, city, v);
            pager.row(rule(width, '-'));
            room();
        }
    };
    pl8_group_walk(t, p, o, visit);
    pager.finish();
}

}  // namespace

void pl8_group_text(const Pl8Tables& t, const Pl8Params& p, const Pl8GroupOptions& o, Sink& out) {
    reports::write_whole({t.ledger}, out, [&] { pl8_group_text_try(t, p, o, out); });
}

namespace {

// One try of pl8_group_sheet (write_whole runs it again when a save came in between).
void pl8_group_sheet_try(const Pl8Tables& t, const Pl8Params& p, const Pl8GroupOptions& o, sheet::Workbook& wb) {
    const std::size_t n = p.columns.size();
    // RELASI, NAMA and KOTA take columns 1–3, the codes columns 4 to n + 3, and TOTAL column n +
    // 4; for example, three codes put TOTAL in column 7.
    const int last_col = static_cast<int>(n) + 4;  // RELASI, NAMA, KOTA, the columns, TOTAL
    const GroupSums zero(n + 1, kZero);
    wb.set_font("Arial", 10);
    wb.text(1, 1, "LAPORAN MENU U /2  (POTONGAN MENJADI BIAYA)");
    wb.text(2, 1, "PERIODE " + p.period.from.dmy() + " s/d " + p.period.to.dmy());
    wb.font_size(1, 1, 2, 1, 12);
    wb.text(4, 1, "RELASI");
    wb.text(4, 2, "NAMA");
    wb.text(4, 3, "KOTA");
    for (std::size_t c = 0; c < n; ++c) wb.text(4, static_cast<int>(c) + 4, p.columns[c]);
    wb.text(4, last_col, "TOTAL");
    wb.center(4, 1, 4, last_col);
    wb.bold(4, 1, 4, last_col);
    wb.borders(4, 1, 4, last_col, sheet::kThin);
    wb.column_width(1, 1, 12);

    int row = 5;
    GroupSums total = zero;
    auto put = [&](std::string_view code, std::string_view name, std::string_view city, const GroupSums& v) {
        // The leading apostrophe makes the spreadsheet keep a code such as 00123 as text rather
        // than a number.
        wb.text(row, 1, "'" + std::string(rtrim(code)));
        wb.text(row, 2, rtrim(name));
        wb.text(row, 3, rtrim(city));
        for (std::size_t i = 0; i <= n; ++i) wb.number(row, static_cast<int>(i) + 4, v[i]);
        ++row;
    };
    GroupVisit visit;
    // The sheet has no pages, so only the running total is kept, and the Sub Total and Total rows
    // below both show it.
    visit.every = [&](const GroupSums& v) {
        for (std::size_t i = 0; i <= n; ++i) total[i] += v[i];
    };
    visit.member = put;
    visit.ungrouped = put;
    visit.group = [&](std::string_view code, std::string_view name, std::string_view city, const GroupSums& v,
                      int written) {
        if (!o.detail) {
            put(code, name, city, v);
            return;
        }
        // In detail, only a group with more than one member line gets a filled total row.
        if (written > 1) {
            wb.fill(row, 1, row, last_col, 36);
            put(code, name, city, v);
        }
        ++row;  // an empty row after each group in detail
    };
    pl8_group_walk(t, p, o, visit);

    for (const char* label : {"Sub Total", "Total"}) {
        wb.text(row, 3, label);
        for (std::size_t i = 0; i <= n; ++i) wb.number(row, static_cast<int>(i) + 4, total[i]);
        ++row;
    }
    // A row of payment-code names goes under the totals, each under its own column.
    for (std::size_t c = 0; c < n; ++c) wb.text(row, static_cast<int>(c) + 4, payment_code_name(*t.settings, p.columns[c]));
    // The number format runs from the first data row to the Total row, leaving the names row as
    // text.
    wb.number_format(5, 4, row - 1, last_col, "#,##0.00_);[Red](#,##0.00)");
    wb.autofit(2, std::max(last_col, 21));
    // The borders run through the names row as well.
    wb.borders(5, 1, row, last_col, sheet::kThin);
}

}  // namespace

void pl8_group_sheet(const Pl8Tables& t, const Pl8Params& p, const Pl8GroupOptions& o, sheet::Workbook& wb) {
    reports::write_whole({t.ledger}, wb, [&] { pl8_group_sheet_try(t, p, o, wb); });
}

}  // namespace reports::deductions

namespace reports::deductions {

namespace {

constexpr char kFamily = '\xF6';
// Labels for column slots IV to XIII, since I–III are code, name and city. The ColumnLayout is
// built with all ten.
const char* const kRoman[] = {"IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII", "XIII"};

// The form of the report: the parameters and, per group, the options.
struct Pl8Form : Pl8Params, Pl8GroupOptions {};

void make_pl8_screen(Screen<Pl8Form>& s, ColumnLayout& layout, bool per_group) {
    layout.code(s, &Pl8Form::code, 3, 18, "  Kode Laporan :", 1);
    layout.slot(s, &Pl8Form::name, 4, 18, 60, "  Nama Laporan :", 1, "");
    layout.slot(s, &Pl8Form::customer, 5, 18, 9, "  Kode Relasi  :", 1);
    if (per_group) s.code(&Pl8Form::sales, 5, 66, 4, "Salesman :", 55);
    s.date(&Pl8Form::period, &Period::from, 6, 18, "  Periode Awal :", 1).reset = true;
    if (per_group) s.yesno(&Pl8Form::groups_only, 6, 74, false, "Grup Relasi Saja :", 55);
    s.date(&Pl8Form::period, &Period::to, 7, 18, "  Periode Akhr :", 1).reset = true;
    if (per_group) s.yesno(&Pl8Form::detail, 7, 74, false, "Tampilkan Detail :", 55);
    s.code(&Pl8Form::company, 8, 18, 4, "  Perusahaan   :", 1).valid = company_picker();
    if (per_group) s.code(&Pl8Form::kind, 8, 68, 1, "Jenis Grup :   [D/G/S/L]", 55);
    s.code(&Pl8Form::tipe, 9, 18, 2, "  Tipe Penj.   :", 1).valid = type_picker();
    s.code(&Pl8Form::nota, 9, 68, 20, "Nomor Nota :", 55, "@!S11");
    s.number<long>(&Pl8Form::per_page, 10, 18, 40, "999", "  Brs/Halaman  :", 1);
    // The blank lines keep the rows after the per-page field empty down to the column list.
    s.line("").line("").line("").line("").line("").line("").line("").line("");
    s.line("  Kolom  I-III : Kode + Nama Relasi + Kota");
    for (int i = 1; i <= layout.columns(); ++i) {
        const std::string r = kRoman[i - 1];
        // The label is padded so the numerals end at the same place: "IV" gets four spaces and
        // "VIII" two.
        layout.column(s, &Pl8Form::columns, 11 + i, 18, "  Kolom " + std::string(6 - r.size(), ' ') + r + " :", 1);
    }
}

}  // namespace

void PL8(bool per_group) {
    ColumnLayout layout(kFamily, std::vector<std::string>(std::begin(kRoman), std::end(kRoman)), LayoutRules{});
    Screen<Pl8Form> screen("", 2, 0, 22, 79);
    make_pl8_screen(screen, layout, per_group);
    Pl8Tables t;
    // Codes and filters are trimmed on both sides, while the name is only right-trimmed, so its
    // leading spaces stay in the heading.
    const auto build = [per_group, &t](Pl8Form f) {
        f.code = std::string(trim(f.code));
        f.name = std::string(rtrim(f.name));
        for (std::string* x : {&f.customer, &f.tipe, &f.nota, &f.sales, &f.kind}) *x = std::string(trim(*x));
        // The form is both structs at once, so each writer is given just its part through a
        // reference to the matching base.
        const Pl8Params& p = f;
        const Pl8GroupOptions& o = f;
        if (!per_group) {
            // The per-salesman text has a fixed title and 19 fixed characters; the per-group
            // output below takes the report code as its title and 38 fixed characters.
            produce(PagesOut{.build = [&](Sink& out) { return pl8_sales_text(t, p, out), true; },
                             .width = static_cast<int>(37 + 17 * p.columns.size() + 1),
                             .title = "REKAP PIUTANG JATUH TEMPO / SALES", .fixed = 19, .header_lines = 8,
                             .progress = std::nullopt});
            return;
        }
        // Offers both forms of the per-group report, the text pages and a workbook whose name
        // starts with PL8; which one is produced is decided by excel_or_pages.
        produce(excel_or_pages(
            {.build = [&](Sink& out) { return pl8_group_text(t, p, o, out), true; },
             .width = static_cast<int>(70 + 17 * p.columns.size() + 2), .title = p.code, .fixed = 38,
             .header_lines = 8, .progress = std::nullopt},
            {.stem = "PL8", .fill = [&](sheet::Workbook& wb) { return pl8_group_sheet(t, p, o, wb), true; }}));
    };
    // The open callback gives the settings area, or nullptr when pl8_open fails. The tables are
    // captured by reference, so they must live until run returns.
    layout.run([&t] { return pl8_open(t) ? t.settings : nullptr; }, screen, build, false);
}

}  // namespace reports::deductions
