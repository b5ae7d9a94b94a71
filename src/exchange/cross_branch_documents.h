#pragma once
// Cross-branch sales documents: the copies CR_DOC1 (invoice headers), CR_DOC2 (invoice
// lines) and CR_DOC4 (tax-register rows) kept of other offices' sales, the exchange files
// dt_xdoc1 to dt_xdoc5 they arrive in, the import into the copies, PIUTANG and RELASI,
// and the clearing of the exchange files.
#include <string>
#include <string_view>
#include <vector>

#include "books/exchange_files.h"
#include "books/ledger.h"
#include "storage/date.h"
#include "storage/decimal.h"
#include "storage/workarea.h"

namespace exchange {

// The exchange files in order; dt_xdoc3 has the PIUTANG layout, dt_xdoc5 the RELASI one.
const std::vector<books::ExchangeFile>& xdoc_files();


// The sales tables of a branch letter (empty: this office's own "Invoice" and "KStock").
std::string xdoc_header_table(std::string_view letter);
std::string xdoc_line_table(std::string_view letter);

struct XdocExport {
    long headers = 0, lines = 0, ledger = 0, tax = 0, customers = 0;
};
// Appends the cross-doc sales of the date range (customers whose code begins with
// `relasi`, empty: all) to the exchange files of the directory: headers not yet there
// with their lines, every ledger row of their invoices (replacing the rows an invoice
// sent before has in the file), their tax-register rows and
// their customers (once each). A sales row is cross-doc when its kind begins with
// "JUAL" and SETUP holds "SL" + its salesman + its customer's group. Opens and closes
// every table; false (reported) when one cannot be opened or written.
bool export_xdoc(std::string_view dir, std::string_view letter, std::string_view relasi, storage::Date first,
                 storage::Date last, XdocExport* counts = nullptr);

struct XdocCounts {
    int headers = 0;          // headers upserted into CR_DOC1
    int headers_removed = 0;  // headers without lines deleted from CR_DOC1
    books::MergeCounts lines, ledger, tax, customers;
};
// Merges the exchange files of the directory into CR_DOC1/CR_DOC2, PIUTANG, CR_DOC4 and
// RELASI (a customer this office has takes only the sender's description; its balance,
// terms and credit-control marks stay). Opens and closes every table. False (reported)
// when a table cannot be opened or written.
bool import_xdoc(std::string_view dir, XdocCounts* counts = nullptr);
// Empties the five exchange files of the directory (each opened exclusive).
bool clear_xdoc(std::string_view dir);

// The value of the invoice the header area stands on, from its lines in the line area
// (controlled by INVOICE): the sum of the line values with the header's discounts.
storage::Decimal invoice_value(storage::WorkArea& header, storage::WorkArea& lines);

// The pages of the list "DAFTAR KIRIM SJ CROSS DOC" of the headers in dt_xdoc1 of the
// directory (INVOICE order) with their values, 50 rows a page, each page with its head
// and its foot (the running total). Empty with a message when a file cannot be opened.
std::vector<std::vector<std::string>> xdoc_list_pages(std::string_view dir, bool* ok = nullptr);
inline constexpr int kXdocListWidth = 95;

// The turnover report "OMSET CROSS DOC" over the copies: CR_DOC1 invoices (group "01"
// for "JUAL+"/"JUALP", else "02") and CR_DOC4 tax rows (group "03") of the date range,
// customers and salesmen by prefix (empty: all). Pages of (line, print code); the
// running turnover adds groups 01 and 02 and subtracts 03.
struct ReportLine {
    std::string text, code;
};
std::vector<std::vector<ReportLine>> omset_pages(std::string_view relasi, std::string_view sales,
                                                 storage::Date first, storage::Date last, int rows_per_page,
                                                 bool* ok = nullptr);
inline constexpr int kOmsetWidth = 108;

inline constexpr std::string_view kXdocImportAlert = "Proses ini akan meng-impor data cross doc dari cabang lain";
inline constexpr std::string_view kXdocDone = "proses transfer selesai";
inline constexpr std::string_view kXdocClearQuestion = "Yakin data Cross Doc akan dihapus (Y/T)";

inline constexpr std::string_view kXdocExportTitle = "   KIRIM DATA CROSS DOC   ";
inline constexpr std::string_view kXdocExportAlert = "yakin data akan dikirim";

// The menu entries "Expor Data", "Impor Data" and "Hapus" of "DATA CROSS DOC".
void CD1();
void CD2();
void CD4();
void CD5();
void CD3();

}  // namespace exchange
