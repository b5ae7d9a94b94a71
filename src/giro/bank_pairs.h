#pragma once
// A bank line and the instrument marked with it, kept together across two databases:
// the line's mark is committed on the SQL server first, then the instrument in the
// register. Between the two, a record in GIROBANK (beside GIRO) names the pair; it is
// deleted by the register's own save, so it outlives only a save that never came
// through. Its workstation holds the record's lock while it works; a record nobody
// holds is settled at the next start of the entry: the mark comes off the line, which
// is free again, as the register never got the instrument.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace storage {
class WorkArea;
}

namespace giro {

class BankDb;

inline constexpr std::string_view kPairsTable = "GIROBANK";

// Opens GIROBANK (alias of the same name) in the directory of GIRO, made there when
// missing: its area, or null (with the message of the open) when it cannot be opened.
// The functions below work on that area.
storage::WorkArea* open_bank_pairs();

// Writes the record of a line about to be marked with the 20-character number, in a
// save of its own, and keeps it locked; records of the same line that no save holds
// any more are dropped (the line was free, so they have nothing left to free). The
// record's number, or nullopt when the record could not be written: shown, or, with
// `busy` set, left to the caller to tell (kPairsBusy) once it has let the line go, as
// another workstation holds an old record of the line.
std::optional<std::uint32_t> note_pair(storage::WorkArea& pairs, std::int64_t urutan, bool pakai, const std::string& nomor20, bool& busy);
inline constexpr std::string_view kPairsBusy = "File sedang dipakai, silakan simpan ulang";

// Inside the register's save: deletes the record, so that it goes with the instrument.
bool drop_pair(storage::WorkArea& pairs, std::uint32_t recno);

// After a save that did not go through: the mark comes off the line where the line
// still carries the number, then the record goes. When the server cannot be reached
// the record stays, unlocked, for the next start of the entry. False then.
bool release_pair(storage::WorkArea& pairs, BankDb& db, std::uint32_t recno);

// At the start of the entry: every record no workstation holds is released. Returns
// how many were settled.
int settle_pairs(storage::WorkArea& pairs, BankDb& db);

}  // namespace giro
