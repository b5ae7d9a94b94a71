// The active-customer list read back from its workbook.
#include <gtest/gtest.h>

#include <filesystem>

#include "reports/fixture.h"
#include "reports/kernel/progress.h"
#include "reports/sales/active_customers.h"
#include "screen/keys.h"
#include "reports/sheet_cells.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/report_output.h"
#include "data/table_access.h"
#include "support/tempdir.h"

namespace {

using namespace reportsfx;

class RlaktifTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        shellcore::make_table(
            data, "RELASI", shell::relasi_fields(),
            {{"C001", "TOKO ABADI", "JL. MAWAR 1", "BLOK A", "JAKARTA", "DKI", "021-555", "021-556", "BUDI", "ANI",
              "0012", "30", "45", "60", "90", "2.50", "0007", "OT01", "1500000.00", "900000.00", "1.00", "01.234",
              "T", "20240101", "20240102", "ADMIN"},
             {"C002", "CV BARU", "", "", "BANDUNG", "", "", "", "", "", "", "14", "0", "0", "0", "0", "S01", "", "0",
              "0", "0", "", "F", "", "", ""},
             {"C003", "UD CERIA", "", "", "SURABAYA"},
             {"C004", "PT DUA", "", "", "MEDAN"},
             {"C006", "HANYA PIUTP", "", "", "BOGOR"}},
            {{"RELASI.NTX", "RELASI"}});
        auto rows = fixture_rows();
        // Only a "PIUTP" row after the date; a customer missing from Relasi.
        rows.push_back({"C006", "A1", "20240101", "Q1", "S01", "", "", "500.00", "0", "", "", "", "01", "PIUT+"});
        rows.push_back({"C006", "A1", "20240501", "Q2", "S01", "", "", "700.00", "0", "", "", "", "01", "PIUTP"});
        rows.push_back({"C009", "A1", "20240501", "Z1", "S01", "", "", "800.00", "0", "", "", "", "01", "PIUT+"});
        write_ledger(rows);
    }

    std::string cells(storage::Date from, int* count = nullptr) {
        reports::LedgerTables t;
        EXPECT_TRUE(reports::sales::rlaktif_open(t));
        sheet::Workbook wb(out.path(), "aktif");
        const int n = reports::sales::rlaktif_sheet(t, from, wb);
        if (count) *count = n;
        data::close_all();
        EXPECT_TRUE(wb.save()) << wb.message();
        return sheet_cells(out.path(), wb.path());
    }

    testsupport::TempDir out;
};

TEST_F(RlaktifTest, HeadingsAndOneCustomerWhole) {
    const std::string c = cells(ymd(2024, 3, 15));
    const char* want[] = {
        "1|1|str|DAFTAR RELASI AKTIF",
        "3|1|str|RELASI", "3|2|str|NAMA", "3|10|str|KELOMPOK", "3|15|str|DISC", "3|18|str|SALES", "3|19|str|SALDO",
        "3|20|str|TERIMA", "3|22|str|PKP", "3|23|str|TG_INPUT", "3|24|str|TG_UPDATE", "3|25|str|OPERATOR",
        // C001: texts kept as text (leading zeros), numbers as values, the ledger balance
        // over the three movement kinds of every date.
        "4|1|str|C001", "4|2|str|TOKO ABADI", "4|3|str|JL. MAWAR 1", "4|4|str|BLOK A", "4|5|str|JAKARTA",
        "4|6|str|021-555", "4|7|str|021-556", "4|8|str|BUDI", "4|9|str|ANI", "4|10|str|0012", "4|11|int|30",
        "4|12|int|45", "4|13|int|60", "4|14|int|90", "4|15|float|2.5", "4|16|str|0007", "4|17|str|OT01",
        "4|18|int|1500000", "4|19|float|325000.5", "4|20|int|900000", "4|21|str|01.234", "4|22|str|YA",
        "4|25|str|ADMIN",
        // C002: the "PIUTP" row stays out of the balance.
        "5|1|str|C002", "5|19|float|300000.6", "5|22|str|TIDAK",
    };
    for (const char* w : want) EXPECT_NE(c.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << c;
    EXPECT_EQ(c.find("\n4|23|"), std::string::npos) << c;  // TG_INPUT and TG_UPDATE stay empty
    EXPECT_EQ(c.find("\n4|24|"), std::string::npos) << c;
}

TEST_F(RlaktifTest, WhoIsListedByTheDate) {
    struct Case {
        storage::Date from;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        // C003's only movement is on the date; C004's last is 02-03; C006's last movement
        // of a counted kind is in January; C009 is not a customer.
        {ymd(2024, 3, 15), {"C001", "C002", "C003"}},
        {ymd(2024, 3, 16), {"C001", "C002"}},
        {ymd(2024, 3, 2), {"C001", "C002", "C003", "C004"}},
        {ymd(2024, 4, 6), {}},
        {ymd(2024, 1, 1), {"C001", "C002", "C003", "C004", "C006"}},
    };
    for (const Case& k : cases) {
        int n = -1;
        const std::string c = cells(k.from, &n);
        EXPECT_EQ(n, static_cast<int>(k.codes.size()));
        for (std::size_t i = 0; i < k.codes.size(); ++i) {
            const std::string w = std::to_string(4 + i) + "|1|str|" + k.codes[i] + "\n";
            EXPECT_NE(c.find(w), std::string::npos) << w << c;
        }
        EXPECT_EQ(c.find("\n" + std::to_string(4 + k.codes.size()) + "|1|"), std::string::npos) << c;
        EXPECT_EQ(c.find("C009"), std::string::npos) << c;
    }
}

// The whole book, styles, borders and widths too, as it has always been laid out.
TEST_F(RlaktifTest, WorkbookCellForCell) {
    reports::LedgerTables t;
    ASSERT_TRUE(reports::sales::rlaktif_open(t));
    sheet::Workbook wb(out.path(), "aktif");
    EXPECT_EQ(reports::sales::rlaktif_sheet(t, ymd(2024, 1, 1), wb), 5);
    data::close_all();
    ASSERT_TRUE(wb.save()) << wb.message();
    expect_book("RLAKTIF", out.path(), wb.path());
}

}  // namespace

namespace {

namespace k = screen::key;

class RlaktifRunTest : public RlaktifTest {
protected:
    void SetUp() override {
        RlaktifTest::SetUp();
        record_screens();
    }
    std::vector<std::string> workbooks() const {
        std::vector<std::string> out;
        std::filesystem::path d = shell::workbook_dir();
        if (!std::filesystem::exists(d)) return out;
        for (const auto& e : std::filesystem::directory_iterator(d))
            if (e.path().extension() == ".xlsx") out.push_back(e.path().string());
        return out;
    }
};

TEST_F(RlaktifRunTest, DateFromTheWindowThenBackUntilEsc) {
    // The date fills its field and ends the read; the saved workbook's path waits for
    // a key; Esc on the window again.
    text("16032024");
    keys({k::Enter, k::Esc});
    reports::sales::RLAKTIF();
    EXPECT_TRUE(saw("DAFTAR RELASI AKTIF"));
    EXPECT_TRUE(saw("     Per Tgl : "));
    const auto books = workbooks();
    ASSERT_EQ(books.size(), 1u);
    const std::string c = sheet_cells(out.path(), books.front());
    EXPECT_NE(c.find("4|1|str|C001\n"), std::string::npos) << c;
    EXPECT_NE(c.find("5|1|str|C002\n"), std::string::npos) << c;
    EXPECT_EQ(c.find("\n6|1|"), std::string::npos) << c;
    EXPECT_TRUE(saw("C009  16"));  // the customer and record number while reading
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

TEST_F(RlaktifRunTest, EscWhileTheLedgerIsReadLeavesNoWorkbook) {
    // Esc typed while the customers are read: the book is not saved, and the window is
    // read again (the last Esc leaves it).
    text("16032024");
    keys({k::Esc, k::Esc});
    reports::sales::RLAKTIF();
    EXPECT_TRUE(saw("     Per Tgl : "));
    EXPECT_TRUE(workbooks().empty());
    EXPECT_FALSE(saw("Tersimpan : "));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_FALSE(reports::build_stopped());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
