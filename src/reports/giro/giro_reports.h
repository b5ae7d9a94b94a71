#pragma once
// Reports over the giro register: how giros were used on receipts (by receipt, by giro,
// by customer), the received giros (by receipt date, by due date, recap per account,
// use per giro and account) and the cleared and uncleared giro lists.
// The builders expect their tables open (the *_open routines) and write to a sink or
// a workbook; the entry routines run the parameter screens.
#include <string>

#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::giro {

// ---- Use of giros on receipts ------------------------------------------------------
struct UseParams {
    std::string company;   // CODE_ID over four characters; empty: every company
    std::string customer;  // prefix of RELASI
    std::string branch;    // prefix of KDCB
    reports::Period period;
    int lines = 50;
};
// by_giro false: GIRO in date order (Giro6); true: in FORM+NOMOR order (Giro1).
bool lbg1_open(bool by_giro);
void lbg1_text(const UseParams& p, reports::Sink& out);   // grouped by receipt
void lbg1_sheet(const UseParams& p, sheet::Workbook& wb);
void lbg11_text(const UseParams& p, reports::Sink& out);  // grouped by giro number

struct RelParams {
    reports::Period period;  // range of TG_TERIMA
    std::string customer;
    int lines = 50;
};
bool lbg1rel_open();
void lbg1rel_text(const RelParams& p, reports::Sink& out);

// ---- Received giros ----------------------------------------------------------------
struct ReceiptParams {
    std::string company, branch, account, customer;
    reports::Period period;
    std::string printed = "G";  // "G" no vouchers, "V" vouchers only, else all
    int lines = 50;
};
// by_due false: by receipt date (Giro4, with GIRO_PI and mastacc); true: by due date (Giro6).
bool lbg2_open(bool by_due);
void lbg2_text(const ReceiptParams& p, reports::Sink& out);
void lbg2_sheet(const ReceiptParams& p, sheet::Workbook& wb);
void lbg3_text(const ReceiptParams& p, reports::Sink& out);

struct RecapParams {
    reports::Period period;
    int lines = 50;
};
bool lbg4_open();
void lbg4_lines(const RecapParams& p, reports::Sink& out);  // every line with print code "C"

struct RegrParams {
    std::string account;
    reports::Period period;
};
bool regr_open();
void regr_text(const RegrParams& p, reports::Sink& out);
// The account field's check: empty, or an account of kind "D" ("?" opens the lookup).
bool regr_account_ok(std::string& code);

// ---- Cleared and uncleared giros ---------------------------------------------------
struct ClearParams {
    bool cleared = true;
    std::string branch, customer, account;
    reports::Period period;
    bool voucher = false;  // false: giros whose KET begins with "VOUCHER" left out
    int lines = 50;
};
bool lgr_open();
void lgr_text(const ClearParams& p, reports::Sink& out);
void lgr_sheet(const ClearParams& p, sheet::Workbook& wb);
// The output width of the text list.
int lgr_width(const ClearParams& p);

// ---- Entries -----------------------------------------------------------------------
void LBG1();
void LBG11();
void LBG1REL();
void LBG2();
void LBG3();
void LBG4();
void REGR();
void LGR(bool cleared);

}  // namespace reports::giro
