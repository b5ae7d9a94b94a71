#pragma once
// Demo rows read by the turnover and incentive reports: other offices' sales documents
// (CR_DOC1 headers, CR_DOC2 lines) for a few customers of the own branch's notes.
#include <string>

namespace datagen {

// Writes CR_DOC1 and CR_DOC2 with their index files beside <dir>/DATA/INVOICE.DBF:
// one sale and one return of another office for each of the first `count` notes'
// customers, dated like the note. Throws on I/O errors.
void write_report_tables(const std::string& dir, long count = 4);

}  // namespace datagen
