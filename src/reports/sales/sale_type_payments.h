#pragma once
// Sales and payments of the invoices of one sale type: what was sold in the months of
// a sales period and how it was paid in a payment period, per customer ("Laporan type
// TD") or per salesman and customer class ("Laporan type TD/SALES").
#include <array>
#include <string>
#include <vector>

#include "storage/date.h"
#include "reports/kernel/period.h"
#include "storage/decimal.h"

namespace reports {
class Sink;
}  // namespace reports
namespace storage {
class WorkArea;
}

namespace reports::sales {

// The tables the lists read, as dpp_open and inst1_open open them; the ones a list goes
// without are null.
struct DppTables {
    storage::WorkArea* ledger = nullptr;  // PIUTANG in PIUTANG1 order
    storage::WorkArea* salesmen = nullptr;
    storage::WorkArea* members = nullptr;    // OTL_MBR by member
    storage::WorkArea* groups = nullptr;     // OTL_GRP
    storage::WorkArea* proformas = nullptr;  // GIRO_PI by number
};
// The tables of the type TD lists (the salesmen for the list per salesman); false when
// one fails (all closed).
bool dpp_open(DppTables& t, bool per_sales);
// The tables of the computation per salesman; false as above.
bool inst1_open(DppTables& t);

struct DppParams {
    std::string relasi, tipe;  // as typed
    Period jual, bayar;  // the sales and the payment periods
};

// Sales of the first and second month, money, discounts, costs, returns, balance.
enum DppColumn { DPP_BULAN1, DPP_BULAN2, DPP_UANG, DPP_POTONGAN, DPP_BIAYA, DPP_RETUR, DPP_SALDO, kDppColumns };

struct DppRow {
    std::string code, name;
    char kelas = ' ';
    std::array<storage::Decimal, kDppColumns> v{};
    DppRow();
    bool empty() const;
    void add(const DppRow& o);
};

// Per customer, in ledger order, over the open PIUTANG (PIUTANG1), Relasi, Setup,
// OTL_MBR (by member) and OTL_GRP: the customers with an invoice taken. The class is
// "D" for a distributor, else blank.
struct DpptdResult {
    std::vector<DppRow> rows;
    DppRow total;
};
DpptdResult dpptd_rows(const DppTables& t, const DppParams& p);
void dpptd_text(const DppParams& p, const DpptdResult& r, Sink& out);

// Per salesman (the open Sales table, by code), a row for class "G" and one for "D";
// the class totals and the overall total count salesmen without a row as well.
struct DppslResult {
    std::vector<DppRow> rows;
    DppRow grosir, distributor, total;
};
DppslResult dppsl_rows(const DppTables& t, const DppParams& p);
void dppsl_text(const DppParams& p, const DppslResult& r, Sink& out);

// The receivable calculation per salesman and market ("MM" for members of a group of
// kind "S", else "TM"): target, collections (d) and costs (f) of the invoices dated
// before the period and due by its end. A credit of cost class is a cost only, never
// also a collection.
struct Inst1Params {
    std::string branch, relasi;  // the branch is only printed
    Period period;
};
// Target, d, f.
enum Inst1Column { INST_TARGET, INST_D, INST_F, kInst1Columns };
struct Inst1Row {
    std::string code, name, market;
    std::array<storage::Decimal, kInst1Columns> v{};
};
struct Inst1Result {
    std::vector<Inst1Row> rows;  // two per salesman, "MM" and "TM"
    Inst1Row total;
};
// Over the open PIUTANG (PIUTANG1), Setup, Sales, OTL_MBR (by member), OTL_GRP and
// GIRO_PI (by number).
Inst1Result inst1_rows(const DppTables& t, const Inst1Params& p);
void inst1_text(const Inst1Params& p, const Inst1Result& r, Sink& out);
// The entry itself (no menu item reaches it).
void INST1();

// Laporan > "Daftar Pelunasan" > "Laporan type TD" and "Laporan type TD/SALES".
void DPPTD();
void DPPSL();

}  // namespace reports::sales
