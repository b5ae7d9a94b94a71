#pragma once
// src/reports/kernel/: what every report is composed of: parameter screens and pickers,
// filters, ledger walks, balances and buckets, pictures, text pages and workbooks
// (the sink), progress on row 24 with Esc. It knows no report.
//
// The report kernel: everything a report is composed of.
#include "reports/kernel/balance.h"
#include "reports/kernel/bucket.h"
#include "reports/kernel/filter.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/keyed.h"
#include "reports/kernel/ledger.h"
#include "reports/kernel/open.h"
#include "reports/kernel/output.h"
#include "reports/kernel/params.h"
#include "reports/kernel/period.h"
#include "reports/kernel/picture.h"
#include "reports/kernel/progress.h"
#include "reports/kernel/scan.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/text.h"
#include "reports/kernel/whole_pages.h"
