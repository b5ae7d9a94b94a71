#pragma once
// src/exchange/: data between offices: giros and return notes, reversing journals,
// invoice revisions and cross-branch sales documents sent and taken in, the period
// export and its import at the head office, and the monthly and year-end closings.
namespace exchange {
// Registers the exchange's menu actions: the documents sent to and taken from other
// offices, the export and import, and the closings.
void install_actions();
}  // namespace exchange
