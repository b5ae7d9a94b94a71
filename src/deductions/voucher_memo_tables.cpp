/*
 * Defines the layouts of the memo header table MEMBPT1 and its line table MEMBPT2, each built once
 * on first call and returned by reference, and forms the per-branch counter keys for vouchers and
 * memos.
 */
#include "deductions/voucher_memo_tables.h"

#include "data/text.h"

namespace deductions {

namespace {
// These field shorthands give character of a given width, date of width eight and logical of width
// one, all without decimals.
storage::FieldDef C(const char* n, int w) { return {n, 'C', w, 0}; }
storage::FieldDef D(const char* n) { return {n, 'D', 8, 0}; }
storage::FieldDef L(const char* n) { return {n, 'L', 1, 0}; }
}  // namespace

const books::TableLayout& membpt1_layout() {
    static const books::TableLayout s{"MEMBPT1",
                                     {C("NOMOR", 10), C("CABANG", 6), D("TANGGAL"), C("NOTES", 50),
                                      C("OPERATOR", 10), D("TGINPUT"), L("CETAK")},
                                     {{"membpt11", "CABANG+NOMOR"}}};
    return s;
}

const books::TableLayout& membpt2_layout() {
    static const books::TableLayout s{"MEMBPT2",
                                     {C("CABANG", 6), C("NOMOR", 10), C("NO_BPT", 10)},
                                     {{"membpt21", "CABANG+NOMOR"}, {"membpt22", "NO_BPT"}}};
    return s;
}

std::string voucher_counter(std::string_view branch) { return "DBPT" + data::pad(branch, kBranchWidth); }
std::string memo_counter(std::string_view branch) { return "MBPT" + data::pad(branch, kBranchWidth); }

}  // namespace deductions
