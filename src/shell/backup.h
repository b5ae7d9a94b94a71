#pragma once
// Copies of table files: "Copy Data" (one file of the data directory to another
// directory) and the local backup to folders named by the day of the week.
#include <string>
#include <vector>

namespace shell {

// The "Copy Data" form.
void COPRO();
// The local backup (right "B" / "4").
void BC();

// The files the backup copies: the sales side (by the user's branch, empty for none)
// and the receivable side.
std::vector<std::string> backup_sales_files(const std::string& branch);
std::vector<std::string> backup_receivable_files();
// "MINGGU" .. "SABTU" for today.
std::string backup_day_name();

}  // namespace shell
