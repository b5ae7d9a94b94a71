#pragma once
// The branch sales tables of the sales side: document headers ("INVOICE", or "Stocki" +
// branch letter) and their item lines ("KSTOCK", or "Stockk" + letter), the item master
// and the delivery-note remarks. This system reads them and writes only the printed
// mark of a delivery note.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "books/ledger.h"
#include "storage/date.h"
#include "storage/decimal.h"
#include "storage/workarea.h"

namespace books {

// Aliases of a single open set.
inline constexpr std::string_view kInvoiceAlias = "Invoice";
inline constexpr std::string_view kKartuAlias = "Kartu";

inline constexpr int kInvoiceWidth = 20;

// Document kinds (FORM).
inline constexpr std::string_view kJualPlus = "JUAL+";
inline constexpr std::string_view kJualP = "JUALP";
inline constexpr std::string_view kJualMinus = "JUAL-";
inline constexpr std::string_view kKrcb = "KRCB";
inline constexpr std::string_view kKnvs = "KNVS";

// Table names of a branch letter (empty: the own branch).
std::string header_table(std::string_view letter);  // "INVOICE" / "Stocki" + letter
std::string line_table(std::string_view letter);    // "KSTOCK" / "Stockk" + letter

// Header layout (INVOICE C20, NOMOR C15, RELASI, TIPE, SALES, TANGGAL, TEMPO, PESAN,
// KIRIM, KTR1, KTR2, DISCOUNT, DISCOUNT2, GUDANG, KDCB, OP, AUDIT, CETAK, BATAL, CODE_ID,
// OPERATOR, FORM, PAJAK, TG_CETAK, NOMOR_ID) with its index files in the order they are
// attached: stem (document number), stem + "3" (number + kind), stem + "2" (customer +
// date), stem + "4" (date).
books::TableLayout header_layout(std::string_view letter);
enum HeaderOrder { INVOICE1 = 1, INVOICE3, INVOICE2, INVOICE4 };
// Line layout (as the cross-branch copy carries it) with its index files in the order
// they are attached: stem + "2" (kind + number), "1" (number), "3" (item), "4"
// (warehouse + item), "5" (kind + item), "6" (customer + date).
books::TableLayout line_layout(std::string_view letter);
enum LineOrder { KSTOCK2 = 1, KSTOCK1, KSTOCK3, KSTOCK4, KSTOCK5, KSTOCK6 };

// Item master "mastbrj": KODE C10, NAMA C30; index files mastbrj1 (KODE), mastbrj2 (NAMA).
const books::TableLayout& mastbrj_layout();
// Delivery-note remarks "Catatan": INVOICE C20, CATATAN1 C80, CATATAN2 C80; index Catatan.
const books::TableLayout& catatan_layout();

// Creates the header and line tables of a letter empty with their index files.
void create_sales_tables(const std::string& dir, std::string_view letter);

// Opens the set of a letter under the aliases Invoice and Kartu with every index file
// attached (headers controlled by the number, lines by kind + number). False (both
// closed again) when either failed.
bool open_sales(std::string_view letter);
// The same, giving the two areas opened (both null when either failed).
struct SalesAreas {
    storage::WorkArea* invoice = nullptr;
    storage::WorkArea* kartu = nullptr;
};
SalesAreas open_sales_areas(std::string_view letter);

// Calls `row` on each line of the document (kind, number) in the line area, in the
// order of the kind + number index (the area's order is kept, its position is not).
void walk_lines(storage::WorkArea& lines, std::string_view form, std::string_view invoice,
                const std::function<void()>& row);

// One item line as the value of a document reads it.
struct SalesLine {
    storage::Decimal keluar{0, 0}, masuk{0, 0}, harga{0, 2};
    storage::Decimal d1{0, 2}, d2{0, 2};
};
// The value of one line: (KELUAR − MASUK) × HARGA less the two line discounts, then
// less the document's two discounts, each percentage applied to what the one before
// left; exact (unrounded).
storage::Decimal line_value(const SalesLine& line, storage::Decimal h1, storage::Decimal h2);
// The value of a sales document: the sum of its line values, exact (unrounded).
storage::Decimal document_value(const std::vector<SalesLine>& lines, storage::Decimal h1, storage::Decimal h2);
// The same for the document the header area stands on, from its lines in the line area
// (controlled by kind + number).
storage::Decimal document_value(storage::WorkArea& header, storage::WorkArea& lines);

// The copies kept of other offices' sales (the cross-branch documents): CR_DOC1 invoice
// headers (INVOICE C20, NOMOR C15, ..., NOMOR_ID C20), CR_DOC2 invoice lines (INVOICE
// C20, KODE C10, ..., PAJAK C10) and CR_DOC4 tax-register rows (the Pajak layout).
const TableLayout& cr_doc1_layout();
const TableLayout& cr_doc2_layout();
const TableLayout& cr_doc4_layout();

}  // namespace books
