/*
 * Defines the tax register and the tax-invoice tables as specs of name, fields and named index
 * keys, each built once as a function-local static and returned by reference. create_tax_tables
 * creates all five tables in a given directory from these specs.
 */
#include "ledger/taxtables.h"

#include "shell/fields.h"

namespace ledger {

namespace {

using namespace shell::fields;

}  // namespace

const TableSpec& pajak_spec() {
    static const TableSpec s{"Pajak", {C("NOTA", 20), C("NOMOR", 20), D("TANGGAL")}, {{"Pajak1", "NOTA"}}};
    return s;
}

const TableSpec& coretax0_spec() {
    // CORETAX01 on KDCB+NOMOR is the order the reversing journal relates coretax1 rows to.
    static const TableSpec s{"CORETAX0",
                             {C("KDCB", 6), C("NOMOR", 20), D("TANGGAL"), N("TARIFDPP", 6, 2), N("TARIFPPN", 6, 2)},
                             {{"CORETAX01", "KDCB+NOMOR"}, {"CORETAX02", "DTOS(TANGGAL)"}}};
    return s;
}

const TableSpec& coretax1_spec() {
    // CORETAX12 on INVOICE is the order the reversing journal seeks an invoice under.
    static const TableSpec s{"CORETAX1",
                             {C("KDCB", 6), C("NOMOR", 20), C("INVOICE", 20), C("RELASI", 9), N("NILAIPPN", 16, 2),
                              C("NOMORFP", 30)},
                             {{"CORETAX11", "KDCB+NOMOR"}, {"CORETAX12", "INVOICE"}}};
    return s;
}

const TableSpec& coretax2_spec() {
    static const TableSpec s{"CORETAX2", {C("INVOICE", 20), C("MEMBER", 20)}, {{"CORETAX21", "INVOICE"}}};
    return s;
}

const TableSpec& coretax5_spec() {
    static const TableSpec s{"CORETAX5", {C("INVOICE", 20)}, {{"CORETAX52", "INVOICE"}}};
    return s;
}

void create_tax_tables(const std::string& dir) {
    create_table(dir, pajak_spec());
    create_table(dir, coretax0_spec());
    create_table(dir, coretax1_spec());
    create_table(dir, coretax2_spec());
    create_table(dir, coretax5_spec());
}

}  // namespace ledger
