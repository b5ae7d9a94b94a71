// Every report's menu action, in the order they appear on the menus and tool pop-ups.
#include "reports/actions.h"

#include "reports/deductions/cost_against_sales.h"
#include "reports/deductions/deduction_columns.h"
#include "reports/deductions/deduction_lists.h"
#include "reports/deductions/payment_evaluation.h"
#include "reports/due/aging.h"
#include "reports/due/due_by_group.h"
#include "reports/due/due_by_month.h"
#include "reports/due/due_classes.h"
#include "reports/due/invoice_balances.h"
#include "reports/due/due_per_salesman.h"
#include "reports/due/monthly_recap.h"
#include "reports/due/open_invoices.h"
#include "reports/due/payment_age.h"
#include "reports/giro/cleared_giros.h"
#include "reports/giro/giro_use.h"
#include "reports/giro/received_giros.h"
#include "reports/giro/giros_between_branches.h"
#include "reports/giro/register_reports.h"
#include "reports/ledger/customer_recaps.h"
#include "reports/ledger/ledger_by_date.h"
#include "reports/ledger/payment_delay_evaluation.h"
#include "reports/ledger/payment_punctuality.h"
#include "reports/ledger/receipts_journal.h"
#include "reports/ledger/ledger_cards.h"
#include "reports/receipts/payments_by_class.h"
#include "reports/receipts/receipt_listings.h"
#include "reports/receipts/receipt_rows.h"
#include "reports/receipts/receipt_realisation.h"
#include "reports/receipts/receipt_recaps.h"
#include "reports/receipts/receipts_by_columns.h"
#include "reports/receipts/settlement_recap.h"
#include "reports/sales/active_customers.h"
#include "reports/sales/branch_evaluation.h"
#include "reports/sales/free_cash_report.h"
#include "reports/sales/incentive_base.h"
#include "reports/sales/movement_recap.h"
#include "reports/sales/net_turnover.h"
#include "reports/sales/product_sales.h"
#include "reports/sales/receivable_payment_recap.h"
#include "reports/sales/sale_type_payments.h"
#include "reports/sales/sales_vs_receivables.h"
#include "reports/sales/salesman_recaps.h"
#include "shell/menu.h"

namespace reports {

namespace {

using shell::ActionArgs;
using shell::no_args;

// The register kind the giro register reports are called with: "GIRO" or "RETR".
std::string kind_of(const ActionArgs& a) { return a.empty() ? std::string("GIRO") : a[0].text; }
// A logical first argument; none: true.
bool flag_of(const ActionArgs& a) { return a.empty() || a[0].logical; }

// Maps each action name to a callable that takes the shell's ActionArgs. Entries wrapped in
// no_args call a routine with no parameters; the lambdas turn the arguments into the one value
// their routine takes. PL3 gets 2 when any argument is given, whatever it holds, and 0 when none
// is. PL8 and LGR get flag_of: true with no arguments, otherwise the first argument's logical
// value. SG1_, SG12_, SG1, KGR and AGR_ get kind_of: "GIRO" with no arguments, otherwise the first
// argument's text, passed on unchecked. The last three entries are registered by name even though
// no menu lists them.
const shell::ActionTable kActions = {
    // Input: PELUNASAN
    {"CTT", no_args(reports::receipts::CTT)},
    {"TTKPP", no_args(reports::receipts::TTKPP)},
    // TOOLS: BG U/ CABANG LAIN
    {"CBLAIN22", no_args(reports::giro::CBLAIN22)},
    {"CBLAIN23", no_args(reports::giro::CBLAIN23)},
    {"CBLAIN21", no_args(reports::giro::CBLAIN21)},
    {"RTLAIN21", no_args(reports::giro::RTLAIN21)},
    {"CBLAIN24", no_args(reports::giro::CBLAIN24)},
    // TOOLS
    {"OMZDIS", no_args(sales::OMZDIS)},
    {"OMZCAB", no_args(sales::OMZCAB)},
    {"OSZCAB", no_args(sales::OSZCAB)},
    // TOOLS: PENGAJUAN FREE CASH
    {"LAPFRCHS", no_args(reports::sales::LAPFRCHS)},
    // TOOLS: POTONGAN PIUTANG
    {"BPT3", no_args(reports::deductions::BPT3)},
    {"DFDRAF", no_args(reports::deductions::DFDRAF)},
    // Laporan
    {"PL1", no_args(ledger::PL1)},
    {"PL1_", no_args(ledger::PL1_)},
    {"PL2", no_args(ledger::PL2)},
    // "By Tg. TT" without an argument, "By Tg. Input" with one.
    {"PL3", [](const ActionArgs& a) { ledger::PL3(a.empty() ? 0 : 2); }},
    {"RTBYSLS", no_args(reports::receipts::RTBYSLS)},
    {"EVA1D", no_args(reports::deductions::EVA1D)},
    {"EVA2D", no_args(reports::deductions::EVA2D)},
    {"DPPTD", no_args(sales::DPPTD)},
    {"DPPSL", no_args(sales::DPPSL)},
    {"LTT", no_args(reports::receipts::LTT)},
    {"PENALTY", no_args(ledger::PENALTY)},
    {"KPIUMUR", no_args(due::KPIUMUR)},
    {"RKPIUMUR", no_args(due::RKPIUMUR)},
    // Laporan: REKAP
    {"PL4", no_args(ledger::PL4)},
    {"PL5", no_args(ledger::PL5)},
    {"RBLN", no_args(due::RBLN)},
    {"PL7", no_args(receipts::PL7)},
    {"PL7O", no_args(receipts::PL7O)},
    {"PL7I", no_args(receipts::PL7I)},
    {"MNB", no_args(sales::MNB)},
    {"EPT", no_args(sales::EPT)},
    // "Potongan (U)" with true, "Potongan/Sales (U)" with false.
    {"PL8", [](const ActionArgs& a) { deductions::PL8(flag_of(a)); }},
    {"PL9", no_args(receipts::PL9)},
    {"PL10", no_args(due::PL10)},
    {"PL10A", no_args(due::PL10A)},
    {"PL11", no_args(receipts::PL11)},
    {"HP3B", no_args(sales::HP3B)},
    // Laporan: Perhitungan insentif
    {"NRDPIO", no_args(sales::NRDPIO)},
    {"NRDPI", no_args(sales::NRDPI)},
    {"NRDPO", no_args(sales::NRDPO)},
    {"NRDPG", no_args(sales::NRDPG)},
    // Laporan: GIRO
    {"SG1_", [](const ActionArgs& a) { reports::giro::SG1_(kind_of(a)); }},
    {"SG12_", [](const ActionArgs& a) { reports::giro::SG12_(kind_of(a)); }},
    {"SG1", [](const ActionArgs& a) { reports::giro::SG1(kind_of(a)); }},
    {"KGR", [](const ActionArgs& a) { reports::giro::KGR(kind_of(a)); }},
    {"LBG1", no_args(reports::giro::LBG1)},
    {"LBG11", no_args(reports::giro::LBG11)},
    {"LBG2", no_args(reports::giro::LBG2)},
    {"LBG3", no_args(reports::giro::LBG3)},
    // "Giro cair" with true, "Giro belum cair" with false.
    {"LGR", [](const ActionArgs& a) { reports::giro::LGR(flag_of(a)); }},
    {"LBG4", no_args(reports::giro::LBG4)},
    // Laporan: Target Piutang
    {"MND", no_args(due::MND)},
    {"MNK", no_args(due::MNK)},
    {"MNZ", no_args(due::MNZ)},
    {"PL7T", no_args(receipts::PL7T)},
    {"RKPTTNEW", no_args(sales::RKPTTNEW)},
    // Laporan: Perbandingan
    {"PPJ", no_args(sales::PPJ)},
    {"RPBP", no_args(deductions::RPBP)},
    {"P10", no_args(sales::P10)},
    // Laporan: Sisa Piutang
    {"PL12", no_args(due::PL12)},
    {"LBDBT", no_args(due::LBDBT)},
    {"PL121", no_args(due::PL121)},
    {"UMUR", no_args(due::UMUR)},
    {"UMRR", no_args(due::UMRR)},
    // Laporan
    {"PL13", no_args(due::PL13)},
    {"PL14", no_args(receipts::PL14)},
    {"PLPOT", no_args(receipts::PLPOT)},
    {"HP30", no_args(due::HP30)},
    {"RHP302", no_args(sales::RHP302)},
    {"RHP3S", no_args(sales::RHP3S)},
    {"RHP3BS", no_args(sales::RHP3BS)},
    // Proses
    {"AGR_", [](const ActionArgs& a) { reports::giro::AGR_(kind_of(a)); }},
    // Maintenance
    {"RLAKTIF", no_args(sales::RLAKTIF)},

    // On no menu.
    {"LBG1REL", no_args(reports::giro::LBG1REL)},
    {"PL7G", no_args(receipts::PL7G)},
    {"REGR", no_args(reports::giro::REGR)},
};

}  // namespace

// Hands the whole table to the shell in one call. program::install_all_actions makes this call
// last, after the shell, ledger, giro, exchange, deduction and document actions. The table is a
// constant built during static initialisation, so installing it does no per-report work. RPBP and
// PL8, for instance, open their tables only when their action runs.
void install_actions() { shell::register_actions(kActions); }

}  // namespace reports
