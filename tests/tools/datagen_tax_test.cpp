// The demo rows of the tax tables: written for invoices that exist, each tax invoice
// line finding its header, every index sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "datagen.h"
#include "datagen_tax.h"
#include "books/tax_invoices.h"
#include "storage/integrity.h"
#include "storage/workarea.h"
#include "support/tempdir.h"

namespace {

// Generates a 40-invoice demo and writes its tax tables, then checks the row counts and that every
// tax table's indexes pass the integrity check. It also checks that each Pajak and CORETAX1 row
// refers to a ledger invoice.
TEST(DatagenTax, RowsForGeneratedInvoicesWithSoundIndexes) {
    testsupport::TempDir dir;
    datagen::Options opt;
    opt.dir = dir.path() + "/demo";
    opt.invoices = 40;
    opt.today = *storage::Date::from_ymd(2024, 3, 15);
    datagen::generate(opt);
    const datagen::TaxSummary sum = datagen::write_tax_tables(opt.dir, 12);
    EXPECT_EQ(sum.pajak, 6);
    EXPECT_EQ(sum.coretax, 6);

    const std::string master = opt.dir + "/" + datagen::kMasterDir + "/";
    storage::Workspace w;
    storage::WorkArea& p = w.use(master + "PIUTANG.DBF", "PIUTANG");
    // Indexed so that seek by invoice number puts p on the ledger row each tax row names.
    p.set_index(master + "PIUTANG3.NTX");
    auto check = [&](const books::TableLayout& desc) {
        std::vector<std::string> upper;
        for (const auto& i : desc.indexes) {
            std::string f = i.file;
            // Index files are looked for under upper-case names ending in .NTX; an entry named ab1
            // becomes AB1.NTX.
            for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            upper.push_back(master + f + ".NTX");
        }
        // An empty list from integrity_check means the table and its indexes are sound.
        EXPECT_TRUE(storage::integrity_check(master + desc.name + ".DBF", upper).empty()) << desc.name;
    };
    check(books::pajak_layout());
    check(books::coretax0_layout());
    check(books::coretax1_layout());
    check(books::coretax2_layout());
    check(books::coretax5_layout());

    storage::WorkArea& pj = w.use(master + "Pajak.DBF", "Pajak");
    long n = 0;
    for (pj.go_top(); !pj.eof(); pj.skip(), ++n) {
        EXPECT_TRUE(p.seek(pj.str("NO_SJ"))) << pj.str("NO_SJ");
        // The register's amounts hold together: base plus tax is the invoice, the tax 11 %.
        EXPECT_EQ((pj.num("DPP") + pj.num("PPN")).to_string(), p.num("DEBET").rescaled(2).to_string());
        // DPP × 11 − PPN × 100 is a hundred times the gap between 11 % of the base and the tax;
        // for DPP 100.00 and PPN 11.00 it is 1100.00 − 1100.00 = 0.
        const storage::Wide off = (pj.num("DPP").times(11) - pj.num("PPN").times(100)).rescaled(2).wide_units();
        EXPECT_LE(off < 0 ? -off : off, 56) << pj.str("NO_SJ");  // 111 x half a cent
    }
    EXPECT_EQ(n, 6);

    storage::WorkArea& c0 = w.use(master + "CORETAX0.DBF", "CORETAX0");
    c0.set_index(master + "CORETAX01.NTX");
    storage::WorkArea& c1 = w.use(master + "CORETAX1.DBF", "CORETAX1");
    c1.set_index(master + "CORETAX12.NTX");
    // The relation moves c0 to the header whose KDCB+NOMOR match the current line, and leaves c0
    // at eof when none does.
    c1.set_relation(c0, "FIELD->KDCB+FIELD->NOMOR");
    n = 0;
    for (c1.go_top(); !c1.eof(); c1.skip(), ++n) {
        EXPECT_TRUE(p.seek(c1.str("INVOICE")));
        ASSERT_FALSE(c0.eof()) << c1.str("NOMOR");
        EXPECT_EQ(c0.date("TANGGAL"), p.date("TANGGAL"));
        // The tax invoice number, ignoring trailing blanks, is exactly 16 characters long.
        EXPECT_EQ(c1.str("NOMORFP").find_last_not_of(' ') + 1, 16u);
    }
    EXPECT_EQ(n, 6);
    w.close_all();
}

}  // namespace
