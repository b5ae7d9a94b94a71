/*
 * Builds the branch receivable evaluation as a workbook. eval_open opens SETUP, SO_PIUT, RELASI,
 * SALES and the ledger twice, and eval_rows reads those areas. eval_rows sums a target for each
 * branch prefix, or for each KDCB and salesman pair: the opening balances of the cut-off plus the
 * ledger up to the period start. It sets that against the money and costs collected in the period,
 * holding the rows in an Entries table. eval_sheet lays the rows out with a total line, and
 * RKPTTNEW runs the form and the recap choice, then both steps, and closes every table at the end.
 */
#include "reports/sales/branch_evaluation.h"

#include <algorithm>
#include <map>

#include "books/payment_codes.h"
#include "books/ledger.h"
#include "books/setting_keys.h"
#include "reports/kernel/kernel.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/table_access.h"

namespace reports::sales {

using storage::Decimal;

// Holds 23 branches. Keys are two characters, the eastern one blank-padded as "I ", and every name
// is padded to 13 characters.
const std::vector<Branch>& eval_branches() {
    static const std::vector<Branch> list = {
        {"BD", "BANDUNG      "}, {"BG", "BOGOR        "}, {"BJ", "BANJARMASIN  "}, {"BK", "BEKASI       "},
        {"CR", "CIREBON      "}, {"DP", "DENPASAR     "}, {"I ", "INDONESIA TMR"}, {"JB", "JEMBER       "},
        {"JK", "JAKARTA      "}, {"KD", "KEDIRI       "}, {"LP", "LAMPUNG      "}, {"MD", "MEDAN        "},
        {"MK", "MAKASSAR     "}, {"ML", "MALANG       "}, {"MN", "MANADO       "}, {"PK", "PEKANBARU    "},
        {"PL", "PALEMBANG    "}, {"PT", "PONTIANAK    "}, {"SB", "SURABAYA     "}, {"SL", "SOLO         "},
        {"SM", "SEMARANG     "}, {"TG", "TANGERANG    "}, {"YG", "YOGYAKARTA   "}};
    return list;
}

namespace {

// Zero at two decimals; every amount starts from it.
const Decimal kNil{0, 2};

// Holds the rows in insertion order, with a map from key to index. Per branch, the listed branches
// are seeded first, so each appears with zeros even when no data reaches it.
class Entries {
public:
    Entries(bool per_sales, storage::WorkArea* salesmen) : per_sales_(per_sales), salesmen_(salesmen) {
        if (per_sales) return;
        for (const Branch& b : eval_branches()) add(b.key, b.name);
    }
    EvalEntry& of(std::string_view relasi, std::string_view kdcb, std::string_view sales) {
        std::string key;
        if (per_sales_) key = pad(kdcb, 6) + pad(sales, 4);
        else key = !relasi.empty() && relasi[0] == 'I' ? std::string("I ") : pad(relasi.substr(0, 2), 2);
        auto it = at_.find(key);
        if (it != at_.end()) return rows_[it->second];
        // A key not met before becomes a new row, named "Tambahan" per branch. Per salesman it
        // takes the salesman's NAMA, or an empty name when SALES has no such code.
        std::string name = "Tambahan    ";
        if (per_sales_) {
            storage::WorkArea& s = *salesmen_;
            name = s.seek(pad(rtrim(sales), 4)) ? std::string(rtrim(s.raw("NAMA"))) : std::string();
        }
        return add(key, name);
    }
    // Moves the rows out, so it is the last call. Per branch, the seeded block that add placed
    // first and the extra branches are sorted apart, so the extras follow the list.
    std::vector<EvalEntry> take() {
        std::vector<EvalEntry> out = std::move(rows_);
        if (per_sales_) {
            std::sort(out.begin(), out.end(), [](const EvalEntry& a, const EvalEntry& b) { return a.key < b.key; });
        } else {
            // The listed branches in key order, then the others found, in key order too.
            const std::size_t listed = eval_branches().size();
            std::sort(out.begin(), out.begin() + static_cast<long>(listed),
                      [](const EvalEntry& a, const EvalEntry& b) { return a.key < b.key; });
            std::sort(out.begin() + static_cast<long>(listed), out.end(),
                      [](const EvalEntry& a, const EvalEntry& b) { return a.key < b.key; });
        }
        return out;
    }

private:
    EvalEntry& add(const std::string& key, const std::string& name) {
        at_.emplace(key, rows_.size());
        EvalEntry e;
        e.key = key;
        e.name = name;
        e.v.fill(kNil);
        rows_.push_back(std::move(e));
        return rows_.back();
    }
    bool per_sales_;
    storage::WorkArea* salesmen_;
    std::vector<EvalEntry> rows_;
    std::map<std::string, std::size_t> at_;
};

// Passes when tipe begins with the typed type and its first two characters, blank-padded, occur
// anywhere in except_tipe's text. With the default list KS01 is dropped, and a blank type matches
// any two blanks in the text.
bool type_passes(const EvalParams& p, std::string_view tipe) {
    if (!Prefix(p.tipe).match(tipe)) return false;
    std::string two(tipe.substr(0, 2));
    two.resize(2, ' ');
    return p.except_tipe.find(two) == std::string::npos;
}

// These types count only 35 % of their opening balance towards the target.
bool part_type(std::string_view tipe) { return tipe.substr(0, 2) == "KS" || (!tipe.empty() && tipe[0] == 'R'); }

}  // namespace

std::vector<EvalEntry> eval_rows(const EvalTables& t, const EvalParams& p) {
    // The walk in PIUTANG6 order sees the ledger as one state: run again when a save came in
    // between.
    return reports::gathered_whole({t.ledger}, [&]() -> std::vector<EvalEntry> {
        Entries entries(p.per_sales, t.salesmen);
        // 1. Opening balances of the cut-off.
        storage::WorkArea& so = *t.balances;
        for (so.go_top(); !so.eof(); so.skip()) {
            const std::string_view tipe = so.raw("TIPE");
            if (!type_passes(p, tipe)) continue;
            // A SALDO of 2,000,000 of type R1 adds 700,000 to the target; of a plain type it adds
            // the full 2,000,000.
            const Decimal saldo = so.num("SALDO");
            entries.of(so.raw("RELASI"), so.raw("KDCB"), so.raw("SALES")).v[EV_TARGET] +=
                part_type(tipe) ? saldo * Decimal(35, 2) : saldo;  // 35 %, exact
        }
        // 2. The ledger from the day after the cut-off to the period end.
        storage::WorkArea& induk = *t.invoices;
        LedgerRow l(*t.ledger);
        const KindFilter kinds;
        // The form only accepts a period start after the cut-off, so this range covers the rows
        // before the period and the period itself.
        walk_dates(l, p.saldo_date.add_days(1), p.period.to, [&](LedgerRow& r) {
            if (!kinds.counts(r.form()) || !type_passes(p, r.tipe())) return;
            // The dates of the row's invoice.
            storage::Date dated = r.tanggal(), due = r.tempo();
            // Non-delivery rows take the dates of their invoice's delivery row, found in "induk"
            // by NOTA plus the kind. Without a match the row keeps its own dates.
            if (r.form() != books::kPiutPlus) {
                const std::string key = pad(r.nota(), books::kNotaWidth) + std::string(books::kPiutPlus);
                if (induk.seek(key)) {
                    dated = induk.date("TANGGAL");
                    due = induk.date("TEMPO");
                }
            }
            const bool due_by_end = !(p.period.to < due);  // an empty due date is due by every date
            EvalEntry& e = entries.of(r.relasi(), r.kdcb(), r.sales());
            const storage::Date t = r.tanggal();
            const Decimal k = r.kredit();
            // Before the period a row only moves the target: deliveries due by the period end
            // raise it and every kredit lowers it. The target thus ends as what was still open and
            // collectable.
            if (t < p.period.from) {
                if (due_by_end) e.v[EV_TARGET] += r.debet();
                e.v[EV_TARGET] -= k;
                return;
            }
            const std::string_view ktr = r.ktr();
            // Rows whose KTR is empty or begins with BC are counted in no column.
            if (ktr.substr(0, 2) == "BC" || ktr.empty()) return;
            // Credit: an invoice of before the period due by its end; cash: the others.
            const bool credit = due_by_end && dated < p.period.from;
            // A B or C payment on an invoice dated before the period and due by its end goes to
            // KREDIT; one on an invoice of the period goes to TUNAI. F codes look at the due date
            // alone.
            if (ktr[0] == 'B' || ktr[0] == 'C') {
                e.v[credit ? EV_KREDIT : EV_TUNAI] += k;
            } else if (ktr[0] == 'F') {
                e.v[due_by_end ? EV_KREDIT : EV_TUNAI] += k;
            } else if (ktr[0] == 'D') {
                // D codes count as costs only with class digit 5 or 6. Other D codes and other
                // first letters return before TOTAL, so they reach no column.
                const char c = books::class_digit(ktr.substr(0, 2));
                if (c != '5' && c != '6') return;
                e.v[credit ? EV_BIAYA_KREDIT : EV_BIAYA_TUNAI] += k;
            } else {
                return;
            }
            // TOTAL is therefore the sum of the four money and cost columns.
            e.v[EV_TOTAL] += k;
        });
        return entries.take();
    });
}

void eval_sheet(const EvalParams& p, const std::vector<EvalEntry>& rows, sheet::Workbook& wb) {
    // Per branch, KODE and CABANG fill columns 1–2, TARGET column 3, the five other amounts 4–8
    // and % column 9. Per salesman every amount column moves one to the right.
    const int first = p.per_sales ? 4 : 3;  // the column of TARGET
    const int last = first + 6;             // the column of "%"
    wb.set_font("Arial", 10);
    wb.text(1, 1, p.per_sales ? "EVALUASI TARGET & REALISASI PIUTANG CABANG per sales "
                              : "EVALUASI TARGET & REALISASI PIUTANG Per CABANG");
    Line ln;
    ln.str("PERIODE : ").date(p.period.from).str(" s/d ").date(p.period.to);
    wb.text(2, 1, ln.view());
    wb.text(3, 1, "TIPE : " + p.tipe + ", KECUALI TIPE : " + p.except_tipe);
    auto both = [&](int c, std::string_view t) {
        wb.text(4, c, t);
        wb.merge(4, c, 5, c);
    };
    if (p.per_sales) {
        both(1, "CABANG");
        both(2, "SALES");
        both(3, "NAMA");
    } else {
        both(1, "KODE");
        both(2, "CABANG");
    }
    both(first, "TARGET");
    wb.text(4, first + 1, "UANG MASUK");
    wb.merge(4, first + 1, 4, first + 2);
    wb.text(5, first + 1, p.per_sales ? "KREDIT" : "KREIT");
    wb.text(5, first + 2, "TUNAI");
    wb.text(4, first + 3, "BIAYA");
    wb.merge(4, first + 3, 4, first + 4);
    wb.text(5, first + 3, "KREDIT");
    wb.text(5, first + 4, "TUNAI");
    both(first + 5, "TOTAL PELUNASAN");
    both(last, "%");
    wb.center(4, 1, 5, last);
    wb.bold(1, 1, 5, last);
    wb.font_size(1, 1, 2, 1, 12);
    std::array<Decimal, kEvalColumns> total;
    total.fill(kNil);
    auto amounts = [&](int row, const std::array<Decimal, kEvalColumns>& v) {
        for (int i = 0; i < kEvalColumns; ++i) wb.number(row, first + i, v[static_cast<std::size_t>(i)]);
        // The percentage is TOTAL over TARGET; storage::percent_of handles a zero target.
        wb.number(row, last, storage::percent_of(v[EV_TOTAL], v[EV_TARGET]));
    };
    int row = 6;
    std::string branch;
    for (const EvalEntry& e : rows) {
        if (p.per_sales) {
            const std::string kdcb(rtrim(e.key.substr(0, 6)));
            // The branch code is written only on the first salesman row of each branch, which
            // relies on take having sorted by KDCB + SALES.
            if (row == 6 || kdcb != branch) wb.text(row, 1, kdcb);
            branch = kdcb;
            wb.text(row, 2, rtrim(e.key.substr(6)));
            wb.text(row, 3, e.name);
        } else {
            wb.text(row, 1, e.key);
            wb.text(row, 2, rtrim(e.name));
        }
        amounts(row, e.v);
        for (int i = 0; i < kEvalColumns; ++i) total[static_cast<std::size_t>(i)] += e.v[static_cast<std::size_t>(i)];
        ++row;
    }
    wb.text(row, p.per_sales ? 3 : 2, "JUMLAH");
    amounts(row, total);
    wb.fill(row, 1, row, last, 45);
    // Only the six amount columns get the money format; % keeps the default.
    wb.number_format(6, first, row, first + 5, "#,##0.00_);[Red](#,##0.00)");
    if (!p.per_sales) wb.column_width(1, 1, 10);
    wb.autofit(2, last);
    wb.borders(5, 1, row, last, sheet::kThin);
}

namespace {

Screen<EvalParams> make_screen(storage::Date d0) {
    Screen<EvalParams> s("EVALUASI PIUTANG PER CABANG (NEW)", 7, 20, 15, 60);
    Line ln;
    ln.str(" Saldo Awal per : ").date(d0);
    s.line("").line(ln.text());
    const int pc = 22;
    // The period begins after the cut-off and ends on or after its start.
    s.date(&EvalParams::period, &Period::from, 10, 38, "       Periode :", pc).valid = [d0](screen::Form&, screen::Field& f) {
        return d0 < f.date();
    };
    s.date(&EvalParams::period, &Period::to, 11, 38, "           s/d :", pc).valid = [](screen::Form& form, screen::Field& f) {
        return !(f.date() < form.field(0).date());
    };
    s.code(&EvalParams::tipe, 12, 38, 2, "          Tipe :", pc);
    Param& ex = s.code(&EvalParams::except_tipe, 13, 38, 40, "  Kecuali Tipe :", pc, "@!S10");
    ex.initial = ex.value = storage::Value::text(fit("BD CO KS KC KY KP K5 K2 K1 QQ", 40));
    return s;
}

}  // namespace

bool eval_open(EvalTables& t) {
    if (!open_areas({{nullptr, "setup", {"setup"}},
                     {&t.balances, "so_piut", {"so_piut1"}},
                     {nullptr, "RELASI", {"RELASI"}},
                     {&t.salesmen, "sales", {"sales"}}}))
        return false;
    // The ledger is opened twice: as "induk" in PIUTANG3 order for the invoice lookups, then in
    // PIUTANG6 order for the date walk. Either failure closes everything opened.
    if ((t.invoices = open_ledger(books::PIUTANG3, "induk")) && (t.ledger = open_ledger(books::PIUTANG6))) return true;
    data::close_all();
    return false;
}

void RKPTTNEW() {
    EvalTables t;
    if (!eval_open(t)) return;
    // An unreadable setup value gives an empty cut-off date, which the form's period check then
    // compares against.
    const storage::Date d0 =
        storage::Date::parse_dmy(data::SETUP_VALUE(books::kPosSaldo)).value_or(storage::Date{});
    Screen<EvalParams> screen = make_screen(d0);
    Run<EvalParams> r;
    r.base.saldo_date = d0;
    // Choice 2 means per salesman; any other choice leaves per branch.
    r.choice = AlertChoice<EvalParams>{"Output Laporan", {"Rekap Per Cabang", "Rekap Cabang per Sales"},
                                       [](EvalParams& p, int recap) { p.per_sales = recap == 2; }};
    // The rows are gathered once and the workbook fill reads them by reference.
    r.build = [&t](const EvalParams& p) {
        shell::WARNING("Proses piutang");
        const std::vector<EvalEntry> rows = eval_rows(t, p);
        produce(BookOut{.stem = "EVALUASI", .fill = [&](sheet::Workbook& wb) { return eval_sheet(p, rows, wb), true; }});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::sales
