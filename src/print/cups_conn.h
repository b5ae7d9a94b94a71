#pragma once
// Internal to print/: the scheduler connection shared by the raw and PDF jobs.
#include <string>
#include <string_view>

#include <cups/cups.h>

#include "print/print.h"

namespace print::detail {

inline constexpr const char* kNoScheduler = "Layanan cetak (CUPS) tidak berjalan";
inline constexpr const char* kNoDefault = "Tidak ada printer default";

// A new connection to the scheduler libcups is pointed at; nullptr when none answers.
http_t* connect_scheduler();
std::string last_cups_error();
// The queue itself, or the default queue when empty; empty when there is none.
std::string resolve_queue(http_t* http, const std::string& queue);
// Cancels a job over a fresh connection (the job's own may be mid-document).
void cancel_job(const std::string& queue, int job_id);
// One whole document as one job.
Status submit(const std::string& printer, const std::string& title, const char* format,
              std::string_view data, int num_options, cups_option_t* options);

}  // namespace print::detail
