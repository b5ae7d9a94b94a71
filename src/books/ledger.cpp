/*
 * Defines the receivable ledger PIUTANG and the receipt tables TT_HDR, TT_DTL and TT_TN as
 * function-local static layouts, and opens and creates them through the shared table helpers. It
 * also sums an invoice's debits and credits: invoice_sums walks, on the PIUTANG3 order, the rows
 * whose NOTA matches the padded number. The alias overloads look the area up and return zero sums
 * when it is not open.
 */
#include "books/ledger.h"

#include "data/fields.h"
#include "data/table_access.h"

namespace books {

namespace {

using namespace data::fields;
using data::upper;

}  // namespace

const TableLayout& piutang_layout() {
    // Widths come from the header constants, so keys built with pad and those constants match
    // these fields byte for byte.
    static const TableLayout s{
        "PIUTANG",
        {C("RELASI", kRelasiWidth), C("TIPE", kTipeWidth), D("TANGGAL"), C("NOTA", kNotaWidth),
         C("SALES", kSalesWidth), C("KDCB", kKdcbWidth), C("TT", kTtWidth), C("KTR", kKtrWidth), N("DEBET", 16, 2),
         N("KREDIT", 16, 2), D("TEMPO"), C("NOMOR", kNomorWidth), D("GIRO"), D("CECKING"), C("CODE_ID", kCodeIdWidth),
         C("OPERATOR", 10), C("FORM", kFormWidth), C("PAJAK", 7), C("URUT", 3), C("JURNAL", kJurnalWidth),
         D("TG_JURNAL"), C("ACCOUNT", 10)},
        index_defs("PIUTANG")};
    return s;
}

const TableLayout& tt_hdr_layout() {
    static const TableLayout s{
        "TT_HDR",
        {C("KDCB", 6), C("TT", 7), D("TANGGAL"), D("CECKING"), C("OPERATOR", 10), L("CETAK")},
        index_defs("TT_HDR")};
    return s;
}

const TableLayout& tt_dtl_layout() {
    static const TableLayout s{
        "TT_DTL",
        {C("KDCB", 6), C("TT", 7), C("CODE_ID", 4), C("NOTA", 20), C("ID", 2), C("KTR", 20), C("NOMOR", 20),
         D("GIRO"), N("KREDIT", 16, 2), C("URUT", 3)},
        index_defs("TT_DTL")};
    return s;
}

const TableLayout& tt_tn_layout() {
    static const TableLayout s{
        "TT_TN",
        {C("RELASI", 9), D("TANGGAL"), C("NOTA", 20), C("KDCB", 6), C("TT", 7), C("KTR", 20), N("DEBET", 16, 2),
         N("KREDIT", 16, 2), C("NOMOR", 20), D("GIRO")},
        index_defs("TT_TN")};
    return s;
}

bool open_piutang(int order, std::string_view alias) { return open_table(piutang_layout(), order, alias); }
bool open_tt_hdr(int order, std::string_view alias) { return open_table(tt_hdr_layout(), order, alias); }
bool open_tt_dtl(int order, std::string_view alias) { return open_table(tt_dtl_layout(), order, alias); }
bool open_tt_tn(int order, std::string_view alias) { return open_table(tt_tn_layout(), order, alias); }

// Each part is blank-padded or cut to its field width: "JKT" and "123" give "JKT   " followed by
// "123    ", 13 characters in all.
std::string receipt_key(std::string_view kdcb, std::string_view tt) { return pad(kdcb, kKdcbWidth) + pad(tt, kTtWidth); }

InvoiceSums invoice_sums(storage::WorkArea& a, std::string_view nota) {
    InvoiceSums s;
    // A blank invoice number gives zero sums rather than summing every row with a blank NOTA.
    if (trim(nota).empty()) return s;
    const int fd = a.field("DEBET"), fk = a.field("KREDIT");
    // Padded to the NOTA width so the key lines up with the index; every row with that number
    // counts, whatever its kind.
    walk_key(a, PIUTANG3, pad(nota, kNotaWidth), "NOTA", [&] {
        s.debet += a.num(fd);
        s.kredit += a.num(fk);
    });
    return s;
}

InvoiceSums invoice_sums(std::string_view nota, std::string_view alias) {
    storage::WorkArea* a = data::ws().find(alias);
    return a ? invoice_sums(*a, nota) : InvoiceSums{};
}

storage::Decimal invoice_balance(storage::WorkArea& piutang, std::string_view nota) {
    return invoice_sums(piutang, nota).balance();
}

storage::Decimal invoice_balance(std::string_view nota, std::string_view alias) {
    return invoice_sums(nota, alias).balance();
}

void create_ledger_tables(const std::string& dir) {
    create_table(dir, piutang_layout());
    create_table(dir, tt_hdr_layout());
    create_table(dir, tt_dtl_layout());
    create_table(dir, tt_tn_layout());
}

}  // namespace books
