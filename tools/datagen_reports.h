#pragma once
// Demo rows read by the turnover and incentive reports: other offices' sales documents
// (CR_DOC1 headers, CR_DOC2 lines) for a few customers of the own branch's notes, a
// distributor group of those customers and the carton conversion table KONVERT.
#include <string>

namespace datagen {

// Writes CR_DOC1 and CR_DOC2 with their index files beside <dir>/DATA/INVOICE.DBF:
// one sale and one return of another office for each of the first `count` notes'
// customers, dated like the note; adds a group of kind "D" with those customers to
// OTL_GRP and OTL_MBR; writes KONVERT with one item. Throws on I/O errors.
void write_report_tables(const std::string& dir, long count = 4);

}  // namespace datagen
