// Daftar relasi aktif.
#include "reports/sales/active_customers.h"

#include <string>
#include <string_view>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "sheet/workbook.h"
#include "shell/messages.h"
#include "shell/setup.h"
#include "shell/table_access.h"
#include "shell/text.h"
#include "os/gcc_restrict.h"

namespace reports {

namespace {

bool movement(std::string_view form) { return form == "PIUT+" || form == "PIUT-" || form == "PIUT0"; }

}  // namespace

bool rlaktif_open() {
    if (!open_tables({{"Relasi", {"Relasi"}}})) return false;
    if (!ledger::open_piutang(ledger::PIUTANG2)) {
        shell::close_all();
        return false;
    }
    return true;
}

int rlaktif_sheet(storage::Date from, sheet::Workbook& wb) {
    static const char* const kHead[] = {"RELASI",  "NAMA",   "ALAMAT", "ALAMAT2", "KOTA",     "TELP",   "FAX",
                                        "KONTAK1", "KONTAK2", "KELOMPOK", "TEMPO", "TEMPO2",  "TEMPO3", "TEMPO4",
                                        "DISC",    "KDSALES", "OUTLET", "SALES",   "SALDO",    "TERIMA", "NPWP",
                                        "PKP",     "TG_INPUT", "TG_UPDATE", "OPERATOR"};
    constexpr int kCols = static_cast<int>(std::size(kHead));
    wb.set_font("Arial", 10);
    wb.text(1, 1, "DAFTAR RELASI AKTIF");
    for (int c = 1; c <= kCols; ++c) wb.text(3, c, kHead[c - 1]);

    storage::WorkArea& rel = shell::ws().area("RELASI");
    Ledger l(shell::ws().area("PIUTANG"));
    int row = 4;
    GCC12_NO_FALSE_RESTRICT(auto text = [&](int col, std::string_view field) { wb.text(row, col, "'" + shell::trim(rel.str(field))); };)
    auto num = [&](int col, std::string_view field) { wb.number(row, col, rel.num(field)); };

    l.area().go_top();
    while (!l.eof() && keep_going()) {
        const std::string code(l.relasi());
        shell::WARNING(shell::trim(code) + "  " + std::to_string(l.area().recno()));
        storage::Decimal saldo;
        storage::Date last;
        bool moved = false;
        for (; !l.eof() && l.relasi() == code; l.skip()) {
            if (!movement(shell::trim(l.form()))) continue;
            saldo = saldo + l.debet() - l.kredit();
            last = l.tanggal();
            moved = true;
        }
        if (!moved || last.empty() || last < from) continue;
        const std::string key = shell::trim(code);
        if (key.empty() || !rel.seek(key) || shell::trim(rel.str("RELASI")) != key) continue;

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
        wb.number(row, 19, saldo);
        num(20, "TERIMA");
        text(21, "NPWP");
        wb.text(row, 22, rel.logical("PKP") ? "YA" : "TIDAK");
        text(25, "OPERATOR");
        ++row;
    }
    wb.bold(row, 1, row, kCols);
    wb.autofit(2, kCols);
    wb.borders(3, 1, row - 1, kCols);
    return row - 4;
}

void EXCELRELASIAKTIF(storage::Date from) {
    // Row 24 is the sheet's own (customer and record).
    build_workbook(
        "RLAKTIF",
        [&](sheet::Workbook& wb) {
            rlaktif_sheet(from, wb);
            return true;
        },
        "");
}

void RLAKTIF() {
    if (!rlaktif_open()) return;
    ParamScreen screen("      DAFTAR RELASI AKTIF    ", 5, 22, 9, 58);
    Param& d = screen.date("tanggal", 7, 40, "     Per Tgl :", 25);
    d.initial = d.value = storage::Value::date(*storage::Date::from_ymd(shell::today().year(), 1, 1));
    ReportRun r;
    r.build = [](ParamScreen& s) { EXCELRELASIAKTIF(s.date("tanggal")); };
    run_report(screen, r);
    shell::close_all();
}

}  // namespace reports
