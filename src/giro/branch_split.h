#pragma once
// Parts of a giro (or of a return note) passed to other branches: a list of branches
// and amounts per instrument, kept as "GIROC" ("RETRC") rows of the register.
#include <string_view>

namespace giro {

inline constexpr std::string_view kSplitSaveAsk = "Yakin data akan disimpan (Y/T)";
inline constexpr std::string_view kFreeLeft = "Sisa nilai tinggal ";
inline constexpr std::string_view kWriteOffBranch = "KOSONG";

void PCL();  // giros, transfers and cash
void RCL();  // return notes

// The entry both run: returns true for return notes.
void split_for_branches(bool returns);

}  // namespace giro
