#pragma once
// Reversing journals ("PIUT0" ledger rows) passed to another branch through KirimJB:
// storing one journal's rows, clearing the file and merging a branch's journals into
// the receiving office's ledger.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "books/exchange_files.h"
#include "books/ledger.h"

namespace exchange {

inline constexpr std::string_view kJournalKind = books::kPiutZero;
inline constexpr std::string_view kJbMissing = "No. JB tidak terdaftar......";

// The "PIUT0" rows of the branch and journal number in the ledger (PIUTANG4 attached as
// its fourth index); empty when there are none. The ledger's order and row stay as they were.
std::vector<books::RowImage> collect_journal(storage::WorkArea& piutang, std::string_view branch, std::string_view tt);

// Makes the KirimJB rows (open with its index over KDCB+TT) of the journal's branch and
// number exactly the rows given. False (reported) when a write failed.
bool send_journal(storage::WorkArea& kirim, std::string_view branch, std::string_view tt,
                  const std::vector<books::RowImage>& rows);

// One run of received rows of equal KDCB+TT+NOTA, as J4 meets it.
struct JournalRun {
    std::string branch, tt, nota;
    std::vector<books::RowImage> received;
    std::vector<books::RowImage> live;  // the live "PIUT0" rows of the key
    bool invoice_known = false;  // the invoice has some row in PIUTANG
};
// What to do with a run: take it (replace the live rows), skip it, or end the import.
enum class RunChoice { Take, Skip, Stop };

// The first KirimJB row of the branch (KirimJB open with its index)
// that is no reverse journal: a date that is no real day, a kind other than "PIUT0", a
// blank journal number, invoice or date, or a row equal to another of its run (sent
// twice); as "KirimJB baris <n> ...", empty when all are. `count` gets
// the number of such rows.
std::string journal_file_fault(storage::WorkArea& kirim, std::string_view branch, std::size_t* count = nullptr);

// Walks the KirimJB rows of the branch (from its first row, while rows carry it) run by
// run; for each run the choice decides. A taken run replaces the live "PIUT0" rows of
// its key (the ledger, PIUTANG8 attached as its eighth index). The number of runs taken;
// -1 when a write failed (reported). The ledger's order and row stay as they were.
int import_journals(storage::WorkArea& kirim, storage::WorkArea& piutang, std::string_view branch,
                    const std::function<RunChoice(const JournalRun&)>& choose);

// The pages of the list of KirimJB rows of the branch (RELASI on its customer-code
// index): at most 45 rows a page, the running number and total carried over the pages.
std::vector<std::vector<std::string>> journal_list_pages(storage::WorkArea& kirim, storage::WorkArea& relasi,
                                                         std::string_view branch);

// Menu entries.
void J1();
void J2();
void J3();
void J4();

}  // namespace exchange
