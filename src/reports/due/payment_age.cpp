/*
 * Lists the customer payments of a period, each aged in days from its invoice's delivery, as text
 * pages or a spreadsheet, and recaps the same payments on four sheets by customer, salesman, group
 * and branch. each_payment is the one source for all three outputs: it picks the qualifying
 * "PIUT-"/"PIUT0" rows, finds each invoice's delivery row, and hands every payment to a callback
 * in date, invoice and record order. Each output sums amount and amount × age over aged payments
 * only, and the KPI is that weighted sum divided by the amount. kpi_open must succeed first;
 * KPIUMUR and RKPIUMUR open the tables, run the parameter screen and close every table afterwards.
 */
#include "reports/due/payment_age.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "books/ledger.h"
#include "books/setting_keys.h"
#include "reports/kernel/join.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/names.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/spill.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/table_access.h"

namespace reports::due {

namespace {

// One payment as handed to the callback; each_payment reuses a single instance for every payment,
// so a callback must copy anything it keeps.
struct Payment {
    std::string relasi, nota, sales, tipe, kdcb;
    Date delivery, paid;
    Decimal amount = kZero, weight = kZero;
    int age = 0;
    bool aged = false;  // the invoice has a delivery row
};

// A customer's group (its first member record), empty when it is in none.
std::string group_of(storage::WorkArea& m, std::string_view customer) {
    // The code is padded to 9 before seeking, and MEMBER is compared as well as the seek result,
    // so only an exact member code yields a group.
    const std::string code = pad(customer, 9);
    if (!m.seek(code) || m.raw(m.field("MEMBER")) != code) return {};
    return std::string(m.raw(m.field("KODE")));
}

// 16 << 20 is 16,777,216 bytes gathered for the delivery lookup before the join goes to runs in
// the work directory.
constexpr std::size_t kDeliveryBudget = std::size_t(16) << 20;

// A picked payment: DTOS(TANGGAL), NOTA and the record number (the key), its number in
// the join with the deliveries; a copy of the row follows (so that listing it reads no
// record on its own).
struct PaymentPick {
    char date[books::kDateWidth];
    char nota[books::kNotaWidth];
    char rec[4];  // most significant byte first
    // The number returned by need for this payment's invoice; the final step reads the invoice's
    // Delivery back by it.
    std::uint32_t delivery;
};
// The sort key is date, invoice, then record number, so payments with the same date and invoice
// keep record order. The record number is stored most significant byte first so that byte order
// matches number order: record 256 (00 00 01 00) sorts after record 255 (00 00 00 FF).
constexpr std::size_t kPaymentKey = offsetof(PaymentPick, rec) + sizeof PaymentPick::rec;
static_assert(kPaymentKey == books::kDateWidth + books::kNotaWidth + 4);

// A delivery: its record number (0 for none) and the date's day number.
struct Delivery {
    // 0 marks an invoice with no "PIUT+" row.
    std::uint32_t rec;
    // A day number, so the age is later a plain difference of two dates.
    std::int32_t days;
};
// A "PIUT+" row by NOTA, the first by record number.
struct DeliveryRow {
    char nota[books::kNotaWidth];
    char rec[4];
    Delivery delivery;
};
// The join shape measures the invoice part of a DeliveryRow by the offset of rec, so rec must
// follow the invoice bytes with no padding between.
static_assert(offsetof(DeliveryRow, rec) == books::kNotaWidth);

// The payment side is keyed on the first kPaymentKey bytes of each pick and carries a row copy of
// copy bytes; the single lookup describes DeliveryRow by the offsets of its key, its record number
// and its Delivery value.
JoinShape payment_join(std::size_t copy) {
    return {kPaymentKey,
            copy,
            std::size_t(16) << 20,
            {{offsetof(DeliveryRow, rec), offsetof(DeliveryRow, rec) + sizeof DeliveryRow::rec,
              offsetof(DeliveryRow, delivery), sizeof(DeliveryRow)}},
            gathering_budget(kDeliveryBudget)};
}

// The qualifying payments of the period in PIUTANG6 order (date, invoice, then record
// number), each aged from its invoice's delivery: the first "PIUT+" row of the invoice in
// PIUTANG3 order (NOTA+FORM, then record number). The payments are picked in one pass
// in record order and sorted, and the deliveries found in a second pass: walking the
// date index and seeking each invoice read every record on its own. The payments'
// invoices and the delivery rows are joined by sorting both by invoice (in runs in the
// work directory past the budget), each payment's delivery kept by its number.
void each_payment(const KpiTables& t, const KpiParams& p, const std::function<void(const Payment&)>& each) {
    LedgerRow k(*t.ledger);
    storage::WorkArea& a = k.area();
    const Prefix customers(p.customer), sales(p.sales), types(p.tipe);
    const Exclusion except_rel(p.except_rel), except_sales(p.except_sales);
    const std::string group(trim(p.group));
    // DTOS text puts the year first, so comparing the raw TANGGAL field as a string orders it like
    // dates; both ends of the period are inclusive.
    const std::string first = dtos(p.period.from), last = dtos(p.period.to);
    Payment pay;
    // Order 0 makes both scans run in record order; the caller's order is restored once the join
    // is done.
    const int order = a.order();
    a.set_order(0);
    join_sorted<PaymentPick>(
        {&a}, payment_join(k.copy_size()),
        [&](SortedJoin& j) {
            SortedLookup& deliveries = j.lookup(0);
            scan_rows(k, [&](LedgerRow& r) {
                const std::string_view d = r.tanggal_raw();
                if (d < first || d > last) return;
                const std::string_view form = r.form(), ktr = r.ktr();
                // Only the first five characters of FORM are compared here, while the delivery
                // pass compares FORM whole.
                if (form.substr(0, 5) != books::kPiutMinus && form.substr(0, 5) != books::kPiutZero) return;
                // An empty KTR is rejected, as is any KTR not beginning with 'C' or 'B'.
                if (ktr.empty() || (ktr[0] != 'C' && ktr[0] != 'B')) return;
                // When a group is given the customer prefix is ignored, and each row's customer is
                // looked up in the member table; both sides are trimmed before comparing.
                if (group.empty() ? !customers.match(r.relasi()) : trim(group_of(*t.members, r.relasi())) != group) return;
                // The excluded customers are matched against the first two characters of the
                // customer code only.
                if (except_rel.excludes(r.relasi().substr(0, 2)) || !types.match(r.tipe()) || !sales.match(r.sales()) ||
                    except_sales.excludes(r.sales()))
                    return;
                PaymentPick pk{};
                put_key(pk.date, d, sizeof pk.date);
                put_key(pk.nota, r.nota(), sizeof pk.nota);
                put_recno(pk.rec, a.recno());
                // Registers the invoice with the delivery lookup before any delivery row has been
                // read; the answer comes back in the final step.
                pk.delivery = deliveries.need(r.nota());
                // The row is copied beside the pick, so listing the payment later reads no record.
                r.copy_row(j.pick(pk));
            });
        },
        [&](SortedJoin& j) {
            scan_rows(k, [&](LedgerRow& r) {
                if (r.form() != books::kPiutPlus) return;
                // This local t hides the KpiTables parameter for the rest of the lambda.
                DeliveryRow t{};
                put_key(t.nota, r.nota(), sizeof t.nota);
                t.delivery.rec = a.recno();
                put_recno(t.rec, t.delivery.rec);
                t.delivery.days = raw_date(r.tanggal_raw()).days();
                j.lookup(0).add_row(t);
            });
        },
        [&](const PaymentPick& pk, const char* copy, const SortedJoin& j) {
            // A payment whose invoice had no "PIUT+" row gets rec 0 here.
            const Delivery dv = j.lookup(0).value<Delivery>(pk.delivery);
            LedgerRow& r = k;
            // The row reader is pointed at the stored copy for the fields below and reset before
            // the callback runs, so the callback sees only pay.
            r.use_copy(copy);
            if (Progress* shown = running_progress()) shown->detail(pad(rtrim(r.nota()), 20));
            pay.relasi.assign(r.relasi());
            pay.nota.assign(r.nota());
            pay.sales.assign(r.sales());
            pay.tipe.assign(r.tipe());
            pay.kdcb.assign(r.kdcb());
            pay.paid = r.tanggal();
            pay.amount = r.kredit();
            pay.aged = dv.rec != 0;
            pay.delivery = pay.aged ? Date::from_days(dv.days) : Date{};
            // A payment without a delivery row has no age: it is listed without one and
            // left out of the KPI.
            pay.age = pay.aged ? pay.paid - pay.delivery : 0;
            // The weight is amount × age: 1,000,000 paid 30 days after delivery weighs 30,000,000.
            pay.weight = pay.aged ? pay.amount.times(pay.age) : kZero;
            r.use_copy(nullptr);
            each(pay);
        });
    a.set_order(order);
}

std::string period_line(const KpiParams& p) {
    Line ln;
    return ln.str("PERIODE : ").date(p.period.from).str(" s/d ").date(p.period.to).text();
}
std::string filter_line(const KpiParams& p) {
    // The group is trimmed only to test it; a given group replaces the customer in the line and is
    // printed as entered.
    std::string s = std::string(trim(p.group)).empty() ? "RELASI  : " + p.customer : "GROUP   : " + p.group;
    return s + ",  SALES : " + p.sales + ", TIPE : " + p.tipe + ", Kecuali Sales :" + p.except_sales;
}

// The KPI is the weighted sum over the amount, to two places: 1,000,000 at 30 days and 3,000,000
// at 10 days weigh 30,000,000 each, and 60,000,000 / 4,000,000 gives 15.00 days.
Decimal kpi(Decimal weight, Decimal amount) {
    return Decimal::quotient(weight, amount, 2);
}

// Its length sets the width of the rules and, in KPIUMUR, the page width.
const std::string kHeading =
    " NO. RELASI    NAMA                           NOTA                 SLS  TP TGL. SJ    TGL. BAYAR       NILAI BAYAR "
    "UMUR              TOTAL RATA2";

}  // namespace

// Writes one line per payment under a repeated page heading, then one total line. Unaged payments
// are listed with an age of 0 but left out of the totals, so the totals can be less than the sum
// of the listed amounts.
void kpiumur_lines(const KpiTables& t, const KpiParams& p, Sink& out, int per_page) {
    const std::size_t width = kHeading.size();
    CustomerNames names(*t.customers);
    Line ln;
    Decimal amount = kZero, weight = kZero;
    int n = 0;
    static const Pic pic_no("9999 "), pic_age(" 9999"), pic_w(" 999,999,999,999.99"), pic_t("999,999,999,999.99");
    Pager pager(
        out,
        [&](Pager& pg) {
            pg.line("KPI UMUR PIUTANG");
            pg.line(period_line(p));
            pg.line(filter_line(p));
            pg.line(rule(width));
            pg.line(kHeading);
            pg.line(rule(width));
        },
        [&](Pager& pg) { pg.line(rule(width)); });
    pager.start();
    each_payment(t, p, [&](const Payment& x) {
        // The page breaks before a row once the page holds per_page rows; a per_page of 0 or below
        // is treated as 1.
        if (pager.rows() >= std::max(1, per_page)) pager.next_page();
        ln.clear().num(Decimal(++n, 0), pic_no).col(x.relasi, 9).blanks(1).col(names.name(x.relasi), 30).blanks(1);
        ln.col(x.nota, 20).blanks(1).col(x.sales, 4).blanks(1).col(x.tipe, 2).blanks(1).date(x.delivery).blanks(1);
        ln.date(x.paid).num(x.amount, pic::amount_sp()).num(Decimal(x.age, 0), pic_age).num(x.weight, pic_w);
        pager.row(ln.view());
        if (x.aged) {
            amount += x.amount;
            weight += x.weight;
        }
    });
    pager.finish([&](Pager& pg) {
        pg.line(rule(width));
        ln.clear().blanks(88).str("TOTAL : ").num(amount, pic_t).blanks(6).num(weight, pic_t);
        // The KPI is printed with the age picture after the two totals.
        ln.num(kpi(weight, amount), pic_age);
        pg.line(ln.view());
    });
}

// Same rows and totals as kpiumur_lines, with a header in rows 1–3, column heads in row 5,
// payments from row 6 and the total row last.
void kpiumur_sheet(const KpiTables& t, const KpiParams& p, sheet::Workbook& wb) {
    wb.set_font("Arial", 10);
    // Written out row by row, each row bordered as it is written.
    wb.stream_rows();
    // Columns 9 and 11 (amount, weight) get two decimals and column 12 (KPI) whole numbers; column
    // 10 (age) keeps the default.
    wb.column_format(9, 9, "#,##0.00_);[Red](#,##0.00)");
    wb.column_format(11, 11, "#,##0.00_);[Red](#,##0.00)");
    wb.column_format(12, 12, "#,##0_);[Red](#,##0)");
    wb.text(1, 1, "KPI UMUR PIUTANG");
    wb.text(2, 1, period_line(p));
    wb.text(3, 1, filter_line(p));
    const char* heads[] = {"NO.", "RELASI", "NAMA", "NOTA", "SLS", "TP", "TGL. SJ", "TGL. BAYAR", "NILAI BAYAR", "UMUR",
                           "TOTAL", "RATA2"};
    for (int c = 0; c < 12; ++c) wb.text(5, c + 1, heads[c]);
    wb.bold(5, 1, 5, 12);
    wb.borders(5, 1, 5, 12, sheet::kThin);
    CustomerNames names(*t.customers);
    int row = 6, n = 0;
    Decimal amount = kZero, weight = kZero;
    each_payment(t, p, [&](const Payment& x) {
        wb.number(row, 1, Decimal(++n, 0));
        wb.text(row, 2, rtrim(x.relasi));
        wb.text(row, 3, rtrim(names.name(x.relasi)));
        wb.text(row, 4, rtrim(x.nota));
        wb.text(row, 5, rtrim(x.sales));
        wb.text(row, 6, rtrim(x.tipe));
        if (x.delivery.empty()) wb.empty(row, 7); else wb.date(row, 7, x.delivery);
        if (x.paid.empty()) wb.empty(row, 8); else wb.date(row, 8, x.paid);
        wb.number(row, 9, x.amount);
        // An unaged payment gets a blank age but still writes its weight of 0 in column 11.
        if (x.aged) wb.number(row, 10, Decimal(x.age, 0)); else wb.empty(row, 10);
        wb.number(row, 11, x.weight);
        if (x.aged) {
            amount += x.amount;
            weight += x.weight;
        }
        wb.borders(row, 1, row, 12, sheet::kThin);
        ++row;
    });
    wb.text(row, 8, "TOTAL");
    wb.number(row, 9, amount);
    wb.number(row, 11, weight);
    wb.number(row, 12, kpi(weight, amount));
    wb.bold(row, 1, row, 12);
    wb.fill(row, 1, row, 12, 35);
    wb.borders(row, 1, row, 12, sheet::kThin);
    wb.autofit(2, 12);
}

namespace {

// sort is the branch followed by the customer, so a sheet lists branch by branch.
struct Entry {
    std::string code, name, branch, branch_name, sort;
    Decimal amount = kZero, weight = kZero;
};

// Sums payments per code in the order codes are first seen; name is called only on a code's first
// payment.
class Recap {
public:
    void add(const std::string& code, const std::function<std::string()>& name, const std::string& branch,
             const std::string& branch_name, const std::string& customer, const Payment& x) {
        auto it = index_.find(code);
        if (it == index_.end()) {
            it = index_.emplace(code, entries_.size()).first;
            // Branch, branch name and sort key come from the code's first payment, so a salesman
            // paid in several branches is filed and subtotalled under the first one, though every
            // payment adds to the sums.
            entries_.push_back({code, name(), branch, branch_name, branch + customer});
        }
        Entry& e = entries_[it->second];
        e.amount += x.amount;
        e.weight += x.weight;
    }
    std::vector<Entry> sorted() const {
        std::vector<Entry> v = entries_;
        // A stable sort keeps first-seen order among entries with equal sort keys.
        std::stable_sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) { return a.sort < b.sort; });
        return v;
    }

private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<Entry> entries_;
};

std::string field_of(storage::WorkArea* a, std::string_view key, std::string_view field) {
    // Empty when the area is null, the key is blank or the seek fails; otherwise the field with
    // trailing blanks removed.
    if (!a || trim(key).empty() || !a->seek(std::string(key))) return {};
    return std::string(rtrim(a->str(std::string(field))));
}

}  // namespace

// Fills four recap sheets from one pass over the payments. It reads centers and settings, which
// kpi_open opens only when recap is true.
void rkpiumur_book(const KpiTables& t, const KpiParams& p, sheet::Workbook& wb) {
    Recap customers, salesmen, groups, branches;
    CustomerNames names(*t.customers);
    // Lookups of a code are made once per run.
    using Memo = std::unordered_map<std::string, std::string>;
    Memo sl_rows, branch_names, old_codes, group_codes;
    // Runs look once per key; the returned reference stays valid because unordered_map insertions
    // do not move stored elements.
    auto memo = [](Memo& m, const std::string& key, const auto& look) -> const std::string& {
        auto it = m.find(key);
        if (it == m.end()) it = m.emplace(key, look()).first;
        return it->second;
    };
    each_payment(t, p, [&](const Payment& x) {
        // Unlike the detail list, the recap skips unaged payments altogether.
        if (!x.aged) return;
        // The branch: the cost centre "B203" for a salesman with a "SL" row in SETUP.
        const bool sl = memo(sl_rows, x.sales, [&] {
                            const std::string key = std::string(books::kSalesmanOtherOffice) + x.sales;
                            return std::string(t.settings->seek(key) ? "1" : "");
                        }) == "1";
        const std::string branch = sl ? std::string("B203  ") : x.kdcb;
        const std::string branch_name = memo(branch_names, branch, [&] { return field_of(t.centers, branch, "NAMA"); });
        customers.add(x.relasi, [&] { return std::string(rtrim(names.name(x.relasi))); }, branch, branch_name,
                      x.relasi, x);
        // A non-empty KD_LAMA replaces the salesman code, so salesmen sharing an old code merge
        // into one entry, named from whichever salesman was seen first.
        const std::string& old = memo(old_codes, x.sales, [&] { return field_of(t.salesmen, x.sales, "KD_LAMA"); });
        const std::string sales_code = old.empty() ? std::string(rtrim(x.sales)) : old;
        salesmen.add(sales_code, [&] { return field_of(t.salesmen, x.sales, "NAMA"); }, branch, branch_name, x.relasi, x);
        const std::string group = memo(group_codes, x.relasi, [&] { return group_of(*t.members, x.relasi); });
        // Customers in no group are left off the GROUP sheet.
        if (!std::string(trim(group)).empty())
            groups.add(group, [&] { return field_of(t.groups, group, "NAMA"); }, branch, branch_name, x.relasi, x);
        branches.add(branch, [&] { return branch_name; }, branch, branch_name, x.relasi, x);
    });
    wb.set_font("Arial", 10);
    // Each sheet written out row by row, each row bordered as it is written.
    wb.stream_rows();
    while (wb.sheet_count() < 4) wb.add_sheet();
    const char* sheet_names[] = {"RELASI", "SALES", "GROUP", "CABANG"};
    const Recap* lists[] = {&customers, &salesmen, &groups, &branches};
    for (int s = 0; s < 4; ++s) {
        wb.name_sheet(s + 1, sheet_names[s]);
        wb.select_sheet(s + 1);
        shell::CETAK(24, 0, pad(std::string("Mengisi sheet ") + sheet_names[s], 40));
        wb.text(1, 1, std::string("REKAP KPI UMUR PIUTANG (") + sheet_names[s] + ")");
        wb.text(2, 1, period_line(p));
        wb.column_format(4, 5, "#,##0.00_);[Red](#,##0.00)");
        wb.column_format(6, 6, "#,##0_);[Red](#,##0)");
        wb.column_width(1, 1, 5);
        const char* heads[] = {"NO.", "KODE", "NAMA", "NILAI BAYAR", "TOTAL", "UMUR"};
        for (int c = 0; c < 6; ++c) wb.text(4, c + 1, heads[c]);
        wb.borders(4, 1, 4, 6, sheet::kThin);
        int row = 5, n = 0;
        // run_a and run_w sum the current branch and are reset after its subtotal; all_a and all_w
        // sum the whole sheet.
        Decimal run_a = kZero, run_w = kZero, all_a = kZero, all_w = kZero;
        const std::vector<Entry> v = lists[s]->sorted();
        // A row's sums, then its borders.
        auto sums = [&](Decimal a, Decimal w) {
            wb.number(row, 4, a);
            wb.number(row, 5, w);
            wb.number(row, 6, kpi(w, a));
            wb.borders(row, 1, row, 6, sheet::kThin);
        };
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Entry& e = v[i];
            wb.number(row, 1, Decimal(++n, 0));
            wb.text(row, 2, rtrim(e.code));
            wb.text(row, 3, e.name);
            sums(e.amount, e.weight);
            ++row;
            run_a += e.amount;
            run_w += e.weight;
            all_a += e.amount;
            all_w += e.weight;
            // A branch subtotal is written after the last entry and wherever the next entry's
            // branch differs, which relies on the sort by branch.
            if (i + 1 == v.size() || v[i + 1].branch != e.branch) {
                wb.text(row, 3, "Jumlah " + e.branch_name);
                sums(run_a, run_w);
                wb.bold(row, 1, row, 6);
                wb.fill(row, 1, row, 6, 35);
                ++row;
                run_a = run_w = kZero;
            }
        }
        wb.text(row, 3, "TOTAL");
        sums(all_a, all_w);
        wb.bold(row, 1, row, 6);
        wb.fill(row, 1, row, 6, 42);
        wb.autofit(2, 6);
    }
    // The book opens on the RELASI sheet.
    wb.select_sheet(1);
}

// Opens the lookup tables and, for the recap, also the cost centres under the alias "center" and
// SETUP; then PIUTANG3 and the ledger in PIUTANG6 order.
bool kpi_open(KpiTables& t, bool recap) {
    std::vector<AreaOpen> o = {{&t.salesmen, "sales", {"sales"}},
                               {&t.customers, "Relasi", {"Relasi"}},
                               {&t.groups, "otl_grp", {"otl_grp"}},
                               {&t.members, "otl_mbr", {"otl_mbr2"}}};
    if (recap) {
        o.push_back({&t.centers, "mastcos", {"mastcos"}, "center"});
        o.push_back({&t.settings, "setup", {"setup"}});
    }
    if (!open_areas(o)) return false;
    // If either ledger open fails, every area is closed, including those opened above.
    if (books::open_piutang(books::PIUTANG3, "PIUTD") && (t.ledger = open_ledger(books::PIUTANG6, "PIUTK"))) return true;
    data::close_all();
    return false;
}

namespace {

// One screen for both reports, differing in title and in whether the group is bound.
Screen<KpiParams> kpi_screen(bool recap) {
    Screen<KpiParams> s(recap ? "     REKAP KPI UMUR PIUTANG     " : "        KPI UMUR PIUTANG        ", 7, 23, 16, 56);
    s.line("      Tanggal :                 ");
    s.line("          s/d :                 ");
    s.line("       Relasi : ..........      ");
    s.line(" Kecuali Rel. :                 ");
    s.line(" Group Relasi :                 ");
    s.line("        Sales :                 ");
    s.line("    Tipe Jual :                 ");
    s.line("Kecuali Sales :                 ");
    s.date(&KpiParams::period, &Period::from, 8, 40);
    s.date(&KpiParams::period, &Period::to, 9, 40);
    s.code(&KpiParams::customer, 10, 40, 9).valid = customer_picker();
    // Up to 50 characters edited in a field 15 columns wide that scrolls, forced to upper case.
    s.code(&KpiParams::except_rel, 11, 40, 50, {}, -1, "@!S15");
    // The recap shows the group but does not use it.
    s.code(recap ? nullptr : &KpiParams::group, 12, 40, 9).valid = shell::PICKER_VALID([](std::string& c) {
        std::string name, city, kind;
        // The group code is checked through CHKGRP; the name, city and kind it returns are
        // discarded.
        return shell::CHKGRP(c, name, city, kind);
    });
    s.code(&KpiParams::sales, 13, 40, 4);
    s.code(&KpiParams::tipe, 14, 40, 2);
    s.code(&KpiParams::except_sales, 15, 40, 50, {}, -1, "@!S15");
    return s;
}

}  // namespace

// Tables are opened once for every run of the screen; each run offers pages or a spreadsheet, and
// all tables are closed after the screen is left.
void KPIUMUR() {
    KpiTables t;
    if (!kpi_open(t, false)) return;
    Screen<KpiParams> screen = kpi_screen(false);
    Run<KpiParams> r;
    r.build = [&t](const KpiParams& p) {
        produce(Output{
            .title = "Output Laporan",
            .buttons = {"monitor", "excell", "batal"},
            .pages = {.build = [&](Sink& out) { return kpiumur_lines(t, p, out), true; },
                      .width = static_cast<int>(kHeading.size()), .title = "KPI UMUR PIUTANG",
                      .progress = ProgressLine{""}, .table = PagesOut::Table{.fixed_cols = 0, .header_lines = 7}},
            .book = {.stem = "KPIUMUR", .fill = [&](sheet::Workbook& wb) { return kpiumur_sheet(t, p, wb), true; },
                     .progress = ProgressLine{""}},
        });
    };
    run_report(screen, r);
    data::close_all();
}

// Same screen as KPIUMUR, but each run asks for confirmation and then writes only the four-sheet
// recap book.
void RKPIUMUR() {
    KpiTables t;
    if (!kpi_open(t, true)) return;
    Screen<KpiParams> screen = kpi_screen(true);
    Run<KpiParams> r;
    r.build = [&t](const KpiParams& p) {
        if (!confirmed("Yakin akan proses Rekap KPI Umur Piutang", {"ya", "tidak"})) return;
        produce(BookOut{.stem = "RKPIUMUR", .fill = [&](sheet::Workbook& wb) { return rkpiumur_book(t, p, wb), true; },
                        .progress = ProgressLine{""}});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::due
