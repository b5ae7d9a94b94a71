#pragma once
// The cost journal of configured customers' credits ("JURNAL BIAYA POP"), built for a
// date range, corrected in a grid, printed, and written to the general ledger's
// "jurnal.dbf" in a directory the user names.
#include <string>
#include <vector>

#include "storage/decimal.h"
#include "storage/value.h"

namespace storage {
class WorkArea;
}

namespace deductions {

struct PopLine {
    std::string nomor;  // 15
    storage::Date tanggal;
    std::string account;  // 10
    std::string code_id;  // 4
    std::string notes;    // 50
    storage::Decimal debet{0, 2};
    storage::Decimal kredit{0, 2};
    std::string center;  // 6
    std::string p_id;    // 2
    std::string refers;  // 20
    bool marked = false;  // marked for deletion: shown, printed, not written
    std::string missing_key;  // the "POP_" key a credit line found no account under
};

// "POP." + day of the start + "-" + day, month and year of the end (15 characters).
std::string pop_journal_number(storage::Date from, storage::Date to);
inline constexpr const char* kDefaultGlDir = "G:\\WORK\\BNTAMRA\\LEDGER\\FILES";

// Builds the journal lines from SETUP "G" + customer rows over the ledger (SETUP open,
// the ledger in order PIUTANG1).
std::vector<PopLine> BUAT_POP(storage::WorkArea& relasi, storage::WorkArea& piutang, storage::Date from,
                              storage::Date to);

// Writes the unmarked lines to "jurnal" in the directory: refuses an unbalanced journal
// ("Jurnal tidak balance"), a credit line left without account for want of its "POP_"
// key (naming the key) and a directory without "jurnal.dbf"; a journal number already
// there is overwritten only after the clerk, shown its line count and total, says Y. The
// rows of that number are re-used in order, further ones appended. True when written
// ("transfer berhasil"); a failed lock or append is reported and gives false.
bool SIMPAN_POP(const std::vector<PopLine>& lines, const std::string& directory);

void TPOP();  // "BUAT JURNAL POP"

}  // namespace deductions
