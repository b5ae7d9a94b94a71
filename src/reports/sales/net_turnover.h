#pragma once
// Net turnover ("OMZET NETTO"): the receivable discount columns shared by the net
// turnover reports and the per-salesman accumulation over the ledger.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/date.h"
#include "reports/kernel/period.h"
#include "storage/decimal.h"
#include "storage/workarea.h"
#include "reports/kernel/sink.h"

namespace sheet {
class Workbook;
}

namespace reports::sales {

// Discount columns, in print order; PPN_DISC is the "DP" row counted as PPN.
enum DiscountColumn {
    NORMAL, SAMPEL, FREEGOODS, KURANG_BRG, BEDA_HRG, KOMISI, TRADE, SUBSIDI, VOUCHER, CASH, TRD_TERM,
    kDiscountColumns,
    PPN_DISC = kDiscountColumns,
};

// The column of a receivable row's line text (KTR), or -1 when it is no discount.
// "DC" counts only with `cash`; "DP" (as PPN_DISC) only when the tax option is off.
int discount_column(std::string_view ktr, bool cash, bool tax_option);

// One row of the per-salesman net turnover, in rupiah.
struct TurnoverRow {
    std::string code, name;
    storage::Decimal bruto, retur, ppn, potongan, netto;
    std::array<storage::Decimal, kDiscountColumns> disc{};
    // Adds a discount (PPN_DISC goes to the PPN) to its column, the total of the
    // discounts, and takes it off the net turnover.
    void discount(int column, storage::Decimal v);
};

// The salesmen's rows keyed by code (ascending), from the SALES table (SALES, NAMA).
using SalesmanRows = std::map<std::string, TurnoverRow>;
SalesmanRows salesman_rows(storage::WorkArea& sales);

// The ledger rows dated in the period (read in record order): "PIUT+"
// rows add DEBET to the gross and net turnover of their salesman; "PIUT-" and "PIUT0"
// rows with a receipt number add their discounts (KREDIT). A salesman without a row
// gets one named "New Sales".
void add_ledger_turnover(storage::WorkArea& piutang, storage::Date from, storage::Date to, bool tax_option,
                         SalesmanRows& rows);

// A return document's value (from the sales side) added to "RETUR" and taken off the
// net turnover of its salesman.
void add_return(SalesmanRows& rows, std::string_view salesman, storage::Decimal value);

// The letters of the branch table sets of a branch letter: "G" stands for the fifteen
// branches, any other letter (or none: the own branch) for itself.
std::vector<std::string> branch_letters(std::string_view perwakilan);
// The return documents ("JUAL-" with lines) of a branch set dated in the period: each
// adds the value of its returned quantities (MASUK) to its salesman's returns. False
// when the set's tables cannot be opened.
bool add_branch_returns(std::string_view letter, storage::Date from, storage::Date to, SalesmanRows& rows);

// The same for the other offices' documents kept in CR_DOC1 (lines in CR_DOC2), which
// count with the own branch's set.
bool add_cross_returns(storage::Date from, storage::Date to, SalesmanRows& rows);

// The PPN of the tax invoices dated in the period (CORETAX0 by date, its lines in
// CORETAX1): a line whose document is not left out (CORETAX5) adds its NILAIPPN to the
// salesman of the document's first ledger row (in `ledger`); a salesman without
// a row is skipped. False when the tax tables cannot be opened.
bool add_tax_invoices(storage::WorkArea& ledger, storage::Date from, storage::Date to, SalesmanRows& rows);

// The tax tables as the PPN of a document reads them: CORETAX0 by KDCB+NOMOR,
// CORETAX1 by INVOICE, CORETAX2 by INVOICE, CORETAX5 by INVOICE.
struct TaxAreas {
    storage::WorkArea &head, &lines, &members, &left;
};
// The PPN of a sales document (kind, number, its two discounts) whose tax invoice is
// dated in the period, from the stock-card lines (KSTOCK2 order) of the document and of
// the documents grouped under it; zero when it has none, is left out, its tax invoice
// is outside the period or the PPN rate is zero. Unrounded: only each unit price is
// rounded to the cent.
storage::Decimal document_ppn(const TaxAreas& tax, storage::WorkArea& card, std::string_view form,
                              std::string_view invoice, storage::Decimal h1, storage::Decimal h2, storage::Date from,
                              storage::Date to);

// A figure in thousands, rounded half away from zero.
storage::Decimal thousands(storage::Decimal v);

// The tables a build reads beside the branch sets' and tax tables it opens itself: the
// ledger and the masters of the build (the ones it goes without are null).
struct TurnoverTables {
    storage::WorkArea* ledger = nullptr;
    storage::WorkArea* salesmen = nullptr;   // per salesman
    storage::WorkArea* customers = nullptr;  // per customer
    storage::WorkArea* groups = nullptr;     // per group: OTL_GRP by code
    storage::WorkArea* members = nullptr;    // OTL_MBR by group
    storage::WorkArea* settings = nullptr;   // SETUP
};

// The net turnover per salesman over the open PIUTANG (PIUTANG6) and SALES tables.
struct OszcabParams {
    Period period;
    bool tax_option = true;
    int lines = 50;
    std::vector<std::string> letters;  // branch sets whose returns count
};
// Empty when a branch set cannot be opened.
std::optional<SalesmanRows> oszcab_rows(const TurnoverTables& t, const OszcabParams& p);
// Its text pages: the salesmen whose net turnover is not zero, `lines` of them a page,
// every page with the heading and the running total.
inline constexpr std::size_t kOszcabWidth = 240;
void oszcab_text(const OszcabParams& p, const SalesmanRows& rows, Sink& out);

// Its worksheet: the same rows and a total row, figures in thousands.
void oszcab_sheet(const OszcabParams& p, const SalesmanRows& rows, sheet::Workbook& wb);

// The net turnover per customer over the open RELASI, PIUTANG (PIUTANG1) and the branch
// sets' tables (and with the tax option the tax tables under the aliases of TaxAreas
// below): the customers whose code begins with the prefix and whose amounts do not sum
// to zero, highest net turnover first. With `cross_doc` the other offices' documents
// (CR_DOC1 by date, lines in CR_DOC2) of those customers count as well, a customer
// found only there getting a row of its own with its discounts.
struct OmzcabParams {
    std::string customer;
    Period period;
    bool tax_option = false;
    bool cross_doc = false;
    int lines = 50;
    std::vector<std::string> letters;
};
std::optional<std::vector<TurnoverRow>> omzcab_rows(const TurnoverTables& t, const OmzcabParams& p);
inline constexpr std::size_t kOmzcabWidth = 231;
void omzcab_text(const OmzcabParams& p, const std::vector<TurnoverRow>& rows, Sink& out);
void omzcab_sheet(const OmzcabParams& p, const std::vector<TurnoverRow>& rows, sheet::Workbook& wb);

// The net turnover per customer group of one kind ("D", "G", "S", "L", ...) over the
// open OTL_GRP (by code), OTL_MBR (by group), Setup, PIUTANG (customer + date order)
// and the branch sets' tables: the groups whose code begins with the prefix, their
// members' documents and receivable discounts; the non-BB types ("OMZETNON" + type
// in SETUP) apart from the BB base. Amounts in rupiah, target as the group holds it.
struct OmzdisParams {
    std::string group, kind;
    Period period;
    bool tax_option = false;
    std::vector<std::string> letters;
};
struct GroupTurnover {
    std::string kdcb;
    storage::Decimal target{0, 2}, nonbb{0, 2}, dasar_bb{0, 2};
    TurnoverRow t;  // code, name, gross, discounts, PPN, total discounts, net
    storage::Decimal percent{0, 2};  // net in thousands over the target
};
struct OmzdisResult {
    std::vector<GroupTurnover> groups;  // highest percentage first
    std::vector<std::string> branches;  // the groups' branch codes, ascending
};
std::optional<OmzdisResult> omzdis_rows(const TurnoverTables& t, const OmzdisParams& p);
// The kind's name in the title (" DISTRIBUTOR ", ...).
std::string omzdis_kind_name(std::string_view kind);
inline constexpr std::size_t kOmzdisWidth = 238;
void omzdis_text(const OmzdisParams& p, const OmzdisResult& r, Sink& out);
void omzdis_sheet(const OmzdisParams& p, const OmzdisResult& r, sheet::Workbook& wb);

// The menu entries.
void OSZCAB();
void OMZCAB();
void OMZDIS();

}  // namespace reports::sales
