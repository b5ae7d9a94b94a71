#pragma once
// The report kernel: everything a report is composed of.
#include "reports/kernel/balance.h"
#include "reports/kernel/bucket.h"
#include "reports/kernel/filter.h"
#include "reports/kernel/keyed.h"
#include "reports/kernel/ledger.h"
#include "reports/kernel/open.h"
#include "reports/kernel/params.h"
#include "reports/kernel/picture.h"
#include "reports/kernel/progress.h"
#include "reports/kernel/scan.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/text.h"
