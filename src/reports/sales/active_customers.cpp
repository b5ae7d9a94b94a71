// Daftar relasi aktif.
#include "reports/sales/active_customers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "sheet/workbook.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"

namespace reports::sales {

namespace {

// True only for the kinds books::kPiutPlus, kPiutMinus and kPiutZero. Only rows of these kinds
// move a customer's balance and last-movement date; every scanned row still registers its
// customer.
bool movement(std::string_view form) {
    return form == books::kPiutPlus || form == books::kPiutMinus || form == books::kPiutZero;
}

}  // namespace

// Customers are opened before the ledger. If the ledger fails, close_all also closes Relasi, so a
// caller only has to check the result.
bool rlaktif_open(LedgerTables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}}})) return false;
    if (!(t.ledger = open_ledger(books::PIUTANG2))) {
        data::close_all();
        return false;
    }
    return true;
}

int rlaktif_sheet(const LedgerTables& t, storage::Date from, sheet::Workbook& wb) {
    static const char* const kHead[] = {"RELASI",  "NAMA",   "ALAMAT", "ALAMAT2", "KOTA",     "TELP",   "FAX",
                                        "KONTAK1", "KONTAK2", "KELOMPOK", "TEMPO", "TEMPO2",  "TEMPO3", "TEMPO4",
                                        "DISC",    "KDSALES", "OUTLET", "SALES",   "SALDO",    "TERIMA", "NPWP",
                                        "PKP",     "TG_INPUT", "TG_UPDATE", "OPERATOR"};
    // There are 25 headings, so every border, bold and autofit below spans columns 1 to 25.
    constexpr int kCols = static_cast<int>(std::size(kHead));
    wb.set_font("Arial", 10);
    // Written out row by row, each row bordered as it is written.
    wb.stream_rows();
    wb.text(1, 1, "DAFTAR RELASI AKTIF");
    for (int c = 1; c <= kCols; ++c) wb.text(3, c, kHead[c - 1]);
    wb.borders(3, 1, 3, kCols);

    storage::WorkArea& rel = *t.customers;
    LedgerRow l(*t.ledger);
    int row = 4;
    // Text fields get a leading apostrophe so the spreadsheet keeps them as text; a code such as
    // 00123 keeps its zeros.
    auto text = [&](int col, std::string_view field) { wb.text(row, col, "'" + data::trim(rel.str(field))); };
    auto num = [&](int col, std::string_view field) { wb.number(row, col, rel.num(field)); };

    // Each customer's balance and last movement date, gathered in one pass in record
    // order and listed in customer order (as PIUTANG2 gives them).
    struct Moves {
        storage::Decimal saldo;
        char last[8];   // DTOS of the latest movement
        char first[8];  // DTOS of the customer's first row, and its record number
        std::uint32_t first_rec;
        bool moved;
    };
    // Blank-fills the 8-character slot before copying, so a short or empty date leaves no stale
    // bytes and, with blanks below digits, compares lower in memcmp.
    auto dtos_of = [](std::string_view d, char* to) {
        std::memset(to, ' ', 8);
        std::memcpy(to, d.data(), std::min<std::size_t>(d.size(), 8));
    };
    InlineKeys<16, Moves> customers;
    // The width of the RELASI values, taken from the last scanned row; it cuts the 16-character
    // keys back to the code.
    std::size_t code_len = 0;
    const bool gathered = gather_whole({&l.area()}, [&] {
        // The set is emptied each time the pass runs, so a repeated pass cannot add onto figures
        // of an earlier one.
        customers = InlineKeys<16, Moves>{};
        // A customer's rows often follow one another: the last one's place is kept.
        std::string last_code;
        std::uint32_t last_at = 0;
        scan_rows(l, [&](LedgerRow& r) {
            const std::string_view code = r.relasi();
            code_len = code.size();
            const std::size_t before = customers.size();
            // Only a change of code looks up or adds a key; a run of one customer's rows reuses
            // last_at. A grown size tells that a new key was added.
            if (customers.size() == 0 || code != last_code) {
                last_at = customers.add(code);
                last_code.assign(code);
            }
            Moves& m = customers.at(last_at);
            char date[8];
            dtos_of(r.tanggal_raw(), date);
            const std::uint32_t rec = l.area().recno();
            const int c = std::memcmp(date, m.first, sizeof date);
            // A new entry always takes this row. Later rows replace it when dated earlier, or on
            // the same date with a lower record number.
            if (customers.size() > before || c < 0 || (c == 0 && rec < m.first_rec)) {
                std::memcpy(m.first, date, sizeof date);
                m.first_rec = rec;
            }
            if (!movement(data::trim_view(r.form()))) return;
            m.saldo = m.saldo + r.debet() - r.kredit();
            // The first counted row sets last whatever its value, since moved is still false;
            // after that last only moves forward.
            if (!m.moved || std::memcmp(date, m.last, sizeof date) > 0) std::memcpy(m.last, date, sizeof date);
            m.moved = true;
        });
    });
    // A pass that did not complete, or a stopped build, writes no customer rows and reports 0.
    if (!gathered || build_stopped()) return 0;
    std::vector<std::uint32_t> order(customers.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) { return customers.key(x) < customers.key(y); });
    for (const std::uint32_t at : order) {
        if (!keep_going()) break;
        const std::string code(customers.key(at).substr(0, code_len));
        const Moves& m = customers.at(at);
        shell::WARNING(data::trim(code) + "  " + std::to_string(m.first_rec));
        if (!m.moved) continue;
        const storage::Decimal saldo = m.saldo;
        const storage::Date last = raw_date(std::string_view(m.last, sizeof m.last));
        // A customer is active when its latest counted movement is on or after from. One with no
        // counted row, or with a blank date, is left out.
        if (last.empty() || last < from) continue;
        const std::string key = data::trim(code);
        // The code must also exist in Relasi exactly; a failed or inexact seek drops the customer.
        if (key.empty() || !rel.seek(key) || data::trim(rel.str("RELASI")) != key) continue;

        const char* const kText[] = {"RELASI", "NAMA", "ALAMAT", "ALAMAT2", "KOTA", "TELP", "FAX", "KONTAK1",
                                     "KONTAK2", "KELOMPOK"};
        for (int c = 1; c <= 10; ++c) text(c, kText[c - 1]);
        num(11, "TEMPO");
        num(12, "TEMPO2");
        num(13, "TEMPO3");
        num(14, "TEMPO4");
        num(15, "DISC");
        text(16, "KDSALES");
        text(17, "OUTLET");
        num(18, "SALES");
        // Column 19 is the ledger balance gathered above (debet minus kredit of the counted rows),
        // not a Relasi field.
        wb.number(row, 19, saldo);
        num(20, "TERIMA");
        text(21, "NPWP");
        wb.text(row, 22, rel.logical("PKP") ? "YA" : "TIDAK");
        text(25, "OPERATOR");
        wb.borders(row, 1, row, kCols);
        ++row;
    }
    wb.bold(row, 1, row, kCols);
    wb.autofit(2, kCols);
    // Rows start at 4, so three listed customers leave row at 7 and return 3.
    return row - 4;
}

void EXCELRELASIAKTIF(const LedgerTables& t, storage::Date from) {
    // Row 24 is the sheet's own (customer and record).
    produce(BookOut{.stem = "RLAKTIF",
                    .fill = [&](sheet::Workbook& wb) { return rlaktif_sheet(t, from, wb), true; },
                    .progress = ProgressLine{.text = ""}});
}

void RLAKTIF() {
    LedgerTables t;
    if (!rlaktif_open(t)) return;
    // Active on or after one date: a period open at its end.
    Screen<Period> screen("      DAFTAR RELASI AKTIF    ", 5, 22, 9, 58);
    Param& d = screen.date(&Period::from, 7, 40, "     Per Tgl :", 25);
    // The date starts at the first of January of the current year.
    d.initial = d.value = storage::Value::date(*storage::Date::from_ymd(data::today().year(), 1, 1));
    Run<Period> r;
    r.build = [&t](const Period& p) { EXCELRELASIAKTIF(t, p.from); };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::sales
