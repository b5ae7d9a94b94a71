#pragma once
// Giro revisions between branches: the correcting office copies a giro's rows (with the
// revised amount and due date) into revision tables in the other office's directory;
// the other office imports them over its own rows.
#include <optional>
#include <string>
#include <string_view>

namespace giro {

inline constexpr std::string_view kRevisionClearAsk = "data lama akan dihpus dulu (y/t)";
inline constexpr std::string_view kRevisionSaveAsk = "yakin data akan disimpan (y/t)";
inline constexpr std::string_view kNumberUnknown = "Nomor belum didata";
inline constexpr std::string_view kRevisionImportAsk = "Yakin data akan impor (Y/T)";
inline constexpr std::string_view kRevisionImported = "proses impor selesai";
// Where the import finds the revision tables.
inline constexpr std::string_view kRevisionImportDir = "d:\\data\\piutang";

// The default directory of a branch's revision tables; nullopt for a branch without one.
std::optional<std::string> revision_dir(std::string_view branch);

void IGR1();  // record revisions for another office
void IGR2();  // import the revisions received

}  // namespace giro
