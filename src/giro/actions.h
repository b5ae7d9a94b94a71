#pragma once
// src/giro/: giro, cash and transfer: entry from bank-statement lines (bank_statements),
// the follow-up of received giros, splits for other branches, deduction vouchers in
// the register, revisions between branches, and the register's clean-ups and purge.
namespace giro {
// Registers the giro register's menu actions: the giro, cash and transfer entries, the
// branch splits, clearing dates, revisions and clean-ups.
void install_actions();
}  // namespace giro
