#pragma once
namespace giro {
// Registers the register clean-ups and the deduction voucher entry with the menus:
// "GRDBL", "PTDBL", "CHKGIRO", "TTPGR" and "GPOT".
void install_giro3_actions();
}  // namespace giro
