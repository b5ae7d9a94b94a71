#pragma once
// Collection for another branch ("titip tagih"): invoices handed to another branch
// (Kiriman, Kirimsj, Balikin), the receipts of such invoices sent back (KirimTT), and
// the import of receipts from a workbook (IMPORTT).
#include <string>
#include <string_view>
#include <vector>

#include "books/ledger.h"
#include "shell/report_output.h"
#include "storage/decimal.h"
#include "storage/value.h"
#include "storage/workarea.h"

namespace ledger {

// The exchange directory of this menu.
inline constexpr std::string_view kTitipDir = "d:\\data\\piutang";
// The mark of an invoice handed over for collection (JURNAL).
inline constexpr std::string_view kTitipMark = "TITIP TAGIH";

// Exchange tables: the fields of PIUTANG in the same order, one index file named like the
// table. Kiriman, Kirimsj and Balikin are keyed on the invoice, KirimTT on branch +
// receipt + invoice. The program only opens them; these layouts serve whoever creates them.
const books::TableLayout& kiriman_layout();
const books::TableLayout& kirimsj_layout();
const books::TableLayout& balikin_layout();
const books::TableLayout& kirimtt_layout();

// Opens an exchange table of the directory (shared or exclusive) under its name with its
// index file of the same name attached: its area, or null (reported, closed again).
storage::WorkArea* open_exchange_table(std::string_view dir, std::string_view name, bool exclusive);

// A row held apart from its table: each field's name and value.
struct HeldRow {
    std::vector<std::pair<std::string, storage::Value>> fields;
    storage::Value* find(std::string_view name);
    const storage::Value* find(std::string_view name) const;
};
HeldRow hold_row(const storage::WorkArea& from);
// Writes the held values into the current record (locked or new) by field name; fields of
// the record the row does not have are left as they are.
void put_row(const HeldRow& row, storage::WorkArea& to);

// A text list of 45 rows a page: each page begins with the heading lines and ends with
// the rule and "Jumlah : " followed by the running total (so the last page holds the
// grand total), placed so that the total ends where the amounts end.
class PagedList {
public:
    PagedList(std::vector<std::string> heading, std::string rule, int amount_end, std::string total_picture);
    PagedList(const PagedList&) = delete;
    PagedList& operator=(const PagedList&) = delete;
    // A row and the amount it adds to the total.
    void row(const std::string& line, storage::Decimal amount);
    // Ends the last page and shows the output choice (a failure of the page files instead).
    void finish(int width, std::string_view title);

private:
    void head();
    void foot();
    shell::TextReport rep_;
    std::vector<std::string> heading_;
    std::string rule_, picture_;
    int amount_end_;
    storage::Decimal total_{0, 2};
    int on_page_ = 0;
};
// Four-digit running number, right-aligned.
std::string row_number(int n);

// ---- invoices handed over (menu "TITIPAN PENAGIHAN") ------------------------------------
void T1();             // "Nota Titip Tagih": hand invoices over (Kiriman)
void T5();             // take Kiriman into the holding table Kirimsj
void T2(int which);    // lists: 0 Kiriman, 1 Kirimsj, 2 Balikin
void T31();            // empty Kiriman
void T3();             // empty Kirimsj
void T53();            // empty Balikin
void T4();             // held invoices into the own ledger
void T51();            // "Nota Bermasalah": give an invoice back (Balikin)

// ---- receipts of collected invoices (menu "PELUNASAN TITIP PENAGIHAN") ------------------
void P1();  // "TT Titip Tagih": a posted receipt into KirimTT
void P2();  // "Daftar Kiriman TT"
void P3();  // empty KirimTT
void P4();  // "Import Kiriman TT": KirimTT into the ledger, TT_TN and the register
void P5();  // KirimTT filled from a workbook

// ---- receipts from a workbook -------------------------------------------------------------
void IMPORTT();

}  // namespace ledger
