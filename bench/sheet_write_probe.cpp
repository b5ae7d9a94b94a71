// Time and peak memory of filling a workbook in the ledger card's shape (ten cells a row:
// dates, texts, amounts), each run in a child process of its own:
//
//   sheet_write_probe DIR [ROWS]
//
// A fill that runs past the last row a sheet holds, stopping where the book refuses the
// row, and ROWS rows (default 300,000) filled and saved: each with the book kept whole
// until the save, and written out row by row (stream_rows, as the ledger card does).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "child_run.h"
#include "sheet/workbook.h"

namespace {

// A code: its letters and a number ("INV100001").
std::string tagged(const char* letters, long n) {
    std::string s(letters);
    s += std::to_string(n);
    return s;
}

// One ledger-card row; false once the book refused a cell.
bool card_row(sheet::Workbook& wb, int r) {
    const storage::Date d = *storage::Date::from_ymd(2024, 1 + r % 12, 1 + r % 28);
    wb.date(r, 1, d);
    wb.text(r, 2, tagged("INV", 100000 + r));
    wb.text(r, 3, "TK");
    wb.text(r, 4, tagged("S", 100000 + r / 3));
    wb.text(r, 5, "GIRO BCA");
    wb.number(r, 6, storage::Decimal(100000 + r, 2));
    wb.number(r, 7, storage::Decimal(0, 2));
    wb.number(r, 8, storage::Decimal(5000000 + r, 2));
    wb.text(r, 9, tagged("BG", r));
    wb.date(r, 10, d);
    return wb.ok();
}

void run(const char* what, const std::function<void()>& body) {
    bench::in_child([&] {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-34s %6.2f s  peak %7.1f MB\n", what, secs, bench::peak_mb());
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sheet_write_probe DIR [ROWS]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int rows = argc > 2 ? std::atoi(argv[2]) : 300000;
    std::filesystem::create_directories(dir);
    for (const bool streamed : {false, true}) {
        const std::string how = streamed ? ", row by row" : ", kept whole";
        run(("past the sheet's last row" + how).c_str(), [&] {
            sheet::Workbook wb(dir, "PENUH.xlsx");
            if (streamed) wb.stream_rows();
            int r = 5;
            while (card_row(wb, r)) ++r;
            std::printf("  refused at row %d: %s\n", r, wb.message().c_str());
        });
        run((std::to_string(rows) + " rows saved" + how).c_str(), [&] {
            sheet::Workbook wb(dir, "KARTU.xlsx");
            wb.set_font("Arial", 10);
            wb.column_format(6, 8, "#,##0.00_);[Red](#,##0.00)");
            wb.borders(4, 1, 4, 10, sheet::kThin);
            if (streamed) wb.stream_rows();
            for (int r = 5; r < 5 + rows; ++r) {
                card_row(wb, r);
                if (streamed) wb.borders(r, 1, r, 10, sheet::kThin);
            }
            if (!streamed) wb.borders(5, 1, 4 + rows, 10, sheet::kThin);
            wb.autofit(2, 10);
            const double filled = bench::peak_mb();
            const bool saved = wb.save();
            std::printf("  %s, peak after the fill %.1f MB, file %.1f MB\n", saved ? "saved" : wb.message().c_str(),
                        filled, saved ? static_cast<double>(std::filesystem::file_size(wb.path())) / 1048576.0 : 0.0);
        });
    }
    return 0;
}
