/*
 * Defines the fixed layouts of the Pajak register and the four CORETAX tables, each built once as
 * a function-local static on first call from the short field constructors. create_tax_tables
 * creates all five empty through create_table.
 */
#include "books/tax_invoices.h"

#include "data/fields.h"

namespace books {

namespace {

using namespace data::fields;

}  // namespace

const TableLayout& pajak_layout() {
    // The index order here fixes PajakOrder: Pajak1 is order 1 and pajak6 is order 2.
    static const TableLayout s{
        "Pajak",
        {C("FORM", 5), C("INVOICE", 15), C("NOMOR", 10), C("NO_SJ", 20), C("NO_PO", 15), D("TANGGAL"),
         C("RELASI", 9), C("SALES", 4), C("NPWP", 15), N("DPP", 14, 2), N("PPN", 14, 2), N("NOMINAL", 14, 2),
         D("AUDIT"), L("TD"), D("KIRIM"), C("CABANG", 6), C("JENIS", 1), C("STATUS", 1), C("DOCUMEN", 1)},
        {{"Pajak1", "NO_SJ"}, {"pajak6", "DTOS(TANGGAL)"}}};
    return s;
}

const TableLayout& coretax0_layout() {
    // CORETAX01 first matches CORETAX01 = 1 in Coretax0Order.
    static const TableLayout s{"CORETAX0",
                             {C("KDCB", 6), C("NOMOR", 20), D("TANGGAL"), N("TARIFDPP", 6, 2), N("TARIFPPN", 6, 2)},
                             {{"CORETAX01", "KDCB+NOMOR"}, {"CORETAX02", "DTOS(TANGGAL)"}}};
    return s;
}

const TableLayout& coretax1_layout() {
    // Both indexes of CORETAX1 are listed in the order Coretax1Order numbers them.
    static const TableLayout s{"CORETAX1",
                             {C("KDCB", 6), C("NOMOR", 20), C("INVOICE", 20), C("RELASI", 9), N("NILAIPPN", 16, 2),
                              C("NOMORFP", 30)},
                             {{"CORETAX11", "KDCB+NOMOR"}, {"CORETAX12", "INVOICE"}}};
    return s;
}

const TableLayout& coretax2_layout() {
    static const TableLayout s{"CORETAX2", {C("INVOICE", 20), C("MEMBER", 20)}, {{"CORETAX21", "INVOICE"}}};
    return s;
}

const TableLayout& coretax5_layout() {
    static const TableLayout s{"CORETAX5", {C("INVOICE", 20)}, {{"CORETAX52", "INVOICE"}}};
    return s;
}

void create_tax_tables(const std::string& dir) {
    // Each call replaces an existing table of that name in dir.
    create_table(dir, pajak_layout());
    create_table(dir, coretax0_layout());
    create_table(dir, coretax1_layout());
    create_table(dir, coretax2_layout());
    create_table(dir, coretax5_layout());
}

}  // namespace books
