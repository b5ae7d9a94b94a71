/*
 * Writes the MNB recap to a workbook and runs the MNB report. recap_walk hands over each invoice
 * head with its sums in turn. mnb_sheet writes one row per invoice, splitting the balance into due
 * or not yet due against the period end and noting each customer's balance beside their last row.
 * mnb_rekap_sheet folds the invoices into one row per customer. MNB opens the ledger tables, asks
 * whether only the recap is wanted and offers the text pages or the workbook.
 */
#include "reports/sales/movement_recap.h"

#include <string>

#include "reports/kernel/kernel.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/table_access.h"

namespace reports::sales {

namespace {

// The number format of the amount columns, and the colour index of the total row's fill.
constexpr std::string_view kAmount = "#,##0.00";
constexpr int kTotalColour = 35;

// Writes the title lines from row 1 down, one per line that recap_title_lines gives, with trailing
// blanks cut.
void titles(const Hp3bParams& p, sheet::Workbook& wb) {
    int row = 1;
    recap_title_lines(p, [&](std::string_view t) { wb.text(row++, 1, std::string(rtrim(t))); });
}

// Headings go in row 4 from column 1 and are bold across their width, so data start in row 5.
void headings(sheet::Workbook& wb, const std::vector<const char*>& heads) {
    for (std::size_t c = 0; c < heads.size(); ++c) wb.text(4, static_cast<int>(c) + 1, heads[c]);
    wb.bold(4, 1, 4, static_cast<int>(heads.size()));
}

std::string text_of(std::string_view s) { return std::string(rtrim(s)); }

}  // namespace

// Writes one row per invoice in recap_walk's order. Columns 8 to 12 take the invoice's sums,
// PIUTANG to SALDO. The SALDO sum is repeated under JATUH TEMPO when the due date is on or before
// the period end, and under BELUM TEMPO otherwise. Column 16 carries the customer's summed balance
// on their last row.
void mnb_sheet(const LedgerTables& t, const Hp3bParams& p, sheet::Workbook& wb) {
    titles(p, wb);
    headings(wb, {"TANGGAL", "TEMPO", "NOMOR NOTA", "TP", "KODE", "NAMA PELANGGAN", "KOTA", "PIUTANG", "PEMBAYARAN",
                  "POTONGAN", "RETUR", "SALDO", "JATUH TEMPO", "BELUM TEMPO", "CABANG"});
    int row = 5;
    // total[0] to total[4] follow the invoice sums, and total[5] and total[6] hold the due and
    // not-yet-due split.
    std::array<storage::Decimal, 7> total{kZero, kZero, kZero, kZero, kZero, kZero, kZero};
    std::string customer;
    storage::Decimal balance = kZero;
    // Runs when the customer changes and once after the walk. row - 1 is the last row written for
    // that customer, and a zero balance writes nothing there.
    auto close_customer = [&] {
        if (!customer.empty() && balance != kZero) wb.number(row - 1, 16, balance);
        balance = kZero;
    };
    recap_walk(t, p, RecapKind::Mnb, [&](const InvoiceHead& h, const RecapSums& s) {
        if (h.relasi != customer) {
            close_customer();
            customer = h.relasi;
        }
        wb.date(row, 1, h.tanggal);
        if (h.tempo.empty()) wb.text(row, 2, "");
        else wb.date(row, 2, h.tempo);
        // The note number shows at most 18 characters.
        wb.text(row, 3, text_of(std::string_view(h.nota).substr(0, 18)));
        wb.text(row, 4, text_of(h.tipe));
        wb.text(row, 5, text_of(h.relasi));
        wb.text(row, 6, text_of(shell::CNM(h.relasi)));
        wb.text(row, 7, text_of(shell::CKT(h.relasi)));
        for (std::size_t i = 0; i < s.size(); ++i) {
            wb.number(row, 8 + static_cast<int>(i), s[i]);
            total[i] += s[i];
        }
        // Example: with a period ending on a month's last day, an invoice due in that month goes
        // under JATUH TEMPO and one due the next month goes under BELUM TEMPO.
        const bool due = h.tempo <= p.period.to;
        wb.number(row, due ? 13 : 14, s[4]);
        total[due ? 5 : 6] += s[4];
        wb.text(row, 15, text_of(h.kdcb));
        balance += s[4];
        ++row;
    });
    close_customer();
    // The total row is marked in column A, labelled TOTAL in column G, and filled out to column
    // 16.
    wb.text(row, 1, "hp3B");
    wb.text(row, 7, "TOTAL");
    for (std::size_t i = 0; i < total.size(); ++i) wb.number(row, 8 + static_cast<int>(i), total[i]);
    wb.fill(row, 1, row, 16, kTotalColour);
    wb.number_format(5, 8, row, 14, kAmount);
    wb.autofit(2, 16);
}

// Folds invoices into one row per customer. A customer's invoices merge only while they follow one
// another in recap_walk's order. Customers whose first five sums are all zero are left out, but
// the due split is still kept in columns 9 and 10.
void mnb_rekap_sheet(const LedgerTables& t, const Hp3bParams& p, sheet::Workbook& wb) {
    titles(p, wb);
    headings(wb, {"KODE", "NAMA PELANGGAN", "KOTA", "PIUTANG", "PEMBAYARAN", "POTONGAN", "RETUR", "SALDO",
                  "JATUH TEMPO", "BELUM TEMPO"});
    int row = 5;
    using Sums7 = std::array<storage::Decimal, 7>;
    const Sums7 none{kZero, kZero, kZero, kZero, kZero, kZero, kZero};
    Sums7 total = none, sums = none;
    std::string customer;
    auto emit = [&] {
        bool any = false;
        for (std::size_t i = 0; i < 5; ++i) any = any || sums[i] != kZero;
        if (customer.empty() || !any) return;
        wb.text(row, 1, text_of(customer));
        wb.text(row, 2, text_of(shell::CNM(customer)));
        wb.text(row, 3, text_of(shell::CKT(customer)));
        for (std::size_t i = 0; i < sums.size(); ++i) {
            wb.number(row, 4 + static_cast<int>(i), sums[i]);
            total[i] += sums[i];
        }
        ++row;
    };
    recap_walk(t, p, RecapKind::Mnb, [&](const InvoiceHead& h, const RecapSums& s) {
        if (h.relasi != customer) {
            emit();
            customer = h.relasi;
            sums = none;
        }
        for (std::size_t i = 0; i < s.size(); ++i) sums[i] += s[i];
        // The SALDO sum goes to the due slot when the due date is on or before the period end, and
        // to the not-yet-due slot otherwise.
        sums[h.tempo <= p.period.to ? 5 : 6] += s[4];
    });
    emit();
    wb.text(row, 3, "TOTAL");
    for (std::size_t i = 0; i < total.size(); ++i) wb.number(row, 4 + static_cast<int>(i), total[i]);
    wb.fill(row, 1, row, 10, kTotalColour);
    wb.number_format(5, 4, row, 10, kAmount);
    wb.autofit(2, 10);
}

// Opens the ledger tables and leaves at once when they fail. recap_check then vets the form's
// values before each build.
void MNB() {
    LedgerTables t;
    if (!hp3b_open(t)) return;
    Screen<Hp3bParams> screen = recap_screen();
    Run<Hp3bParams> r;
    r.check = [&t](const Hp3bParams& p) { return recap_check(t, p); };
    r.build = [&t](Hp3bParams p) {
        // Keeps at least one line per page.
        p.lines = std::max(1, p.lines);
        // The question is asked on each build. The answer picks the text layout and its width (144
        // for the recap, 210 for the detail) as well as the worksheet.
        const bool rekap = shell::TANYA("Cetak Rekapnya saja (Y/T)");
        produce(Output{
            .title = rekap ? "Output Laporan Rekap" : "Output Laporan",
            .buttons = {"monitor", "excell"},
            .pages = {.build =
                          [&](Sink& out) {
                              if (rekap) hp3b_rekap_text(t, p, out, RecapKind::Mnb);
                              else hp3b_text(t, p, out, RecapKind::Mnb);
                              return true;
                          },
                      .width = rekap ? 144 : 210, .title = "PIUTANG & PEMBAYARAN: " + std::string(trim(p.customer)),
                      .fixed = 1, .header_lines = 6, .progress = std::nullopt},
            .book = {.stem = "MNB",
                     .fill =
                         [&](sheet::Workbook& wb) {
                             if (rekap) mnb_rekap_sheet(t, p, wb);
                             else mnb_sheet(t, p, wb);
                             return true;
                         }},
        });
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::sales
