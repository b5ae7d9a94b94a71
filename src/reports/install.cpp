#include "reports/install.h"

#include "reports/due/install_due2.h"
#include "reports/due/install_due3.h"
#include "reports/due/umur.h"
#include "reports/ledger/pl1.h"
#include "reports/ledger/pl2.h"
#include "reports/ledger/pl5.h"
#include "reports/ledger/rpbp.h"
#include "reports/sales/dpptd.h"
#include "reports/sales/hp30.h"
#include "reports/sales/install_sales2.h"
#include "reports/sales/install_sales4.h"
#include "reports/sales/install_sales5.h"
#include "reports/sales/nrdpio.h"
#include "reports/sales/rbln.h"
#include "reports/sales/rhp3s.h"
#include "reports/sales/rkpttnew.h"
#include "reports/sales/rlaktif.h"
#include "shell/menu.h"

namespace reports {

void install_actions() {
    shell::register_action("PL1", [](const shell::ActionArgs&) { PL1(); });
    shell::register_action("PL1_", [](const shell::ActionArgs&) { PL1_(); });
    shell::register_action("UMUR", [](const shell::ActionArgs&) { UMUR(); });
    shell::register_action("UMRR", [](const shell::ActionArgs&) { UMRR(); });
    install_pl2_actions();
    install_due2_actions();
    install_due3_actions();
    install_pl5_actions();
    install_sales3_actions();
    install_pl8_actions();
    install_sales2_actions();
    install_sales1_actions();
    install_sales4_actions();
    install_sales5_actions();
    install_dpptd_actions();
    install_rhp3s_actions();
    install_hp30_actions();
    install_rbln_actions();
    install_rkpttnew_actions();
}

}  // namespace reports
