/*
 * A base test fixture that builds a data directory with the sales tables, the item master with two
 * items, the remarks table and the three request tables, and sends the text printer to a file in
 * the test directory. The header and item helpers add invoice headers and sales lines and keep
 * them in every index file of their layouts. reccount_of opens the table in its own workspace, so
 * it counts every record, deleted ones too. printed reads the printer file and then deletes it, so
 * each call sees only what was printed since the previous one.
 */
#pragma once
// A data directory with the sales tables of the own branch, the item master, the
// delivery-note remarks, the ledger and the request tables, on the virtual screen.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "documents/late_note_approvals.h"
#include "documents/free_cash_requests.h"
#include "books/sales_tables.h"
#include "ledger/receivable_entry_fixture.h"
#include "print/print.h"
#include "shell/report_output.h"

namespace doctest {

using pttest::Fields;
using pttest::Rec;

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads in binary so CRLF line ends survive for exact comparisons; a file that cannot be
    // opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DocumentsTest : public pttest::PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        masters();
        books::create_sales_tables(data, "");
        books::create_table(data, books::mastbrj_layout());
        books::create_table(data, books::catatan_layout());
        books::create_table(data, documents::freech1_layout());
        books::create_table(data, documents::freech2_layout());
        books::create_table(data, documents::grup_f2_layout());
        add("MASTBRJ", {{"KODE", "A1"}, {"NAMA", "BARANG A"}}, {"MASTBRJ1", "MASTBRJ2"});
        add("MASTBRJ", {{"KODE", "B2"}, {"NAMA", "BARANG B"}}, {"MASTBRJ1", "MASTBRJ2"});
        printer_file = dir.path() + "/printer.out";
        // Every text print in a test lands in printer_file, which printed() reads back.
        shell::set_text_printer(print::Target::file(printer_file));
        data::g().PROGKODE = "M L I";
    }
    void TearDown() override {
        // Drops the file target so a later test does not print into this test's directory.
        shell::set_text_printer(std::nullopt);
        PtTest::TearDown();
    }
    std::vector<std::string> stems(const books::TableLayout& s) {
        std::vector<std::string> v;
        // Upper-cased index file names, so a record added through header or item goes into every
        // index of its layout.
        for (const auto& i : s.indexes) v.push_back(data::upper(i.file));
        return v;
    }
    void header(const Fields& f) { add("INVOICE", f, stems(books::header_layout(""))); }
    void item(const Fields& f) { add("KSTOCK", f, stems(books::line_layout(""))); }
    std::uint32_t reccount_of(const std::string& table) {
        storage::Workspace w;
        return w.use(data + table + ".DBF").reccount();
    }
    std::string printed() {
        std::string s = slurp(printer_file);
        std::filesystem::remove(printer_file);
        return s;
    }
    std::string printer_file;
};

}  // namespace doctest
