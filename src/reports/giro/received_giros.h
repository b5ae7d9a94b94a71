#pragma once
// The received giros: by receipt date, by due date, the recap per account and the use
// per giro and account.
// The builders expect their tables open (the *_open routines) and write to a sink or
// a workbook; the entry routines run the parameter screens.
#include <optional>
#include <string>

#include "reports/giro/giro_tables.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::giro {

struct ReceiptParams {
    std::string company, branch, account, customer;
    reports::Period period;
    std::string printed = "G";  // "G" no vouchers, "V" vouchers only, else all
    int lines = 50;
};
// SETUP, GENERAL and GIRO; by_due false: by receipt date (Giro4, with GIRO_PI and
// mastacc); true: by due date (Giro6).
std::optional<GiroTables> lbg2_open(bool by_due);
void lbg2_text(const GiroTables& t, const ReceiptParams& p, reports::Sink& out);
void lbg2_sheet(const GiroTables& t, const ReceiptParams& p, sheet::Workbook& wb);
void lbg3_text(const GiroTables& t, const ReceiptParams& p, reports::Sink& out);

struct RecapParams {
    reports::Period period;
    int lines = 50;
};
// The chart of accounts (mastacc under "account") and GIRO (Giro4).
std::optional<GiroTables> lbg4_open();
void lbg4_lines(const GiroTables& t, const RecapParams& p, reports::Sink& out);  // every line with print code "C"

struct RegrParams {
    std::string account;
    reports::Period period;
};
// The chart of accounts (mastacc under "account") and GIRO (Giro5).
std::optional<GiroTables> regr_open();
void regr_text(const GiroTables& t, const RegrParams& p, reports::Sink& out);
// The account field's check: empty, or an account of kind "D" in the chart ("?" opens
// the lookup).
bool regr_account_ok(storage::WorkArea& accounts, std::string& code);

// Entries
void LBG2();
void LBG3();
void LBG4();
void REGR();

}  // namespace reports::giro
