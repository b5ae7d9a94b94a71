// The demo's sales side: the generated delivery notes are printed by "Cetak Surat
// Jalan" straight from the generated directory.
#include <filesystem>

#include "datagen.h"
#include "books/sales_tables.h"
#include "documents/delivery_note_print.h"
#include "print/print.h"
#include "shell/report_output.h"
#include "shell/shell_fixture.h"
#include "support/tempdir.h"

namespace {

namespace key = screen::key;

class DatagenSalesTest : public shellcore::ShellCoreTest {};

// Generates a 40-invoice demo, points the run state at it and sends text printing to a file. It
// checks that every delivery note has stock-card lines, then prints the first note through STK2E
// and reads the file back.
TEST_F(DatagenSalesTest, DemoNotePrintsAndIsMarked) {
    datagen::Options o;
    o.dir = dir.path() + "/demo";
    o.invoices = 40;
    o.today = *storage::Date::from_ymd(2024, 3, 15);
    datagen::generate(o);
    data::g().DRVDATA = o.dir + "/";
    data::g().TABLEPATH = o.dir + "/;" + o.dir + "/DATA/";
    data::g().PROGKODE = "M L I";
    const std::string out = dir.path() + "/printer.out";
    shell::set_text_printer(print::Target::file(out));

    std::string first;
    long notes = 0, with_lines = 0;
    {
        storage::Workspace w;
        auto& h = w.use(o.dir + "/DATA/INVOICE.DBF");
        auto& k = w.use(o.dir + "/DATA/KSTOCK.DBF", "Kartu");
        // The stock card is walked through this index, so walk_lines finds each note's lines by
        // its form and invoice number.
        k.set_index(o.dir + "/DATA/KSTOCK2.NTX");
        for (h.go_top(); !h.eof(); h.skip()) {
            if (first.empty()) first = shellcore::trimmed(h.str("INVOICE"));
            ++notes;
            bool any = false;
            books::walk_lines(k, h.str("FORM"), h.str("INVOICE"), [&] { any = true; });
            with_lines += any ? 1 : 0;
        }
    }
    ASSERT_GT(notes, 0);
    EXPECT_EQ(with_lines, notes);

    // The first note's number is typed in, then the queued keys answer the printing prompts in
    // order.
    text(first);
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, 'P', key::Esc});
    documents::STK2E();
    // Resetting the printer before reading keeps later tests from writing into this file.
    shell::set_text_printer(std::nullopt);
    const std::string printed = testsupport::read_file(out);
    EXPECT_NE(printed.find(first), std::string::npos);
    EXPECT_NE(printed.find("BARANG DIKIRIM DUA TAHAP"), std::string::npos);
    EXPECT_NE(printed.find("SABUN MANDI 90G"), std::string::npos);
    storage::Workspace w;
    auto& h = w.use(o.dir + "/DATA/INVOICE.DBF");
    h.go_top();
    // The first note, the one just printed, now has its CETAK flag set.
    EXPECT_TRUE(h.logical("CETAK"));
}

}  // namespace
