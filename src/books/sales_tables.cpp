// The branch sales tables: names, layouts, index files, opening a set and the value of a
// sales document.
#include "books/sales_tables.h"

#include "books/areas.h"
#include "books/tax_invoices.h"
#include "data/fields.h"
#include "data/table_access.h"

namespace books {

using namespace data::fields;

// For example, letter "B" gives "StockiB", and an empty letter gives the own branch's "INVOICE".
std::string header_table(std::string_view letter) {
    return letter.empty() ? std::string("INVOICE") : "Stocki" + std::string(letter);
}
std::string line_table(std::string_view letter) {
    return letter.empty() ? std::string("KSTOCK") : "Stockk" + std::string(letter);
}

books::TableLayout header_layout(std::string_view letter) {
    // The own branch's index files are stemmed "Invoice", not the table name. The order of the
    // index list fixes HeaderOrder: INVOICE1 = 1 is the first entry (stem) and INVOICE3 is the
    // second (stem + "3"), so reordering the list shifts the meaning of every order number.
    const std::string stem = letter.empty() ? std::string("Invoice") : header_table(letter);
    return {header_table(letter),
            {C("INVOICE", kInvoiceWidth), C("NOMOR", 15), C("RELASI", 9), C("TIPE", 2), C("SALES", 4), D("TANGGAL"),
             D("TEMPO"), D("PESAN"), D("KIRIM"), C("KTR1", 20), C("KTR2", 20), N("DISCOUNT", 6, 2),
             N("DISCOUNT2", 6, 2), C("GUDANG", 4), C("KDCB", 6), C("OP", 2), D("AUDIT"), L("CETAK"), L("BATAL"),
             C("CODE_ID", 4), C("OPERATOR", 10), C("FORM", 5), C("PAJAK", 10), D("TG_CETAK"), C("NOMOR_ID", 20)},
            {{stem, "INVOICE"},
             {stem + "3", "INVOICE+FORM"},
             {stem + "2", "RELASI+DTOS(TANGGAL)"},
             {stem + "4", "DTOS(TANGGAL)"}}};
}

books::TableLayout line_layout(std::string_view letter) {
    // LineOrder follows this list in the same way: KSTOCK2 = 1 is stem + "2" (FORM+INVOICE), which
    // walk_lines and open_sales_areas depend on.
    const std::string stem = letter.empty() ? std::string("kStock") : line_table(letter);
    return {line_table(letter),
            {C("INVOICE", kInvoiceWidth), C("KODE", 10), C("GUDANG", 4), C("RELASI", 9), C("TIPE", 2), C("SALES", 4),
             D("TANGGAL"), C("KDCB", 6), N("MASUK", 9, 0), N("KELUAR", 9, 0), N("HARGA", 12, 2),
             N("DISCOUNT", 6, 2), N("DISCOUNT2", 6, 2), C("OP", 2), C("NOTA", 15), C("KTR", 20), D("AUDIT"),
             C("CODE_ID", 4), C("URUTAN", 3), C("OPERATOR", 10), L("BATAL"), N("I_BOX", 7, 0), N("I_PAK", 7, 0),
             N("I_PCS", 7, 0), C("C_BOX", 6), C("C_PAK", 6), C("C_PCS", 6), N("C_QTY", 7, 0), N("C_HARGA", 12, 2),
             C("FORM", 5), C("PAJAK", 10)},
            {{stem + "2", "FORM+INVOICE"},
             {stem + "1", "INVOICE"},
             {stem + "3", "KODE"},
             {stem + "4", "GUDANG+KODE"},
             {stem + "5", "FORM+KODE"},
             {stem + "6", "RELASI+DTOS(TANGGAL)"}}};
}

const books::TableLayout& mastbrj_layout() {
    // The layout is built once, on the first call, and the same object is returned after that.
    static const books::TableLayout s{
        "mastbrj", {C("KODE", 10), C("NAMA", 30)}, {{"mastbrj1", "KODE"}, {"mastbrj2", "NAMA"}}};
    return s;
}

const books::TableLayout& catatan_layout() {
    static const books::TableLayout s{
        "Catatan", {C("INVOICE", kInvoiceWidth), C("CATATAN1", 80), C("CATATAN2", 80)}, {{"Catatan", "INVOICE"}}};
    return s;
}

// Only the header and line tables are made here. The item master and the remarks layouts are not
// created.
void create_sales_tables(const std::string& dir, std::string_view letter) {
    books::create_table(dir, header_layout(letter));
    books::create_table(dir, line_layout(letter));
}

// Success means both areas opened, because open_sales_areas returns a null invoice area whenever
// either open failed.
bool open_sales(std::string_view letter) { return open_sales_areas(letter).invoice != nullptr; }

SalesAreas open_sales_areas(std::string_view letter) {
    SalesAreas s;
    storage::WorkArea* invoice = books::open_area(header_layout(letter), INVOICE1, kInvoiceAlias);
    if (!invoice) return s;
    storage::WorkArea* kartu = books::open_area(line_layout(letter), KSTOCK2, kKartuAlias);
    // When the lines cannot be opened, the header area already open is closed by its alias, so no
    // half-opened set is left.
    if (!kartu) {
        data::ws().close(kInvoiceAlias);
        return s;
    }
    return {invoice, kartu};
}

void walk_lines(storage::WorkArea& lines, std::string_view form, std::string_view invoice,
                const std::function<void()>& row) {
    // The key is FORM padded to 5 and INVOICE padded to 20. The loop compares the raw FORM and
    // INVOICE fields with it, so it stops at the first row of another document. This works only
    // while those fields keep those widths.
    const std::string key = data::pad(form, 5) + data::pad(invoice, kInvoiceWidth);
    storage::KeepOrder kept(lines);
    const int ff = lines.field("FORM"), fi = lines.field("INVOICE");
    lines.set_order(KSTOCK2);
    // Only the order is restored afterwards. The area ends on the row after the document's last
    // line, or at end of file.
    for (bool ok = lines.seek(key); ok && !lines.eof(); lines.skip()) {
        if (std::string(lines.raw(ff)) + std::string(lines.raw(fi)) != key) break;
        row();
    }
}

storage::Decimal line_value(const SalesLine& l, storage::Decimal h1, storage::Decimal h2) {
    using storage::after_discount;
    // The six factors are multiplied, so their order does not change the result. A line with more
    // MASUK than KELUAR gives a negative value, which lowers the document total.
    return (l.keluar - l.masuk) * l.harga * after_discount(l.d1) * after_discount(l.d2) * after_discount(h1) *
           after_discount(h2);
}

storage::Decimal document_value(const std::vector<SalesLine>& lines, storage::Decimal h1, storage::Decimal h2) {
    storage::Decimal total;
    for (const SalesLine& l : lines) total += line_value(l, h1, h2);
    return total;
}

storage::Decimal document_value(storage::WorkArea& header, storage::WorkArea& lines) {
    std::vector<SalesLine> v;
    // The line area is moved by walk_lines. The header's own DISCOUNT and DISCOUNT2 are applied to
    // every line.
    walk_lines(lines, header.str("FORM"), header.str("INVOICE"), [&] {
        SalesLine l;
        l.keluar = lines.num("KELUAR");
        l.masuk = lines.num("MASUK");
        l.harga = lines.num("HARGA");
        l.d1 = lines.num("DISCOUNT");
        l.d2 = lines.num("DISCOUNT2");
        v.push_back(l);
    });
    return document_value(v, header.num("DISCOUNT"), header.num("DISCOUNT2"));
}

// The fields follow header_layout, but INVOICE is fixed at 20 characters and the index files come
// from index_defs rather than from a stem.
const TableLayout& cr_doc1_layout() {
    static const TableLayout s{
        "CR_DOC1",
        {C("INVOICE", 20), C("NOMOR", 15), C("RELASI", 9), C("TIPE", 2), C("SALES", 4), D("TANGGAL"), D("TEMPO"),
         D("PESAN"), D("KIRIM"), C("KTR1", 20), C("KTR2", 20), N("DISCOUNT", 6, 2), N("DISCOUNT2", 6, 2),
         C("GUDANG", 4), C("KDCB", 6), C("OP", 2), D("AUDIT"), L("CETAK"), L("BATAL"), C("CODE_ID", 4),
         C("OPERATOR", 10), C("FORM", 5), C("PAJAK", 10), D("TG_CETAK"), C("NOMOR_ID", 20)},
        index_defs("CR_DOC1")};
    return s;
}

const TableLayout& cr_doc2_layout() {
    static const TableLayout s{
        "CR_DOC2",
        {C("INVOICE", 20), C("KODE", 10),     C("GUDANG", 4),      C("RELASI", 9),     C("TIPE", 2),
         C("SALES", 4),    D("TANGGAL"),      C("KDCB", 6),        N("MASUK", 9, 0),      N("KELUAR", 9, 0),
         N("HARGA", 12, 2), N("DISCOUNT", 6, 2), N("DISCOUNT2", 6, 2), C("OP", 2),     C("NOTA", 15),
         C("KTR", 20),     D("AUDIT"),        C("CODE_ID", 4),     C("URUTAN", 3),     C("OPERATOR", 10),
         L("BATAL"),       N("I_BOX", 7, 0),     N("I_PAK", 7, 0),       N("I_PCS", 7, 0),      C("C_BOX", 6),
         C("C_PAK", 6),    C("C_PCS", 6),     N("C_QTY", 7, 0),       N("C_HARGA", 12, 2), C("FORM", 5),
         C("PAJAK", 10)},
        index_defs("CR_DOC2")};
    return s;
}

const TableLayout& cr_doc4_layout() {
    // Reuses the fields of pajak_layout, so changing that layout changes CR_DOC4 too.
    static const TableLayout s{
        "CR_DOC4", pajak_layout().fields, index_defs("CR_DOC4")};
    return s;
}

}  // namespace books
