#pragma once
// Set-up of the voucher, lock and cost-journal tests: the receivable-entry fixture with a
// credit-control user, the printer captured in a file and the printed text read back
// without its control codes.
#include <cstdio>
#include <string>

#include "deductions/voucher_memo_tables.h"
#include "deductions/deduction_tables.h"
#include "ledger/receivable_entry_fixture.h"
#include "print/print.h"
#include "shell/report_output.h"
#include "support/printed.h"
#include "support/tempdir.h"

namespace ded2test {

using pttest::Fields;

using testsupport::plain_print;
inline std::string slurp(const std::string& path) { return testsupport::read_file(path); }

class Ded2Test : public pttest::PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        using shell::PASSWORD_CODE;
        // ADM is the only user whose sixth column holds "\EDP" and "\ACC"; KRD and LOW hold only
        // "AAO".
        shellcore::make_table(data, "TRANSAK", shell::transak_fields(),
                              {
                                  {"ADM", "ADMIN", "P", "EDP", "9", "M L I EDP \\EDP \\ACC AAO", PASSWORD_CODE("adm")},
                                  {"KRD", "KREDIT", "P", "P", "5", "AAO", PASSWORD_CODE("krd")},
                                  {"LOW", "LOW", "P", "ACC", "3", "AAO", PASSWORD_CODE("low")},
                              },
                              {{"TRANSAK.NTX", "NIK"}});
        shellcore::make_table(data, "KARYAWAN", shell::karyawan_fields(),
                              {{"ADM", "ADMIN"}, {"KRD", "KREDIT"}, {"LOW", "LOW"}}, {{"KARYAWAN.NTX", "NIK"}});
        // A file under the per-test dir means printed() sees only this test's jobs.
        printer_file = dir.path() + "/printer.out";
        shell::set_text_printer(print::Target::file(printer_file));
    }
    void TearDown() override {
        // The printer target is cleared before the base teardown, so no later code writes to this
        // test's file.
        shell::set_text_printer(std::nullopt);
        PtTest::TearDown();
    }
    // The whole file is re-read on each call, so output from several jobs in one test accumulates.
    std::string printed() { return plain_print(slurp(printer_file)); }
    // The value of a SETUP row, "<none>" when missing.
    std::string setup_value(const std::string& k) {
        for (auto& r : live("SETUP"))
            if (r["SETUP"] == k) return r["KET"];
        return "<none>";
    }
    std::string field_of(const std::string& table, const std::string& key_field, const std::string& key,
                         const std::string& field) {
        for (auto& r : live(table))
            if (r[key_field] == key) return r[field];
        return "<none>";
    }
    std::string printer_file;
};

namespace key = screen::key;

// Vouchers over the ledger of branch P: INV-1 (C01) with voucher BPP0000007 for "DB",
// INV-2 (C02) without, INV-9 of branch J; a printed receipt A000005; counter DBPTP.
class VoucherTest : public Ded2Test {
protected:
    void SetUp() override {
        Ded2Test::SetUp();
        // These counters are the last numbers handed out: new vouchers get BPP0000042 and new
        // memos MMP0000011 onward.
        setup_rows.push_back({"DBPTP", "BPP0000041"});
        setup_rows.push_back({"MBPTP", "MMP0000010"});
        masters();
        books::create_table(data, books::tt_hdr_layout());
        books::create_table(data, books::tt_dtl_layout());
        deductions::create_deduction_tables(data);
        books::create_table(data, deductions::membpt1_layout());
        books::create_table(data, deductions::membpt2_layout());
        // Only the key fields exist here; DraftTest builds INVOICE and KSTOCK again with dates and
        // discounts.
        shellcore::make_table(data, "INVOICE", {{"INVOICE", 'C', 20, 0}, {"FORM", 'C', 5, 0}}, {},
                              {{"INVOICE3.NTX", "INVOICE+FORM"}});
        shellcore::make_table(data, "KSTOCK", {{"INVOICE", 'C', 20, 0}, {"FORM", 'C', 5, 0}}, {},
                              {{"KSTOCK2.NTX", "FORM+INVOICE"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"KDCB", "P"}, {"TANGGAL", "20240301"}, {"DEBET", "1000000"},
                     {"FORM", "PIUT+"}});
        add_piutang({{"RELASI", "C02"}, {"NOTA", "INV-2"}, {"KDCB", "P"}, {"TANGGAL", "20240302"}, {"DEBET", "250000"},
                     {"FORM", "PIUT+"}});
        // INV-9 is the only branch J invoice, which lets an entry under branch P be refused for a
        // different branch.
        add_piutang({{"RELASI", "C02"}, {"NOTA", "INV-9"}, {"KDCB", "J"}, {"TANGGAL", "20240302"}, {"DEBET", "90000"},
                     {"FORM", "PIUT+"}});
        // Unprinted voucher with rate 2 and amount 20000, read back by vouchers() as
        // "2.00|20000.00".
        voucher("BPP0000007", "INV-1", "DB", "2", "20000", false);
        add("TT_HDR", {{"KDCB", "P"}, {"TT", "A000005"}, {"TANGGAL", "20240301"}, {"CETAK", "T"}}, {"TT_HDR1", "TT_HDR2"});
        auto& st = data::g();
        st.MNIK = data::pad("KRD", 10);
        st.MDEPT = "P";
        // The city printed before the voucher date, as in "BANDUNG,10-03-2024".
        st.STP[11] = "BANDUNG";
    }
    void voucher(const std::string& nomor, const std::string& nota, const std::string& code, const std::string& rate,
                 const std::string& amount, bool printed) {
        // Every voucher made here is in branch P, dated 20240310, noted LISTING FEE and entered by
        // ADM; printed maps to CETAK "T", else "F".
        add("POTT_BPT",
            {{"NOMOR", nomor}, {"KDCB", "P"}, {"TANGGAL", "20240310"}, {"NOTA", nota}, {"KDTT", code}, {"TARIF", rate},
             {"NILAI", amount}, {"NOTES", "LISTING FEE"}, {"CETAK", printed ? "T" : "F"}, {"TGINPUT", "20240310"},
             {"OPERATOR", "ADM"}},
            {"POTT_BPT1", "POTT_BPT2", "POTT_BPT3"});
    }
    // nomor|kdcb|tanggal|nota|kdtt|tarif|nilai|notes|cetak|tginput|operator
    std::vector<std::string> vouchers() {
        std::vector<std::string> v;
        // Rows come in live() order, and tests compare the whole vector, so that order matters.
        for (auto& r : live("POTT_BPT"))
            v.push_back(r["NOMOR"] + "|" + r["KDCB"] + "|" + r["TANGGAL"] + "|" + r["NOTA"] + "|" + r["KDTT"] + "|" +
                        r["TARIF"] + "|" + r["NILAI"] + "|" + r["NOTES"] + "|" + r["CETAK"] + "|" + r["TGINPUT"] + "|" +
                        r["OPERATOR"]);
        return v;
    }
    // Branch, number (empty: new) and date kept, code.
    void head(const std::string& branch, const std::string& nomor, const std::string& code) {
        text(branch);
        keys({key::Enter});
        text(nomor);  // ten characters fill the field and move on
        // Example: head("P", "", "DB") types P, Enter, an empty number, Enter, Enter to keep the
        // date, then DB with no Enter, leaving the caller at the next field.
        if (nomor.size() < 10) keys({key::Enter});
        keys({key::Enter});
        text(code);
    }
};

}  // namespace ded2test
