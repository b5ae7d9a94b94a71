#pragma once
// Giros and return notes passed to another branch through KirimGr and KrGr_rl: picking
// a note's rows for the receiving branch, storing them in the exchange files, clearing
// those files, importing them into the giro register, and the emergency delete of a
// number from the register.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/decimal.h"

#include "books/exchange_files.h"

namespace exchange {

inline constexpr std::string_view kClearQuestion = "Yakin data akan dihapus (Y/T)";
inline constexpr std::string_view kImportQuestion = "Yakin data akan diimpor (Y/T)";
inline constexpr std::string_view kTransferQuestion = "Yakin data akan ditransfer (Y/T)";

// The rows of one note as they leave for the receiving branch.
struct NoteSelection {
    std::vector<books::RowImage> rows;   // GIRO layout, kind "GIROL"/"RETRL", DEBET and KREDIT exchanged
    std::vector<books::RowImage> split;  // GIRO_RL rows of the number (giros only)
};

// The areas a note goes between: the register GIRO and, for giros, its split GIRO_RL;
// the exchange files KirimGr and, for giros, KrGr_rl. Each routine fills the ones it uses.
struct NoteAreas {
    storage::WorkArea* giro = nullptr;
    storage::WorkArea* giro_rl = nullptr;
    storage::WorkArea* kirim = nullptr;
    storage::WorkArea* krgr_rl = nullptr;
};

// Every GIRO row of the number (any kind) whose KDCB is the branch, as it leaves; for a
// giro also the GIRO_RL rows of the number. Needs the register (with Giro2 attached)
// and, for giros, the split (giro_rl1 controlling); both are left as they were.
NoteSelection collect_note(const NoteAreas& t, std::string_view branch, std::string_view number, bool giro);

// Stores the selection in KirimGr (and KrGr_rl for giros), both open exclusive: KirimGr rows of each row's FORM+NOMOR for the same branch (KDCB) go,
// those for other branches stay; the rows with a kind, a number and an amount are
// appended (TG_JURNAL left empty, REALISASI true for giros), and the KrGr_rl rows of the
// number are replaced by the split rows; then both files are packed. False (reported)
// when a write failed: nothing of the note is stored then.
bool store_notes(const NoteAreas& t, const NoteSelection& sel, bool giro);
// The rows of store_notes in one transaction, the replaced rows left deleted (no pack).
bool save_notes(const NoteAreas& t, const NoteSelection& sel, bool giro);

// The listing of a selection that F4 prints from the list: heading, branch, one line
// per row (the account left out) and the sums of DEBET and KREDIT with their balance.
inline constexpr int kNoteListingWidth = 128;
std::vector<std::string> note_listing(const NoteSelection& sel, bool giro);

// Merges KirimGr (record order) into GIRO (Giro1) by upsert on FORM+NOMOR+KDCB and,
// with `split`, KrGr_rl (record order) into GIRO_RL (giro_rl1) by group replace on
// NOMOR with deleted rows taking part.
bool import_notes(const NoteAreas& t, bool split, books::MergeCounts* notes = nullptr,
                  books::MergeCounts* splits = nullptr);

// Marks deleted every row of the number in the register (Giro2 attached); the number of
// rows deleted, -1 when a lock failed (the rows before it stay deleted). The register's
// order and row are left as they were.
int delete_note_rows(storage::WorkArea& giro, std::string_view number);

// True when a "GIROL" row of the number exists in the register and either its RELASI is
// empty or the program codes hold "\EDP". The register's order and row are left as they were.
bool may_split(storage::WorkArea& giro, std::string_view number, std::string_view program_codes);
// Makes the split rows of the number (giro_rl1 controlling) the lines with a customer code.
bool save_split(storage::WorkArea& giro_rl, std::string_view number,
                const std::vector<std::pair<std::string, storage::Decimal>>& lines);

// Menu entries.
void BG1();
void BG5();
void RT1();
void BG3();
void RT3();
void BG4();
void RT4();
void RT5();

}  // namespace exchange
