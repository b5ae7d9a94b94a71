#pragma once
// The tax-invoice tables, filled outside this system and only read by it: the tax
// register Pajak (an invoice's tax-invoice number and date) and the tax-invoice tables
// CORETAX0 (headers), CORETAX1 (lines, one per document taxed), CORETAX2 (documents
// grouped under another document's tax invoice) and CORETAX5 (documents left out).
#include "books/ledger.h"

namespace books {

// Pajak: FORM C5 ("JUAL" for a sale), INVOICE C15, NOMOR C10 (tax-invoice number),
// NO_SJ C20 (the delivery note: the ledger's invoice), NO_PO C15, TANGGAL D, RELASI C9,
// SALES C4, NPWP C15, DPP, PPN, NOMINAL N14.2, AUDIT D, TD L, KIRIM D, CABANG C6,
// JENIS, STATUS, DOCUMEN C1 (the layout the cross-branch exchange sends as is).
// Index Pajak1 on NO_SJ, pajak6 on DTOS(TANGGAL).
const TableLayout& pajak_layout();
enum PajakOrder { PAJAK1 = 1, PAJAK6 };

// CORETAX0: KDCB C6, NOMOR C20, TANGGAL D, TARIFDPP N6.2, TARIFPPN N6.2.
// Index CORETAX01 "KDCB+NOMOR", CORETAX02 "DTOS(TANGGAL)".
const TableLayout& coretax0_layout();
enum Coretax0Order { CORETAX01 = 1, CORETAX02 };

// CORETAX1: KDCB C6, NOMOR C20 (its header), INVOICE C20, RELASI C9, NILAIPPN N16.2,
// NOMORFP C30 (the tax-invoice number as issued). Index CORETAX11 "KDCB+NOMOR",
// CORETAX12 "INVOICE".
const TableLayout& coretax1_layout();
enum Coretax1Order { CORETAX11 = 1, CORETAX12 };

// CORETAX2: INVOICE C20, MEMBER C20. Index CORETAX21 "INVOICE".
const TableLayout& coretax2_layout();
// CORETAX5: INVOICE C20. Index CORETAX52 "INVOICE".
const TableLayout& coretax5_layout();

// Creates the five tables empty with their index files.
void create_tax_tables(const std::string& dir);

}  // namespace books
