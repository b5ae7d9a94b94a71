#pragma once
namespace exchange {
// Registers the exchange's menu actions: the documents sent to and taken from other
// offices, the export and import, and the closings.
void install_actions();
}  // namespace exchange
