#pragma once
// Giro, cash and transfer entry: the form that takes in an instrument of payment with
// its amount from a bank-statement line, its split over proformas and customers, and
// optionally hands it whole to another branch.
#include <functional>
#include <string_view>
#include <vector>

#include "storage/dbf.h"

namespace giro {

// Messages and texts.
inline constexpr std::string_view kNumberTaken = "Nomor sudah dipakai";
inline constexpr std::string_view kClearExchange = "Kiriman GIRO cabang lain dihapus dulu (Y/T)";
inline constexpr std::string_view kEntryQuestion = "S) simpan, K) koreksi, H) hapus, B) batal";
inline constexpr std::string_view kDeleteQuestion = "Yakin data akan dihapus (Y/T)";
inline constexpr std::string_view kCustomerGridTitle = "-= ISI DATA RELASI =-";
inline constexpr std::string_view kInstrumentTakenBack = "Data ini tidak disimpan, silakan simpan ulang";

// The entry with kind "BG" (giro), "CS" (cash) or "BT" (transfer).
void GIROB(std::string_view kind);

// The steps of a save with a bank line, in order: the line's mark written but not
// committed, the record of the pair kept, the mark committed, the instrument saved.
// Tests stop the server or the program at them; empty: nothing.
enum class SaveStep { LineClaimed, PairRecorded, LineMarked, Saved };
void set_save_step_hook(std::function<void(SaveStep)> hook);

// Layouts of the read-only masters the form looks things up in (for set-up and tests):
// perush (index "perush" on CODE_ID), mastacc (index "mastacc1" on ACCOUNT) and
// pro_in1 (index "pro_in11" on NOMOR).
std::vector<storage::FieldDef> perush_fields();
std::vector<storage::FieldDef> mastacc_fields();
std::vector<storage::FieldDef> pro_in1_fields();

}  // namespace giro
