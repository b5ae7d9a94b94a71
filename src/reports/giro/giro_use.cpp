// How giros were used on receipts: grouped by receipt (LBG1, with a spreadsheet),
// grouped by giro number (LBG11) and per customer and giro (LBG1REL).
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "reports/giro/giro_use.h"
#include "reports/giro/register_rows.h"
#include "books/giro_register.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/open.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/spill.h"
#include "screen/alert.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/login.h"
#include "data/table_access.h"

namespace reports::giro {

using namespace books;

namespace {

using reports::Line;
using reports::Pic;
using rep::GiroRow;
using storage::Date;
using storage::Decimal;

// Width of the rules in the LBG1 and LBG11 text lists.
constexpr std::size_t kWidth = 122;
const Decimal kZero{0, 2};

const Pic& amount() { static const Pic p(" 99,999,999,999.99"); return p; }
const Pic& total_pic() { static const Pic p("999,999,999,999.99"); return p; }
const Pic& number_pic() { static const Pic p("9999 "); return p; }
// LBG1REL amounts are printed without decimals.
const Pic& rel_pic() { static const Pic p(" 99,999,999,999"); return p; }

// What the outputs of LBG1 and LBG11 do with the rows and groups.
class UseOut {
public:
    virtual ~UseOut() = default;
    // group is the running group number, shown in the NO. column; name is the customer's name.
    virtual void row(int group, const GiroRow& r, std::string_view name) = 0;
    // key is the key of the last listed row of the group that closes.
    virtual void subtotal(std::string_view key, Decimal sum) = 0;
    // total is the sum of KREDIT over every listed row.
    virtual void finish(Decimal total) = 0;
    // Whether the rows need their text fields whole (else as far as a page shows them).
    virtual bool whole_fields() const { return true; }
};

// The walk shared by both groupings: the rows listed, a subtotal whenever the next
// row read has another key than the last listed row and the group's sum is not zero.
// The last group is closed at the end of the walk.
class UseWalk {
public:
    UseWalk(UseOut& out, bool by_giro, storage::WorkArea* customers) : out_(out), by_giro_(by_giro) {
        names_.load_customers(customers);
    }
    // Called before every row, listed or not, so that a change of key closes the group that was
    // open.
    void before(const GiroRow& r) { before(key(r)); }
    // The same for a row not listed, known by its key alone.
    void before(std::string_view key) {
        // A group closes only once a row has been listed and the key then changes. A row that is
        // never listed still closes it: rows listed under TT 0001 and then an unlisted row of TT
        // 0002 give the subtotal of 0001.
        if (listed_ && key != last_key_) close();
    }
    // The row's KREDIT is added both to the group's sum and to the grand total before the row goes
    // out.
    void list(const GiroRow& r) {
        listed_ = true;
        last_key_.assign(key(r));
        Decimal k = r.kredit;
        sum_ += k;
        total_ += k;
        out_.row(group_, r, names_.get(r.relasi, shell::CNM));
    }
    // The last group is closed before the grand total, even when it is never followed by a row of
    // another key.
    void end() {
        if (listed_) close();
        out_.finish(total_);
    }
    bool whole_fields() const { return out_.whole_fields(); }

private:
    // NOMOR when grouping by giro, TT when grouping by receipt; the view points into r, which is
    // overwritten with each row.
    std::string_view key(const GiroRow& r) const { return by_giro_ ? r.nomor : r.tt; }
    // A group whose sum is zero gets no subtotal and leaves group_ as it is, so its rows and the
    // next group's rows share one number.
    void close() {
        if (sum_ != kZero) {
            out_.subtotal(last_key_, sum_);
            sum_ = kZero;
            ++group_;
        }
    }
    UseOut& out_;
    bool by_giro_;
    rep::NameCache names_;
    // Once true it stays true; before the first listed row no key change closes anything.
    bool listed_ = false;
    // An owned copy, since the row the key came from is overwritten.
    std::string last_key_;
    Decimal sum_ = kZero, total_ = kZero;
    // Group numbers start at 1 and go up by one at each printed subtotal.
    int group_ = 1;
};

// The rows of a use list in key order, fed to the walk: pick(area, key) writes the key
// of the current record (`key` bytes, a record number last) and says whether the row is
// left out (0), only closes a group (1) or is listed (2). Listed rows are held whole, the
// others by their group field alone; each sorted within the budget, the two merged.
template <class Pick>
void sorted_use(storage::WorkArea& a, UseWalk& w, std::size_t key, std::string_view group_field, Pick&& pick) {
    rep::GiroCopier copier(a, {"TANGGAL", "TT", "NOMOR", "KET", "JURNAL", "RELASI", "KREDIT"});
    // A page shows two characters of KET and fifteen of JURNAL: the rows sorted are held
    // no longer.
    if (!w.whole_fields()) {
        copier.cut("KET", 2);
        copier.cut("JURNAL", 15);
    }
    const int f_group = a.field(group_field);
    // Rows that only close a group keep the group field at its stored length.
    const std::size_t group = static_cast<std::size_t>(a.table().fields()[static_cast<std::size_t>(f_group)].length);
    std::unique_ptr<reports::SortedSpill> listed, others;
    // One key buffer of key bytes, reused for each record; pick fills it.
    std::string k(key, ' ');
    const bool gathered = reports::gather_whole({&a}, [&] {
        listed = std::make_unique<reports::SortedSpill>(key + copier.size(), key, rep::row_budget());
        // Unlisted rows carry only the key and the group field, and get a quarter of the budget.
        others = std::make_unique<reports::SortedSpill>(key + group, key, rep::row_budget() / 4);
        rep::each_record(a, [&](storage::WorkArea& g) {
            const int kind = pick(g, k.data());
            if (kind == 0) return;
            // The pick's answer chooses the spill the row goes to; answer 0 has already returned.
            char* to = (kind == 2 ? listed : others)->add();
            std::copy_n(k.data(), key, to);
            if (kind == 2) copier.copy(to + key);
            else reports::put_key(to + key, g.raw(f_group), group);
        });
    });
    if (!gathered || reports::build_stopped()) return;
    listed->finish();
    others->finish();
    if (!reports::all_written({listed.get(), others.get()})) return;
    GiroRow r;
    const char* l = listed->next();
    const char* o = others->next();
    while (l || o) {
        // Both spills are in key order, and every key ends in a record number, so no two keys are
        // equal. Taking the smaller head each time gives back one sequence in full key order.
        if (o && (!l || std::memcmp(o, l, key) < 0)) {
            // An unlisted row is known only by its group field, which is enough to close a group.
            w.before(std::string_view(o + key, group));
            o = others->next();
        } else {
            copier.read(l + key, r);
            // before runs first, so a listed row with a new key closes the last group before it is
            // counted.
            w.before(r);
            w.list(r);
            l = listed->next();
        }
    }
    // Runs even when nothing was listed, so finish still gets a total of zero.
    w.end();
}

// LBG1: rows in date order (as Giro6 orders them; one date in record order). The
// "GIRO-" rows of the selection are listed; every row of the period closes a receipt's
// group by its TT.
void walk_by_receipt(const GiroTables& t, const UseParams& p, UseOut& out) {
    UseWalk w(out, false, t.customers);
    const rep::RowFilter filter(p.company, p.branch, p.customer);
    // The stored TANGGAL is compared as text against the period's dtos strings, so no date is
    // decoded for records outside the period.
    const std::string first = p.period.from.dtos(), last = p.period.to.dtos();
    storage::WorkArea& a = *t.giros;
    const rep::GiroReader reader(a);
    const int f_tanggal = a.field("TANGGAL"), f_form = a.field("FORM");
    // The date as a number (YYYYMMDD) and the record number, four bytes each.
    sorted_use(a, w, 8, "TT", [&](storage::WorkArea& g, char* key) {
        const std::string_view d = g.raw(f_tanggal);
        if (d < first || d > last) return 0;
        std::uint32_t day = 0;
        // The eight digits become one number, e.g. "20080315" gives 20080315, which fits four
        // bytes; the record number then breaks ties within a date.
        for (char c : d) day = day * 10 + static_cast<std::uint32_t>(c - '0');
        reports::put_recno(key, day);
        reports::put_recno(key + 4, g.recno());
        // Rows in the period of other kinds only close a receipt's group.
        if (g.raw(f_form) != kGiroMinus) return 1;
        return reader.selected(filter) ? 2 : 1;
    });
}

// LBG11: rows of the kinds beginning with "GIRO" in FORM+NOMOR+KDCB+TT order (Giro1);
// each closes a giro number's group, those of the period and selection with a receipt
// are listed.
void walk_by_giro(const GiroTables& t, const UseParams& p, UseOut& out) {
    UseWalk w(out, true, t.customers);
    const rep::RowFilter filter(p.company, p.branch, p.customer);
    storage::WorkArea& a = *t.giros;
    const rep::GiroReader reader(a);
    const int f_form = a.field("FORM");
    GiroRow r;
    // FORM, NOMOR, KDCB, TT, the record number.
    constexpr std::size_t kForm = 5, kNomor = 20, kKdcb = 6, kTt = 7;
    sorted_use(a, w, kForm + kNomor + kKdcb + kTt + 4, "NOMOR", [&](storage::WorkArea& g, char* key) {
        // Kinds not beginning with "GIRO" neither close a group nor appear in the list.
        if (!rep::begins(g.raw(f_form), "GIRO")) return 0;
        reader.read(r);
        reports::put_key(key, r.form, kForm);
        reports::put_key(key + kForm, r.nomor, kNomor);
        reports::put_key(key + kForm + kNomor, r.kdcb, kKdcb);
        reports::put_key(key + kForm + kNomor + kKdcb, r.tt, kTt);
        reports::put_recno(key + kForm + kNomor + kKdcb + kTt, g.recno());
        // Listed: due in the period, matching company, branch and customer, with a TT; every other
        // GIRO row only closes the group of its giro number.
        const bool listed = r.tanggal >= p.period.from && r.tanggal <= p.period.to && filter.match(r) &&
                            !reports::trim(r.tt).empty();
        return listed ? 2 : 1;
    });
}

class UseText : public UseOut {
public:
    // start runs in the body, after ln_ exists, because the heading it prints uses ln_.
    UseText(const UseParams& p, reports::Sink& sink, bool by_giro)
        : p_(p), by_giro_(by_giro), pager_(sink, [this](reports::Pager& pg) { heading(pg); },
                                           [this](reports::Pager& pg) { foot(pg); }) {
        pager_.start();
    }
    void row(int group, const GiroRow& r, std::string_view name) override {
        // Called before each row and each subtotal, so a subtotal can also open a new page.
        room();
        ln_.clear().num(Decimal(group, 0), number_pic()).date(r.tanggal).blanks(1).col(r.tt, 7);
        ln_.blanks(1).col(r.nomor, 20).blanks(1).col(r.ket, 2).blanks(1).col(r.jurnal, 15);
        ln_.blanks(1).col(r.relasi, 9).blanks(1).col(name, 30).num(r.kredit, amount());
        pager_.row(ln_.view());
        // The text keeps its own total for the page foot; the total handed to finish is not used.
        total_ += r.kredit;
    }
    void subtotal(std::string_view key, Decimal sum) override {
        room();
        pager_.row(reports::rule(kWidth, '-'));
        ln_.clear().str("                   ** sub total TT ** ");
        // 20 + 46 and 7 + 59 are both 66, so the subtotal lands in the same column under either
        // grouping.
        if (by_giro_) ln_.col(key, 20).blanks(46);
        else ln_.col(key, 7).blanks(59);
        ln_.num(sum, amount());
        pager_.row(ln_.view());
        pager_.row("");
    }
    void finish(Decimal) override { pager_.finish(); }
    // Tells sorted_use to cut KET and JURNAL to the widths a page shows.
    bool whole_fields() const override { return false; }

private:
    void room() {
        if (pager_.rows() >= p_.lines) pager_.next_page();
    }
    void heading(reports::Pager& pg) {
        pg.line("REALISASI GIRO, RELASI : " + reports::fit(p_.customer, 9));
        ln_.clear().str("Periode : ").date(p_.period.from).str(" s/d ").date(p_.period.to).str(shell::KETCABANG(p_.branch));
        pg.line(ln_.view());
        pg.line(reports::company_rule(kWidth, p_.company));
        // The two headings differ only in the KT label; the rows print the two KET characters
        // under both.
        pg.line(by_giro_ ? " NO. TANGGAL    NO. TT  NOMOR GIRO           KT NO. NOTA        RELASI    NAMA RELASI  "
                           "                             JUMLAH"
                         : " NO. TANGGAL    NO. TT  NOMOR GIRO              NO. NOTA        RELASI    NAMA RELASI  "
                           "                             JUMLAH");
        pg.line(reports::rule(kWidth));
    }
    void foot(reports::Pager& pg) {
        pg.line(reports::rule(kWidth));
        Line l;
        l.blanks(86).str("** T O T A L **   ").num(total_, total_pic());
        pg.line(l.view());
    }

    const UseParams& p_;
    bool by_giro_;
    reports::Pager pager_;
    Line ln_;
    Decimal total_ = kZero;
};

constexpr std::string_view kAmountFormat = "#,##0.00_);[Red](#,##0.00)";

class UseSheet : public UseOut {
public:
    // Titles go in rows 1 and 2, column heads in row 4, rows from row 5.
    UseSheet(const UseParams& p, sheet::Workbook& wb) : wb_(wb) {
        wb_.text(1, 1, "REALISASI GIRO, RELASI : " + reports::fit(p.customer, 9));
        wb_.text(2, 1, "PERIODE : " + p.period.from.dmy() + " s/d " + p.period.to.dmy());
        const char* heads[] = {" NO.", "TANGGAL", "NOMOR TT", "NOMOR GIRO", "KETERANGAN",
                               "NOMOR NOTA", "RELASI", "NAMA", "JUMLAH"};
        for (int c = 0; c < 9; ++c) wb_.text(4, c + 1, heads[c]);
    }
    void row(int group, const GiroRow& r, std::string_view name) override {
        wb_.number(row_, 1, static_cast<double>(group));
        wb_.date(row_, 2, r.tanggal);
        // Leading apostrophes keep TT, giro number, KET and JURNAL as text in the spreadsheet.
        wb_.text(row_, 3, "'" + std::string(reports::rtrim(r.tt)));
        wb_.text(row_, 4, "'" + std::string(reports::rtrim(r.nomor)));
        wb_.text(row_, 5, "'" + std::string(reports::rtrim(r.ket)));
        wb_.text(row_, 6, "'" + std::string(reports::rtrim(r.jurnal)));
        wb_.text(row_, 7, std::string(reports::rtrim(r.relasi)));
        wb_.text(row_, 8, std::string(reports::rtrim(name)));
        wb_.number(row_, 9, r.kredit);
        ++row_;
    }
    void subtotal(std::string_view key, Decimal sum) override {
        wb_.text(row_, 6, "sub total TT");
        wb_.text(row_, 7, "'" + std::string(reports::rtrim(key)));
        wb_.number(row_, 9, sum);
        // Subtotal rows are filled across columns 1 to 10.
        wb_.fill(row_, 1, row_, 10, 36);
        ++row_;
    }
    // The total row follows the last row; the borders then run from the heads down to it.
    void finish(Decimal total) override {
        wb_.text(row_, 6, "TOTAL");
        wb_.number(row_, 9, total);
        wb_.fill(row_, 1, row_, 10, 45);
        wb_.bold(row_, 1, row_, 10);
        wb_.column_format(9, 9, kAmountFormat);
        wb_.column_width(1, 1, 5);
        wb_.autofit(2, 10);
        wb_.borders(4, 1, row_, 10, sheet::kThin);
    }

private:
    sheet::Workbook& wb_;
    int row_ = 5;
};

// ---- LBG1REL ------------------------------------------------------------------------

class RelText {
public:
    RelText(const RelParams& p, reports::Sink& sink)
        : p_(p), pager_(sink, [this](reports::Pager& pg) { heading(pg); }, [this](reports::Pager& pg) { foot(pg); }) {
        pager_.start();
    }
    // One line per run of a customer, receipt date and giro number; sum is the run's KREDIT total.
    void row(Date terima, std::string_view nomor, std::string_view relasi, std::string_view code, Decimal sum) {
        if (pager_.rows() >= p_.lines) pager_.next_page();
        total_ += sum;
        ln_.clear().date(terima).blanks(1).col(nomor, 20).blanks(1).col(relasi, 9).blanks(1);
        // Customer names are cached by code, so each name is looked up once.
        ln_.col(names_.get(relasi, shell::CNM), 30).blanks(1).col(code, 2).num(sum, rel_pic());
        pager_.row(ln_.view());
    }
    void finish() { pager_.finish(); }

private:
    void heading(reports::Pager& pg) {
        pg.line("REALISASI GIRO by RELASI : " + reports::fit(p_.customer, 9));
        ln_.clear().str("Tg. Giro : ").date(p_.period.from).str(" s/d ").date(p_.period.to);
        pg.line(ln_.view());
        pg.line(reports::rule(90));
        pg.line("Tg. Giro   Nomor Giro           Relasi    Nama                           Kd         Jumlah");
        pg.line(reports::rule(90));
    }
    void foot(reports::Pager& pg) {
        pg.line(reports::rule(90));
        Line l;
        l.blanks(58).str("** Jumlah **     ").num(total_, rel_pic());
        pg.line(l.view());
    }
    const RelParams& p_;
    reports::Pager pager_;
    Line ln_;
    rep::NameCache names_;
    Decimal total_ = kZero;
};

// ---- Screens --------------------------------------------------------------------------

reports::Screen<UseParams> use_screen() {
    reports::Screen<UseParams> s(" LAPORAN GB YANG DIGUNAKAN ", 8, 16, 15, 63);
    s.line("           Perusahaan :").line("               Relasi :").line("               Cabang :");
    s.line("              Tanggal :").line("          s/d Tanggal :").line("        Baris/Halaman :");
    s.colour("W+/B");
    // The input column: the window's left edge plus the width of the labels.
    const int c = 17 + 24;
    s.code(&UseParams::company, 9, c, 4).valid = reports::company_picker();
    s.code(&UseParams::customer, 10, c, 9).valid = reports::customer_picker();
    s.code(&UseParams::branch, 11, c, 6).valid = reports::branch_picker();
    s.date(&UseParams::period, &reports::Period::from, 12, c);
    s.date(&UseParams::period, &reports::Period::to, 13, c);
    s.number(&UseParams::lines, 14, c, 50, "999");
    return s;
}

void run_use(bool by_giro) {
    // The access check comes before any table is opened; on refusal everything is closed and
    // nothing runs.
    if (!shell::LOGIN_OK(shell::KUNCI("L", "4"))) {
        data::close_all();
        return;
    }
    const std::optional<GiroTables> opened = lbg1_open(by_giro);
    if (!opened) return;
    const GiroTables& t = *opened;
    reports::Screen<UseParams> screen = use_screen();
    reports::Run<UseParams> r;
    // The tables are opened once and shared by every run of the screen.
    r.build = [by_giro, &t](const UseParams& p) {
        const reports::PagesOut pages{.build = [&](reports::Sink& out) {
                                          if (by_giro) lbg11_text(t, p, out);
                                          else lbg1_text(t, p, out);
                                          return true;
                                      },
                                      .width = 125, .title = "PENGGUNAAN BG", .fixed = 40, .header_lines = 5};
        // The list by giro is printed as pages only; the list by receipt also offers the
        // spreadsheet.
        if (by_giro) return reports::produce(pages);
        // "Ya" gives the spreadsheet, "Tidak" the pages, and any other choice falls back to the
        // pages.
        reports::produce(reports::Output{
            .title = "Transfer ke EXCELL",
            .buttons = {"Ya", "Tidak"},
            .pages_button = 2,
            .book_button = 1,
            .pages_otherwise = true,
            .pages = pages,
            .book = {.stem = "REALGR", .fill = [&](sheet::Workbook& wb) { return lbg1_sheet(t, p, wb), true; },
                     .progress = std::nullopt},
        });
    };
    reports::run_report(screen, r);
    data::close_all();
}

}  // namespace

// The register is opened in GIRO1 order for the list by giro and in GIRO6 order otherwise; if it
// fails, every table is closed.
std::optional<GiroTables> lbg1_open(bool by_giro) {
    GiroTables t;
    if (!reports::open_areas({{&t.customers, "RELASI", {"RELASI"}, "Relasi"},
                              {&t.settings, "SETUP", {"SETUP"}},
                              {&t.general, "GENERAL", {"GENERAL"}}}))
        return std::nullopt;
    if ((t.giros = reports::open_register(by_giro ? GIRO1 : GIRO6))) return t;
    data::close_all();
    return std::nullopt;
}

void lbg1_text(const GiroTables& t, const UseParams& p, reports::Sink& out) {
    UseText text(p, out, false);
    walk_by_receipt(t, p, text);
}

void lbg1_sheet(const GiroTables& t, const UseParams& p, sheet::Workbook& wb) {
    UseSheet s(p, wb);
    walk_by_receipt(t, p, s);
}

void lbg11_text(const GiroTables& t, const UseParams& p, reports::Sink& out) {
    UseText text(p, out, true);
    walk_by_giro(t, p, text);
}

// Only customers and the register in GIRO7 order are opened; if the register fails, everything is
// closed.
std::optional<GiroTables> lbg1rel_open() {
    GiroTables t;
    if (!reports::open_areas({{&t.customers, "RELASI", {"RELASI"}, "Relasi"}})) return std::nullopt;
    if ((t.giros = reports::open_register(GIRO7))) return t;
    data::close_all();
    return std::nullopt;
}

namespace {

// A "GIRO-" row picked for LBG1REL: its run (RELASI, TG_TERIMA, NOMOR) and record
// number, the sort key; a copy of the row follows.
struct UseRun {
    // The three fields that make a run, compared byte for byte to find where one run ends.
    char relasi[books::kRelasiWidth];
    char tg_terima[books::kDateWidth];
    char nomor[books::kNomorWidth];
};
struct UsePick {
    UseRun run;
    char rec[4];
};
// The pick is the sort key and is copied whole, so it must have no padding.
static_assert(sizeof(UsePick) == books::kRelasiWidth + books::kDateWidth + books::kNomorWidth + 4);

}  // namespace

// Runs of "GIRO-" rows of one customer, receipt date and giro number in Giro7 order
// (FORM+RELASI+dtos(TG_TERIMA)+NOMOR), of the customers beginning with the one entered;
// a run received in the period with a sum is a line. Rows received outside the period
// make no line, so only those received in it are gathered.
void lbg1rel_text(const GiroTables& t, const RelParams& p, reports::Sink& out) {
    RelText text(p, out);
    const reports::Prefix customer(p.customer);
    storage::WorkArea& a = *t.giros;
    const rep::GiroReader reader(a);
    const rep::GiroCopier copier(a, {"NOMOR", "RELASI", "TG_TERIMA", "KET", "KREDIT"});
    const int f_form = a.field("FORM"), f_relasi = a.field("RELASI");
    std::unique_ptr<reports::SortedSpill> sorted;
    GiroRow r;
    const bool gathered = reports::gather_whole({&a}, [&] {
        sorted = std::make_unique<reports::SortedSpill>(sizeof(UsePick) + copier.size(), sizeof(UsePick),
                                                        rep::row_budget());
        rep::each_record(a, [&](storage::WorkArea& g) {
            // Kind and customer prefix are checked on the stored fields, before the row is
            // decoded.
            if (g.raw(f_form) != kGiroMinus || !customer.match(g.raw(f_relasi))) return;
            reader.read(r);
            // Rows without a receipt date are left out, as are rows received outside the period.
            if (r.tg_terima.empty() || r.tg_terima < p.period.from || r.tg_terima > p.period.to) return;
            UsePick pick;
            reports::put_key(pick.run.relasi, r.relasi, sizeof pick.run.relasi);
            reports::put_key(pick.run.tg_terima, r.tg_terima.dtos(), sizeof pick.run.tg_terima);
            reports::put_key(pick.run.nomor, r.nomor, sizeof pick.run.nomor);
            reports::put_recno(pick.rec, g.recno());
            // put_record writes the pick and returns the place after it, where the row's copy
            // goes.
            copier.copy(reports::put_record(sorted->add(), pick));
        });
    });
    if (!gathered || reports::build_stopped()) return;
    sorted->finish();
    if (!reports::all_written({sorted.get()})) return;
    // The run starts zeroed, but in_run false makes the first row open a new run whatever its
    // bytes.
    UseRun run{};
    bool in_run = false;
    GiroRow first;
    Decimal sum = kZero;
    auto close = [&] {
        // The line takes date, number and customer from the run's first row, and the code from r,
        // which still holds the run's last row because close runs before the next row is read. A
        // run summing to zero makes no line.
        if (in_run && sum != kZero) text.row(first.tg_terima, first.nomor, first.relasi, r.ket.substr(0, 2), sum);
    };
    while (const char* row = sorted->next()) {
        UsePick pick;
        const char* copy = reports::take_record(row, pick);
        // A new run starts when the run bytes differ; the record number that follows them is
        // ignored here.
        if (!in_run || std::memcmp(&pick.run, &run, sizeof run) != 0) {
            close();
            run = pick.run;
            in_run = true;
            copier.read(copy, first);
            sum = kZero;
        }
        copier.read(copy, r);
        sum += r.kredit;
    }
    // Closes the last run, which no following row would close.
    close();
    text.finish();
}

void LBG1() { run_use(false); }
void LBG11() { run_use(true); }

void LBG1REL() {
    // The access check comes before any table is opened; on refusal everything is closed.
    if (!shell::LOGIN_OK(shell::KUNCI("A", "8"))) {
        data::close_all();
        return;
    }
    const std::optional<GiroTables> opened = lbg1rel_open();
    if (!opened) return;
    const GiroTables& t = *opened;
    // The screen is built in place by a lambda called at once.
    reports::Screen<RelParams> s = [] {
        reports::Screen<RelParams> s("     Realisasi Giro by Relasi     ", 9, 20, 14, 57);
        s.line("      Tg. Giro :").line("      s/d Tg.  :").line("      Relasi   :").line("      Brs/Hal  :");
        s.colour("W+/B");
        const int c = 21 + 17;
        s.date(&RelParams::period, &reports::Period::from, 10, c);
        s.date(&RelParams::period, &reports::Period::to, 11, c);
        s.code(&RelParams::customer, 12, c, 9).valid = reports::customer_picker();
        s.number(&RelParams::lines, 13, c, 50, "99");
        return s;
    }();
    reports::Run<RelParams> r;
    // LBG1REL is printed as pages only.
    r.build = [&t](const RelParams& p) {
        reports::produce(reports::PagesOut{.build = [&](reports::Sink& out) { return lbg1rel_text(t, p, out), true; },
                                           .width = 91,
                                           .title = "Realisasi Bg by Relasi",
                                           .fixed = 40,
                                           .header_lines = 5,
                                           .progress = std::nullopt});
    };
    reports::run_report(s, r);
    data::close_all();
}

}  // namespace reports::giro
