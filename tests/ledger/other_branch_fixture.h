#pragma once
// A branch's data for the collection-for-another-branch entries: the receipt fixture's
// ledger, settings and register, the exchange directory "d:\data\piutang" under the
// test's drive root with empty Kiriman, Kirimsj, Balikin and KirimTT, users for the
// login of the receipt import, the text printer writing to a file, and workbooks
// written by openpyxl.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ledger/other_branch_collection.h"
#include "receipt_fixture.h"
#include "shell/report_output.h"
#include "shell/login.h"
#include "support/tempdir.h"

namespace ledgertest {

class TitipTest : public ReceiptTest {
protected:
    void SetUp() override {
        ReceiptTest::SetUp();
        xdir = dir.path() + "/drive/D/data/piutang";
        std::filesystem::create_directories(xdir);
        for (const books::TableLayout* s :
             {&ledger::kiriman_layout(), &ledger::kirimsj_layout(), &ledger::balikin_layout(), &ledger::kirimtt_layout()})
            books::create_table(xdir, *s);
        using shell::PASSWORD_CODE;
        make_table(data, "TRANSAK", shell::transak_fields(),
                   {{"ADM", "ADMIN", "P", "EDP", "9", "M L I \\EDP", PASSWORD_CODE("adm")},
                    {"CLERK", "CLERK", "P", "ACC", "7", "M L I", PASSWORD_CODE("clk")}},
                   {{"TRANSAK.NTX", "NIK"}});
        make_table(data, "KARYAWAN", shell::karyawan_fields(), {{"ADM", "ADMIN"}, {"CLERK", "CLERK"}},
                   {{"KARYAWAN.NTX", "NIK"}});
        printer_file = dir.path() + "/printer.out";
        shell::set_text_printer(print::Target::file(printer_file));
    }
    void TearDown() override {
        shell::set_text_printer(std::nullopt);
        ReceiptTest::TearDown();
    }

    // Rows of an exchange table, given fields joined by "|" (as rows_of does).
    std::vector<std::string> xrows(const std::string& table, const std::vector<std::string>& fields,
                                   bool with_deleted = false) {
        return rows_of_file(xdir + "/" + table + ".DBF", fields, with_deleted);
    }
    std::uint32_t xcount(const std::string& table) {
        storage::Workspace w;
        return w.use(xdir + "/" + table + ".DBF", "X").reccount();
    }
    // Appends ledger-layout rows (values by PIUTANG field position) to a table of a
    // directory, keeping its index files current.
    void append_rows(const std::string& dir_path, const books::TableLayout& desc, const Rows& rows) {
        storage::Workspace w;
        auto& a = w.use(dir_path + "/" + upper(desc.name) + ".DBF", "A");
        for (const auto& ix : desc.indexes) a.set_index(dir_path + "/" + upper(ix.file) + ".NTX");
        for (const auto& row : rows) {
            shellcore::append_text_row(a, row);
            a.unlock_record();
        }
        w.close_all();
    }
    std::string printed() const {
        std::ifstream in(printer_file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Writes a workbook with openpyxl: `cells` is Python for the body of a function
    // that fills the sheet `ws` (the active one).
    std::string workbook(const std::string& name, const std::string& cells) {
        const std::string path = dir.path() + "/" + name;
        std::string script = "import sys, datetime\nimport openpyxl\nwb = openpyxl.Workbook()\nws = wb.active\n" +
                             cells + "\nwb.save(sys.argv[1])\n";
        int status = 0;
        const std::string out = testsupport::run_python(dir.path(), script, path, &status);
        EXPECT_EQ(status, 0) << out;
        return path;
    }
    // The printer choice of a text report: all pages, one copy, no stop; then Batal.
    void print_report() {
        keys({'P', k::Enter, k::Enter, k::Enter, k::Enter, 'B'});
    }

    std::string xdir;
    std::string printer_file;
};

}  // namespace ledgertest
