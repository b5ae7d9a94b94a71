// The due recap per customer group and currency (PL10): a pass over the groups and
// their members, a pass over the customers of no group, rows keyed by outlet and
// currency, text pages with group sub-totals or a workbook.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

#include "books/giro_register.h"
#include "books/ledger.h"
#include "reports/due/due_months.h"
#include "reports/due/due_by_group.h"
#include "reports/kernel/invoices.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/table_access.h"
#include "data/text.h"
#include "sheet/workbook.h"

namespace reports::due {

namespace {

using namespace months;
// After the total: giro not yet on a receipt, total less that giro.
enum { kGiro = kTotal + 1, kReal, kCols };
using Sums = Amounts<kCols>;

// The rule width for the text pages; the page width given at the end is one more, 238.
constexpr std::size_t kWidth = 237;
constexpr std::string_view kRupiah = "RUPIAH";

// `cabang` holds the first non-blank branch that reaches the row.
struct Row {
    std::string outlet, valas, nama, kota, group, cabang;
    Sums sums;
};

// The rows in order of group, outlet and currency (the group is the outlet itself
// unless members have rows of their own).
using Rows = std::map<std::string, Row>;

// Each piece is fitted to its width (9, 9, 6) before joining, so the map's order puts each group's
// rows next to each other, then sorts by outlet, then by currency.
std::string row_key(std::string_view group, std::string_view outlet, std::string_view valas) {
    return fit(group, 9) + fit(outlet, 9) + fit(valas, 6);
}

// The currency of an invoice from its first row's text ("15000/USD"): the code after
// the last "/" and the rate before it (zero when there is none).
struct Currency {
    std::string code;
    Decimal rate;
};
// For example, "15000/USD" gives code "USD" and rate 15000. Text without a slash becomes the whole
// code, and the rate is left as it was built.
Currency currency_of(std::string_view ktr) {
    Currency c;
    const auto slash = ktr.rfind('/');
    if (slash == std::string_view::npos) {
        c.code = fit(upper(trim(ktr)), 6);
        return c;
    }
    c.code = fit(upper(trim(ktr.substr(slash + 1))), 6);
    c.rate = data::leading_number(ktr.substr(0, slash));
    return c;
}

// Used for the "(Rupiah / 1000 )" amounts and for giros, rescaled to two decimals.
Decimal thousands(Decimal v) { return v.shifted(3).rescaled(2); }

// A table without the field yields a blank instead of a failed lookup.
std::string field_or_blank(storage::WorkArea& a, std::string_view name) {
    const int f = a.field_index(name);
    return f >= 0 ? std::string(a.raw(f)) : std::string();
}

class Gather {
public:
    // `p.company` feeds both the company prefix and the form filter.
    Gather(const Pl10Tables& t, const Pl10Params& p)
        : p_(p),
          company_(p.company),
          branch_(p.branch),
          customers_(p.customer),
          nota_(p.nota),
          sales_(p.sales),
          types_(p.tipe),
          group_(p.group),
          except_(p.except),
          kinds_(p.company),
          d3_(dtos(p.d3)),
          t_(t),
          l_(*t.ledger) {}

    // False when no ledger row begins with the customer prefix.
    bool run(Rows& rows) {
        // Without a ledger row that begins with the customer prefix, nothing is gathered and the
        // rows stay as they were.
        if (!l_.area().seek(customers_.text())) return false;
        rows_ = &rows;
        storage::WorkArea &grp = *t_.groups, &mbr = *t_.members;
        const int g_kode = grp.field("KODE"), m_kode = mbr.field("KODE"), m_member = mbr.field("MEMBER");
        for (grp.go_top(); !grp.eof(); grp.skip(1)) {
            const std::string code(grp.raw(g_kode));
            const std::string name = field_or_blank(grp, "NAMA"), city = field_or_blank(grp, "KOTA");
            // Groups with no member rows add nothing.
            if (!mbr.seek(code)) continue;
            std::vector<std::string> members;
            for (; !mbr.eof() && mbr.raw(m_kode) == code; mbr.skip(1))
                if (customers_.match(mbr.raw(m_member))) members.emplace_back(mbr.raw(m_member));
            for (const std::string& m : members) {
                // With sub-totals per group, each member gets its own outlet row under the group.
                // Otherwise all members fold into one row keyed by the group code and carrying the
                // group's name and city.
                if (p_.per_group) customer(m, code, m, true);
                else customer(m, code, code, true, name, city);
            }
        }
        const auto grouped = grouped_customers(mbr);
        // Customers in no group are their own group and outlet, with names looked up per customer.
        walk_ungrouped(l_, customers_, grouped, [&](std::string_view code) {
            const std::string c(code);
            customer(c, c, c, false);
            l_.area().seek(c, true);  // back on the customer for the walk to go past it
        });
        return true;
    }

private:
    // One customer's invoices into the row of (group, outlet); names from the customer
    // unless given.
    void customer(const std::string& code, const std::string& group, const std::string& outlet, bool member,
                  std::optional<std::string> name = std::nullopt, std::optional<std::string> city = std::nullopt) {
        if (!name) {
            name = shell::CNM(code);
            city = shell::CKT(code);
        }
        // The customer's KELOMPOK must begin with the group prefix, and this check applies to
        // group members too.
        if (!group_.match(kelompok(code))) return;
        Decimal debet = kZero, kredit = kZero;
        std::string ktr;
        bool first = true;
        walk_customer_invoices(
            l_, code,
            [&](const InvoiceHead&) {
                debet = kredit = kZero;
                first = true;
            },
            [&](LedgerRow& r, const InvoiceHead&) {
                // The currency text comes from the invoice's first ledger row, even when that row
                // is then filtered out.
                if (first) {
                    ktr = std::string(r.ktr());
                    first = false;
                    shell::CETAK(24, 0, fit("Proses No. " + std::to_string(r.area().recno()), 79));
                }
                if (!company_.match(r.code_id()) || !branch_.match(r.kdcb()) || !kinds_.counts(r.form())) return;
                if (except_.excludes_as_stored(r.tipe()) || !sales_.match(r.sales()) || !nota_.match(r.nota()))
                    return;
                debet += r.debet();
                // Debits count whatever their date, while credits count only up to the `d3` date,
                // so later payments still leave the invoice open.
                if (r.tanggal_raw() <= d3_) kredit += r.kredit();
            },
            [&](const InvoiceHead& h) {
                // The invoice is dropped when its due date is after `d2`, its date is after `d1`,
                // or its type does not match.
                if (h.tempo > p_.d2 || h.tanggal > p_.d1 || !types_.match(h.tipe)) return;
                // A member of a group is consigned by its "KS" type, a customer of no
                // group by an empty due date.
                const int c = column_of(h.tipe, h.tempo, p_.d2, member);
                if (c < 0) return;
                const Decimal rupiah = debet - kredit;
                // Fully paid invoices add nothing and create no row.
                if (rupiah == kZero) return;
                Decimal amount = kZero;
                std::string valas(kRupiah);
                if (p_.local) {
                    amount = thousands(rupiah);
                } else {
                    const Currency cur = currency_of(ktr);
                    // A foreign-currency invoice without a rate is left out. With a rate,
                    // 1,500,000 rupiah at "15000/USD" becomes 100.00 in the USD row.
                    if (cur.rate.is_zero()) return;
                    amount = Decimal::quotient(rupiah, cur.rate, 2);
                    valas = cur.code;
                }
                Row& row = row_of(group, outlet, valas, *name, *city, h.kdcb);
                row.sums[static_cast<std::size_t>(c)] += amount;
                // Doubtful amounts keep their own column and stay out of the total and the real
                // amount.
                if (c != kRagu) {
                    row.sums[kTotal] += amount;
                    row.sums[kReal] += amount;
                }
            });
        // Giros are added per customer after all of its invoices.
        if (p_.giro) giro(code, group, outlet, *name, *city);
    }

    // The customer's giros not used up on receipts, in thousands, on the rupiah row.
    void giro(const std::string& code, const std::string& group, const std::string& outlet, const std::string& name,
              const std::string& city) {
        storage::WorkArea& g = *t_.giros;
        const int f_nomor = g.field("NOMOR");
        // Giro rows are read from the seek onward while both the form and the padded customer code
        // still match.
        const std::string key = std::string(books::kGiroPlus) + pad(code, 9);
        std::vector<std::string> numbers;
        for (bool ok = g.seek(key); ok && !g.eof() && g.raw(g.field("FORM")) == books::kGiroPlus &&
                                    g.raw(g.field("RELASI")) == pad(code, 9);
             g.skip(1))
            numbers.emplace_back(g.raw(f_nomor));
        Decimal open = kZero;
        // Only giro balances not yet used on receipts add up, and a zero sum creates no row.
        for (const std::string& n : numbers) open += books::note_balance(n);
        if (open == kZero) return;
        Row& row = row_of(group, outlet, kRupiah, name, city, "");
        row.sums[kGiro] += thousands(open);
        // The real amount is the total less the giro, so it can drop below the total.
        row.sums[kReal] -= thousands(open);
    }

    Row& row_of(const std::string& group, const std::string& outlet, std::string_view valas, const std::string& name,
                const std::string& city, std::string_view cabang) {
        // The first call fixes a row's outlet, currency, names and group. Later calls only fill a
        // still-blank branch.
        auto [it, fresh] = rows_->try_emplace(row_key(group, outlet, valas));
        if (fresh) {
            it->second.outlet = outlet;
            it->second.valas = fit(valas, 6);
            it->second.nama = name;
            it->second.kota = city;
            it->second.group = group;
            it->second.cabang = std::string(cabang);
        } else if (it->second.cabang.empty()) {
            it->second.cabang = std::string(cabang);
        }
        return it->second;
    }

    std::string kelompok(const std::string& code) {
        auto it = kelompok_.find(code);
        if (it != kelompok_.end()) return it->second;
        storage::WorkArea& rel = *t_.customers;
        std::string k;
        // The result is cached per code, including the blank one for a customer that is not found,
        // so each customer is sought at most once.
        if (rel.seek(pad(code, 9))) k = field_or_blank(rel, "KELOMPOK");
        return kelompok_[code] = k;
    }

    const Pl10Params& p_;
    Prefix company_, branch_, customers_, nota_, sales_, types_, group_;
    Exclusion except_;
    KindFilter kinds_;
    std::string d3_;
    const Pl10Tables& t_;
    LedgerRow l_;
    Rows* rows_ = nullptr;
    std::unordered_map<std::string, std::string> kelompok_;
};

std::optional<Rows> gather(const Pl10Tables& t, const Pl10Params& p) {
    // The walk in PIUTANG1 order sees the ledger as one state: run again when a save came in
    // between.
    return reports::gathered_whole({t.ledger}, [&]() -> std::optional<Rows> {
        Rows rows;
        Gather g(t, p);
        // No ledger row for the customer prefix means no pages at all.
        if (!g.run(rows)) return std::nullopt;
        // Clears the progress line left by the walk.
        shell::WARNING("");
        return rows;
    });
}

// A row with only a giro amount has all three at zero and is not printed.
bool printed(const Row& r) { return r.sums[kRagu] + r.sums[kLastYear] + r.sums[kTotal] != kZero; }

// The name of a group from OTL_GRP, else the row's own.
std::string group_name(storage::WorkArea& grp, const Row& r) {
    // The exact KODE check after the seek keeps a neighbouring group's name out; a blank NAMA
    // falls back to the row's own name.
    if (grp.seek(pad(r.group, 9)) && grp.raw(grp.field("KODE")) == pad(r.group, 9)) {
        const std::string n = field_or_blank(grp, "NAMA");
        if (!trim(n).empty()) return n;
    }
    return r.nama;
}

// The sums of the rows walked so far: the total and the real amount per currency in the
// order met.
struct Walked {
    Sums total;
    std::vector<std::pair<std::string, Decimal>> per_currency;
};

// The printed rows in order: `row` for each (before it counts in `w`), `group_end` after
// the rows of a group that had several, with its last row, their number and sums.
void walk_printed(const Rows& rows, Walked& w, const std::function<void(const Row&)>& row,
                  const std::function<void(const Row& last, long n, const Sums& sums)>& group_end) {
    std::string group;
    const Row* group_row = nullptr;
    long group_rows = 0;
    Sums group_sums;
    // A sub-total is printed only for groups with more than one printed row.
    auto close_group = [&] {
        if (group_rows > 1) group_end(*group_row, group_rows, group_sums);
        group_rows = 0;
        group_sums.clear();
    };
    for (const auto& [key, r] : rows) {
        if (!printed(r)) continue;
        // Group changes are found by comparing neighbouring printed rows, which relies on the key
        // order from `row_key`.
        if (group_rows > 0 && r.group != group) close_group();
        group = r.group;
        group_row = &r;
        row(r);
        ++group_rows;
        group_sums += r.sums;
        w.total += r.sums;
        // Currencies are summed by real amount and kept in the order first met, which is the order
        // of the footer lines.
        auto it = std::find_if(w.per_currency.begin(), w.per_currency.end(),
                               [&](const auto& e) { return e.first == r.valas; });
        if (it == w.per_currency.end()) w.per_currency.emplace_back(r.valas, r.sums[kReal]);
        else it->second += r.sums[kReal];
    }
    if (group_rows > 0) close_group();
}

// Right-aligns to three characters, so 7 becomes "  7"; longer numbers are kept whole.
std::string count3(long n) {
    std::string s = std::to_string(n);
    return s.size() >= 3 ? s : std::string(3 - s.size(), ' ') + s;
}

}  // namespace

bool pl10_open(Pl10Tables& t) {
    // The member table is opened with two index files.
    if (!open_areas({{nullptr, "Setup", {"Setup"}},
                     {&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Tipe", {"Tipe"}},
                     {nullptr, "General", {"General"}},
                     {&t.groups, "otl_grp", {"otl_grp"}},
                     {&t.members, "otl_mbr", {"otl_mbr", "otl_mbr2"}}}))
        return false;
    // The giro register is needed as well; if either fails to open, everything is closed.
    if ((t.ledger = open_ledger(books::PIUTANG1)) && (t.giros = open_register(books::GIRO7))) return true;
    data::close_all();
    return false;
}

bool pl10_text(const Pl10Tables& t, const Pl10Params& p, Sink& out) {
    const auto gathered = gather(t, p);
    if (!gathered) return false;
    static const Pic p_ragu(" 999,999"), p_big(" 999,999,999"), p_month(" 9,999,999"), p_sum(" 99,999,999,999.99");
    Line ln;
    auto amounts = [&](const Sums& s) {
        ln.num(s[kRagu], p_ragu).num(s[kLastYear], p_big);
        // The month columns run from January through to the returnable column, in enum order.
        for (int i = kJan; i <= kRetur; ++i) ln.num(s[static_cast<std::size_t>(i)], p_month);
        ln.num(s[kTotal], p_big).num(s[kGiro], p_big).num(s[kReal], p_big);
    };
    const std::string year = std::to_string(p.d2.year());
    auto heading = [&](Pager& pg) {
        pg.line(ln.clear().str("REKAP PIUTANG JATUH TEMPO : ").str(p.customer).str(" TIPE ").str(p.tipe)
                    .str(", Sales : ").str(p.sales).view());
        pg.line(dates_line(p.d1, p.d2, p.d3) + "    " + shell::KETCABANG(trim(p.branch)));
        // The label "==(Rupiah / 1000 )" is 18 characters wide, so the company rule takes `kWidth
        // - 18` to end at the full width.
        pg.line("==" + std::string(p.local ? "(Rupiah / 1000 )" : "(     Valas    )") + company_rule(kWidth - 18, p.company));
        pg.line("                                  |PIUTANG|    PIUTANG|                                            T A H U N   S E K A R A N G  / TH. " +
                year + std::string(35, ' ') + " |         |         |           |           |    PIUTANG");
        pg.line("RELASI    NAMA                    |   RAGU|    JT.TMPO|-----------------------------------------------------------------------------------------------------------------------|  PIUTANG|  PIUTANG|  T O T A L|       GIRO| di KURANGI MATA");
        pg.line("                                  |   RAGU|    TH.LALU|      JAN       PEB       MAR       APR       MEI       JUN       JUL       AGT       SEP       OKT       NOP       DES|    KONS.|RETUNABLE|    PIUTANG|     BLM TT|  BG MUNDUR UANG");
        pg.line(rule(kWidth));
    };
    Walked w;
    auto footer = [&](Pager& pg) {
        pg.line(rule(kWidth));
        ln.clear().str("pl10:").blanks(16).str("** JUMLAH ** ");
        amounts(w.total);
        pg.line(ln.view());
        pg.line("");
        for (const auto& [valas, sum] : w.per_currency) pg.line(ln.clear().str("Jumlah : ").str(valas).num(sum, p_sum).view());
    };

    Pager pager(out, heading, footer);
    // A new page first when the lines do not fit on a page that holds any.
    auto room = [&](int lines) {
        // On an empty page the lines go in anyway, even when they exceed `p.lines`.
        if (pager.rows() + lines > p.lines && pager.rows() > 0) pager.next_page();
    };
    // Started before the walk, so a report with no printed rows still has its heading and a zero
    // total.
    pager.start();
    walk_printed(
        *gathered, w,
        [&](const Row& r) {
            room(1);
            ln.clear().col(r.outlet, 9).str(" ").col(r.nama, 24);
            amounts(r.sums);
            pager.row(ln.str(" ").str(r.valas).view());
        },
        // The sub-total of the group whose rows were just printed.
        [&](const Row& last, long n, const Sums& sums) {
            // The rule, the sub-total and the blank line are kept on one page.
            room(3);
            pager.row(rule(kWidth, '-'));
            ln.clear().str("Jml ").col(group_name(*t.groups, last), 24).str(" (").str(count3(n)).str(")");
            amounts(sums);
            pager.row(ln.view());
            pager.row("");
        });
    pager.finish();
    return true;
}

bool pl10_sheet(const Pl10Tables& t, const Pl10Params& p, sheet::Workbook& wb) {
    const auto gathered = gather(t, p);
    if (!gathered) return false;
    wb.set_font("Arial", 10);
    // Written out row by row, the block bordered as its rows go; the heading's styles
    // before its rows are written.
    wb.stream_rows();
    // The heading occupies rows 4 and 5 over 23 columns, and the bordered block begins at row 6.
    wb.column_width(1, 1, 10);
    wb.center(4, 1, 5, 23);
    wb.borders(4, 1, 5, 23);
    wb.bold(1, 1, 5, 23);
    wb.borders_from(6, 1, 23);
    wb.text(1, 1, "REKAP PIUTANG JATUH TEMPO : " + p.customer + " TIPE : " + p.tipe);
    wb.text(2, 1, dates_line(p.d1, p.d2, p.d3));
    sheet_heading(wb, {"RELASI", "NAMA", "PIUTANG RAGU-RAGU", "PIUTANG JT. TEMPO THLALU"},
                  "TAHUN SEKARANG / TH. " + std::to_string(p.d2.year()),
                  {"PIUTANG KONSINYASI", "PIUTANG RETURNABLE", "TOTAL PIUTANG", "GIRO BELUM TT",
                   "PIUTANG + GIRO BELUM TT", "MATA UANG", "CABANG"});

    int row = 6;
    auto amounts = [&](const Sums& s) {
        // The amounts start at column 3 in enum order, so column `3 + kReal` holds the real
        // amount.
        for (int i = 0; i < kCols; ++i) wb.number(row, 3 + i, s[static_cast<std::size_t>(i)]);
        wb.number_format(row, 3, row, 22, "#,##0_);[Red](#,##0)");
    };
    Walked w;
    walk_printed(
        *gathered, w,
        [&](const Row& r) {
            // The leading apostrophe keeps outlet codes as text, so codes made of digits are not
            // turned into numbers.
            wb.text(row, 1, "'" + std::string(rtrim(r.outlet)));
            wb.text(row, 2, rtrim(r.nama));
            amounts(r.sums);
            wb.text(row, 22, rtrim(r.valas));
            wb.text(row, 23, rtrim(r.cabang));
            ++row;
        },
        [&](const Row& last, long n, const Sums& sums) {
            wb.text(row, 1, "JUMLAH");
            wb.text(row, 2, std::string(rtrim(group_name(*t.groups, last))) + " (" + std::to_string(n) + ")");
            amounts(sums);
            ++row;
        });
    // The grand total goes on the row after the last data or sub-total row.
    wb.text(row, 2, "JUMLAH");
    amounts(w.total);
    for (const auto& [valas, sum] : w.per_currency) {
        ++row;
        wb.text(row, 1, "Jumlah : ");
        wb.text(row, 2, rtrim(valas));
        // Each currency line carries only its real amount, under the real-amount column.
        wb.number(row, 3 + kReal, sum);
        wb.number_format(row, 3, row, 22, "#,##0_);[Red](#,##0)");
    }
    wb.autofit(2, 23);
    // Closes the bordered block at the last row written.
    wb.borders_to(row);
    return true;
}

void PL10() {
    Pl10Tables t;
    if (!pl10_open(t)) return;
    Screen<Pl10Params> s = [] {
        Screen<Pl10Params> s("PIUTANG JATUH TEMPO (Z)", 8, 20, 23, 60);
        s.line("        Perusahaan : ....             ");
        s.line("       Relasi/Tipe : .........  ....  ");
        s.line("       Surat Jalan : .........        ");
        s.line("            Cabang : ......           ");
        s.line("     Kode Salesman : ....             ");
        s.line(" Penj. s/d Tanggal : ..........       ");
        s.line(" Tempo s/d Tanggal : ..........       ");
        s.line("    TT s/d Tanggal : ..........       ");
        s.line("      Tipe Piutang : .                ");
        s.line("      Kecuali Tipe :                  ");
        s.line("  Dengan Sisa Giro : .                ");
        s.line("     Baris/Halaman : ...              ");
        s.line("     Sub per Group : .                ");
        s.line("   Mata Uang Lokal : .                ");
        s.code(&Pl10Params::company, 9, 42, 4).valid = company_picker();
        s.code(&Pl10Params::customer, 10, 42, 9).valid = customer_picker();
        s.code(&Pl10Params::group, 10, 53, 4);
        s.code(&Pl10Params::nota, 11, 42, 20, {}, -1, "@!S15");
        s.code(&Pl10Params::branch, 12, 42, 6).valid = branch_picker();
        s.code(&Pl10Params::sales, 13, 42, 4);
        s.date(&Pl10Params::d1, 14, 42);
        s.date(&Pl10Params::d2, 15, 42);
        s.date(&Pl10Params::d3, 16, 42);
        s.code(&Pl10Params::tipe, 17, 42, 2).valid = type_picker();
        s.code(&Pl10Params::except, 18, 42, 50, {}, -1, "@!S15");
        s.yesno(&Pl10Params::giro, 19, 42, false);
        s.number(&Pl10Params::lines, 20, 42, 50, "999");
        s.yesno(&Pl10Params::per_group, 21, 42, false);
        s.yesno(&Pl10Params::local, 22, 42, true);
        return s;
    }();
    Run<Pl10Params> r;
    r.check = [&t](const Pl10Params& p) {
        // Without a ledger row for the customer prefix, the screen asks again instead of building
        // an empty report.
        return t.ledger->seek(std::string(trim(p.customer))) ? Step::Go : Step::Again;
    };
    r.build = [&t](Pl10Params p) {
        excel_or_text(
            "PL10", [&](sheet::Workbook& wb) { return pl10_sheet(t, p, wb); },
            [&](Sink& out) { return pl10_text(t, p, out); }, 238, "REKAP PIUTANG JATUH TEMPO", 35, 7);
    };
    run_report(s, r);
    data::close_all();
}

}  // namespace reports::due
