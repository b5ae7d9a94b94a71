#pragma once
// Lookups and pickers: the lookup browse over a table, the "?" rule of code fields, the
// customer, type, group, company and branch pickers, the branch letter question and the
// small code-to-name functions of the reports. Also the layouts of the master tables
// they read.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/form.h"
#include "screen/grid.h"
#include "storage/dbf.h"

namespace storage {
class WorkArea;
}

namespace shell {

// ---- Master tables (read only here) -----------------------------------------------
// Each has an index file named like the table on its first field; OTL_MBR also
// "otl_mbr2" on MEMBER.
std::vector<storage::FieldDef> relasi_fields();   // RELASI C9, NAMA, ALAMAT, ..., OPERATOR
std::vector<storage::FieldDef> tipe_fields();     // TIPE C2, NM_TIPE, EDITING L, PRICE C10
std::vector<storage::FieldDef> sales_fields();    // SALES C4, NAMA, KD_LAMA
std::vector<storage::FieldDef> general_fields();  // SETUP C10, KET C60
std::vector<storage::FieldDef> otl_grp_fields();  // KODE C9, NAMA, KOTA, KDCB, JENIS C1
std::vector<storage::FieldDef> otl_mbr_fields();  // KODE C9, MEMBER C9, NAMA

// Company rows of GENERAL: chr(178) + "CODE" + company ID (4) + slot digit.
inline const std::string kCompanyPrefix = std::string("\xB2") + "CODE";
// The 16 branch letters of the per-branch sales tables ("P" the head office).
inline constexpr std::string_view kBranchLetters = "PCJSBDLUIGHMKAON";

// ---- Lookup browse ----------------------------------------------------------------
// The lookup browse over the selected area in its index order: a raised window around
// the area (one row and column outside it, two beyond at the bottom and right), the
// columns of the field expressions under their headings (pictures optional), and the
// "Dicari :" search line below the area. It starts at the first key that begins with
// the start text (the first record for an empty one, the last record when none does).
// Enter or Esc end it; the screen and colour are put back. Returns the field numbered
// `ret` (from 1) of the record it ends on; the caller tells Esc by the last key. The
// area stays on that record.
std::string BANTUAN(int top, int left, int bottom, int right, const std::vector<std::string>& fields,
                    const std::vector<std::string>& headings, int ret = 1, std::string_view start = {},
                    std::string_view colour = {}, const std::vector<std::string>& pictures = {});

// A lookup over one table as a code field opens it.
struct Lookup {
    std::string alias;  // the table's area (open, its index controlling); empty: the selected one
    int top = 8, left = 5, bottom = 18, right = 69;
    std::vector<std::string> fields;  // field expressions shown
    std::vector<std::string> headings;
    int ret = 1;                      // number of the field handed back
    std::string colour = "gr+/br";
    std::string prefix;               // put before the typed text to make the start text
    std::vector<std::string> pictures;
};
// Runs the lookup at prefix + start; the chosen value, nullopt on Esc or when the table
// is not open. The lookup's area is left selected on the record.
std::optional<std::string> LOOKUP(const Lookup& lookup, std::string_view start);

// The "?" rule of code fields: when the text holds "?", the lookup opens at the text
// before it and the chosen value replaces the text (true); Esc leaves the text before
// the "?" and gives false. A text without "?" is left alone (true).
bool ASK_CODE(std::string& text, const Lookup& lookup);

// A field's VALID built from the "?" rule: the field's text goes through ASK_CODE, then
// through `check` (when given), which may change it and whose answer is the field's.
screen::Field::Valid CODE_VALID(Lookup lookup, std::function<bool(std::string& code)> check = {});
// The same for a cell of a grid entry; the check also gets the line.
using CellValid = std::function<bool(screen::Grid&, int row, storage::Value& v)>;
CellValid CODE_CELL(Lookup lookup, std::function<bool(int row, std::string& code)> check = {});
// A field's VALID from a picker that applies the "?" rule itself (GETRELASI, CTIPE,
// CHKGRP, CID, CARICABANG, ...): it is run on the field's text, which takes the result.
screen::Field::Valid PICKER_VALID(std::function<bool(std::string& code)> picker);

// ---- Pickers ----------------------------------------------------------------------
// Customer, with RELASI: "?" opens the customer lookup. Exact: the code must exist as
// typed; else a customer whose code begins with the trimmed text will do. Unknown:
// "Relasi tidak terdaftar" and false. Found: `result` is the customer's code. RELASI
// stays selected on the customer.
bool GETRELASI(std::string& code, std::string& result, bool exact);
// Type, with TIPE: "?" opens the type lookup. Empty: the empty_allowed flag. Found: the
// editing flag and the price expression "field->" + PRICE; true. TIPE stays selected.
bool CTIPE(std::string& type, bool& editing, std::string& price, bool empty_allowed = false);
// Customer group, with OTL_GRP: "?" opens the group lookup; a group found gives its
// name, city and kind (written at rows 6, 7 and 8, column 27 when show); an unknown or
// empty code leaves them as they were. Always true.
bool CHKGRP(std::string& code, std::string& name, std::string& city, std::string& kind, bool show = false);
// Company, with GENERAL: "?" picks a company from the list of company names; the rows
// of the company fill slots[digit - 1] by the last digit of their key, trimmed and
// padded to the slot's width. An empty ID is accepted. Unknown: "Kode Perusahaan Belum
// terdaftar" and false, unless missing is allowed. The caller's area stays selected.
bool CID(std::string& id, std::vector<std::string>& slots, std::string_view colour = "gr+/br",
         bool missing_allowed = false);
// Branch, with SETUP: empty with empty allowed is true; "?" picks from the sorted
// branch lines; the code must begin a branch line. The names are positions 30-39 of
// the line. With a number to fill: the next receipt number ("NOTT" + code) or, in giro
// mode with kind "BT" or "CS", the next twelve-digit number ("NO" + kind + code). A
// counter that is used up says so and gives an empty number; the branch is still taken.
bool CARICABANG(std::string& code, bool empty_allowed, std::string_view colour = "gr+/br",
                std::string* number = nullptr, bool giro_mode = false, std::string_view kind = "BG",
                std::string* name = nullptr, std::string* name2 = nullptr);
// The branch letter question: one of kBranchLetters, or empty.
std::string KODECABANG();
// The branch letter a run works on for an office letter: the head office ("G") asks it
// with KODECABANG and gets nothing when the question is left empty; any other letter
// (or none: the own branch) stands for itself.
std::optional<std::string> branch_to_work_on(std::string letter);

// ---- Names for reports (the caller's area stays selected) --------------------------
// 8 blanks + "(" + short name + ")" of the last branch line beginning with the code;
// empty when none does or the code is empty.
std::string KETCABANG(std::string_view code);
// The customer's name (30) and city (12); blanks for an unknown customer.
std::string CNM(std::string_view code);
std::string CKT(std::string_view code);
// The payment code's name (17 characters) from the settings' chr(253) + code; empty
// when none.
std::string CKTR(storage::WorkArea& settings, std::string_view code);
// True when the customer's group (OTL_MBR on "otl_mbr2", then OTL_GRP) is of kind "D".
bool CHKDISTRIBUTOR(std::string_view code);
// The trimmed value of a SETUP key (empty when missing).
std::string KATANYA(std::string_view key);
std::string ERR(std::string_view key);

}  // namespace shell
