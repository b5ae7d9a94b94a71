/*
 * Builds the table layouts used by the deduction routines and creates those tables empty. Each
 * layout is a function-local static, built on its first call and shared after that. The request
 * header and detail field lists are built once more for the approval copies, so POTT_AP1 and
 * POTT_AP2 get the same fields as POTT_HDR and POTT_DTL. The create functions only hand the
 * layouts to books::create_table for the given directory.
 */
#include "deductions/deduction_tables.h"

#include "data/fields.h"

namespace deductions {

namespace {

using namespace data::fields;

std::vector<storage::FieldDef> hdr_fields() {
    // NOMOR here has the same width, kRequestWidth (7), as NOMOR in the detail list, so a detail
    // row's number keys to its header.
    return {C("NOMOR", kRequestWidth), C("KDCB", 6), D("TANGGAL"), L("CETAK"), L("APPROVAL"), L("REALISASI"),
            D("TGINPUT"), C("OPERATOR", 10)};
}

std::vector<storage::FieldDef> dtl_fields() {
    // NO_BPT is kVoucherWidth wide, the same as POTT_BPT's NOMOR, so it can hold a voucher number.
    return {C("NOMOR", kRequestWidth), C("NOTA", 20),         C("KDTT", 2),  N("TARIF", 6, 2),
            N("POTONGAN", 12, 2),      C("NOTES", kNotesWidth), C("NO_BPT", kVoucherWidth), C("RELASI", 9),
            C("TIPE", 2),              C("SALES", 4),           C("CODE_ID", 4), L("SETUJU")};
}

}  // namespace

const books::TableLayout& pott_hdr_layout() {
    static const books::TableLayout s{"POTT_HDR", hdr_fields(), books::index_defs("POTT_HDR")};
    return s;
}

const books::TableLayout& pott_dtl_layout() {
    static const books::TableLayout s{"POTT_DTL", dtl_fields(), books::index_defs("POTT_DTL")};
    return s;
}

const books::TableLayout& pott_bpt_layout() {
    static const books::TableLayout s{
        "POTT_BPT",
        {C("NOMOR", kVoucherWidth), C("KDCB", 6), D("TANGGAL"), C("NOTA", 20), C("KDTT", 2), N("TARIF", 6, 2),
         N("NILAI", 12, 2), C("NOTES", kNotesWidth), L("CETAK"), D("TGINPUT"), C("OPERATOR", 10)},
        books::index_defs("POTT_BPT")};
    return s;
}

const books::TableLayout& pott_ap1_layout() {
    // The index list is given inline instead of coming from books::index_defs: one tag, named
    // after the table, on NOMOR.
    static const books::TableLayout s{"POTT_AP1", hdr_fields(), {{"POTT_AP1", "NOMOR"}}};
    return s;
}

const books::TableLayout& pott_ap2_layout() {
    static const books::TableLayout s{"POTT_AP2", dtl_fields(), {{"POTT_AP2", "NOMOR"}}};
    return s;
}

void create_deduction_tables(const std::string& dir) {
    books::create_table(dir, pott_hdr_layout());
    books::create_table(dir, pott_dtl_layout());
    books::create_table(dir, pott_bpt_layout());
}

void create_approval_tables(const std::string& dir) {
    books::create_table(dir, pott_ap1_layout());
    books::create_table(dir, pott_ap2_layout());
}

}  // namespace deductions
