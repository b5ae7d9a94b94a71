#pragma once
// The receivable entry, the reversing journal and the ledger browse.
namespace ledger {

// "Pendataan Piutang": the invoice rows ("PIUT+") of one invoice.
void PT1();
// "Jurnal Balik": an invoice's rows and its reversing-journal lines ("PIUT0").
void PT2();
// "Browse Data Piutang": the ledger row by row, deleted rows included.
void BROS();

}  // namespace ledger
