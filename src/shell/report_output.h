#pragma once
// Report output. Two paths share the work directory "C:\tmplap":
//  - text reports: one plain text file per page (base + page + ".txt"), shown in the
//    page viewer, printed condensed with the signature box, or copied to a file
//    (CIPTAFILE, LAPORAN, TextReport);
//  - the line-buffer engine: one small table per page, one record per printed line
//    with its print attribute letters (LCIPTAFILE, BUATLAPORAN, CETLAPOR, LineReport).
// Work files are erased on every way out of a report (ReportFiles).
#include "shell/copy_dialog.h"
#include "shell/line_report.h"
#include "shell/page_question.h"
#include "shell/page_tables.h"
#include "shell/print_job.h"
#include "shell/printer_codes.h"
#include "shell/report_dir.h"
#include "shell/text_report.h"
