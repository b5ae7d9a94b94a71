#pragma once
// The text printer ("Printer" in the output choices) and following a print job to its end.
#include <optional>
#include <string>
#include <string_view>

#include "print/print.h"

namespace shell {

// The text printer ("Printer" in the output choices): the default CUPS queue sent raw,
// else the printer device. A fixed target replaces that choice (tests; nullopt: back
// to the default).
void set_text_printer(std::optional<print::Target> target);
print::Status text_printer(print::Target& out);

// Follows a job handed to the CUPS scheduler until it ends, showing "Mencetak..." and
// its state on row 24. True only when the scheduler says the job completed. Esc
// cancels the job; a job stopped (cancelled then, so that it does not print later),
// aborted or cancelled is told on row 24. False means: do not mark the document.
bool follow_print_job(const std::string& queue, int job_id);
// A document printed once (kwitansi, delivery note) to the text printer as one job,
// followed to its end. True only when it was printed whole; a failure is shown.
bool print_document(std::string_view title, const std::string& bytes);

}  // namespace shell
