#pragma once
// Login, access rights and the maintenance of users.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/dbf.h"

namespace storage {
class WorkArea;
}

namespace shell {

// ---- Tables ---------------------------------------------------------------------
// Users: file "Transak", index "transak" on NIK.
std::vector<storage::FieldDef> transak_fields();  // NIK C10, NAMA C20, CABANG C1, DEPT C6, LEVEL C1, KODEPROG C50, PASS C10
// Employees (maintained outside the system, only read): file "KARYAWAN", index "Karyawan" on NIK.
std::vector<storage::FieldDef> karyawan_fields();  // NIK C10, NAMA C20
// Departments: file "mastcos" under the alias "center", index "mastcos" on KODE.
std::vector<storage::FieldDef> mastcos_fields();  // KODE C6, NAMA C30

// ---- Rights ---------------------------------------------------------------------
// The stored form of a password: character i (from 1) is chr(int((code(t[i]) +
// code(t[i-1])) * (2 + i) - i / 2 + 2 / i) mod 256), t[0] standing for t[1].
std::string PASSWORD_CODE(std::string_view typed);
// The rights rule: the user's level, compared as text, is not below the minimal level,
// and the program code occurs anywhere in the user's program codes.
bool HAK(std::string_view user_level, std::string_view user_codes, std::string_view code,
         std::string_view min_level);
// True when the logged-in user's program codes (PROGKODE, or MKODEP) hold the token
// ("\EDP", "\ACC", "\SUPER", ...).
bool HAS_TOKEN(std::string_view token);
// True unless the level is above the maximum (text comparison).
bool CLEVEL(std::string_view level, std::string_view max);

// ---- Login ----------------------------------------------------------------------
inline const std::string kNoUser(10, ' ');
// Asks for the login and checks the right: the user's name (NAMA), or 10 blanks when the
// login is refused or cancelled. On success TRANSAK and KARYAWAN stay open with TRANSAK
// selected on the user's record (the caller closes all tables).
std::string KUNCI(std::string_view code, std::string_view min_level);
// The same, giving (name, NIK); both 10 blanks when refused or cancelled.
std::pair<std::string, std::string> KUNCI_NIK(std::string_view code, std::string_view min_level);
// True for a name KUNCI gave on success.
bool LOGIN_OK(std::string_view result);
// The login of a routine: KUNCI, then every table closed; true when the user may go on.
bool LOGIN_THEN_CLOSE(std::string_view code, std::string_view min_level);
// Makes the user of a TRANSAK record the run's user: MNIK, MNAMAK, MDEPT, MKODEP, MLEVEL,
// PNIK, PERWAKILAN (the branch, trimmed), PROGKODE and MCAB from its fields. Every login
// that changes the user goes through here, so no user keeps another's rights.
void TAKE_USER(const storage::WorkArea& user);
// Masked entry of at most 10 characters at the place: "*" per character typed, a small
// square where the next one goes; Enter ends, Esc gives an empty text, the tenth
// character ends the entry by itself.
std::string GETPASS(int row, int col, std::string_view colour);

// Draws the login window; returns 15. Draws the user window; returns 36, the column of
// its values.
int TAMPIL();
int TAMPILUSER();

// ---- Users ----------------------------------------------------------------------
// The maintenance of users: an administrator (codes holding "\M", level "9") adds,
// corrects and deletes users; every other caller changes his own password.
void PASS(std::string_view caller_nik, std::string_view caller_level, std::string_view caller_codes);
// Validates a department code against the department table (selected by the caller or
// not): empty or with "?" opens the lookup; a known code is shown with its name at the
// place. False keeps the field open.
bool DEPARTEMEN(std::string& code, int row, int col, std::string_view colour);
// The department's name; empty when the code is unknown.
std::string CARIDEPT(std::string_view code);
void APASS(std::string_view ignored);

// Wires the menu's right check to KUNCI.
void install_rights();

}  // namespace shell
