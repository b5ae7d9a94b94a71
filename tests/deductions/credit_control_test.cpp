// Customer and group locks and the locked-customer list on the virtual screen.
#include "deductions/credit_control.h"
#include "deductions_fixture.h"

using namespace ded2test;
namespace key = screen::key;

namespace {

// Fixture for the customer-lock, group-lock and list tests. G1 has members C01 and C02. C03
// belongs to G2, which has no OTL_GRP row, so the group tests can check that a member of another
// group is left alone.
class OverTest : public Ded2Test {
protected:
    void SetUp() override {
        Ded2Test::SetUp();
        masters();
        // C01 is the only customer with a second address line ("BLOK A"), which the lock test
        // expects on screen. D01 is the one code that does not start with "C", so the list test
        // can show that the typed prefix filters it out.
        shellcore::make_table(data, "RELASI", shell::relasi_fields(),
                              {{"C01", "TOKO SATU", "JL. SATU 1", "BLOK A", "BANDUNG"},
                               {"C02", "TOKO DUA", "JL. DUA 2", "", "JAKARTA"},
                               {"C03", "TOKO TIGA", "JL. TIGA 3", "", "BOGOR"},
                               {"D01", "TOKO EMPAT", "JL. EMPAT 4", "", "DEPOK"}},
                              {{"RELASI.NTX", "RELASI"}});
        shellcore::make_table(data, "OTL_GRP", shell::otl_grp_fields(), {{"G1", "GRUP SATU", "BANDUNG", "P", "D"}},
                              {{"OTL_GRP.NTX", "KODE"}});
        shellcore::make_table(data, "OTL_MBR", shell::otl_mbr_fields(),
                              {{"G1", "C01", "LAMA"}, {"G1", "C02", "LAMA"}, {"G2", "C03", "LAIN"}},
                              {{"OTL_MBR.NTX", "KODE"}});
    }
    // Opens its own workspace, finds the customer through RELASI.NTX, and writes the field under a
    // record lock. It closes everything afterwards so the procedure under test reads the change
    // from the files. TEMPO3 is numeric, so its text is parsed as a Decimal first.
    void set_relasi(const std::string& code, const std::string& field, const std::string& v) {
        storage::Workspace w;
        storage::WorkArea& a = w.use(data + "RELASI.DBF");
        a.set_index(data + "RELASI.NTX");
        ASSERT_TRUE(a.seek(code));
        a.lock_record();
        if (field == "TEMPO3") a.put(field, storage::Decimal::parse(v).value());
        else a.put(field, v);
        a.unlock_record();
        w.close_all();
    }
    std::string mark(const std::string& code) { return field_of("RELASI", "RELASI", code, "OPERATOR"); }
};

// The keys are only queued here; OVER reads them once it runs. The exhausted check requires that
// the procedure ends on the final Esc rather than by running out of input.
TEST_F(OverTest, LockWritesTheMarkAndTheReasonAndLiftingKeepsTheReason) {
    login("KRD", "krd");
    text("C01");
    keys({key::Enter});
    text("Y");
    text("TELAT BAYAR 3 BULAN");
    keys({key::Enter});
    // Shown again: the lock is the default now, and the reason; lifted.
    text("C01");
    keys({key::Enter});
    text("T");
    keys({key::Enter});
    // An unknown code is refused; Esc leaves the field and the entry.
    text("ZZZ");
    keys({key::Enter, key::Esc});
    record_screens();
    deductions::OVER();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(mark("C01"), "");
    // The reason row is stored under "X" plus the customer code and survives the lift.
    EXPECT_EQ(setup_value("XC01"), "TELAT BAYAR 3 BULAN");
    EXPECT_TRUE(saw("TOKO SATU"));
    EXPECT_TRUE(saw("BLOK A"));
    EXPECT_EQ(live("SETUP").size(), 7u);  // one reason row added, none for the lift
}

TEST_F(OverTest, LockWithAnEmptyReasonStillWritesTheSetupRow) {
    login("KRD", "krd");
    text("C02");
    keys({key::Enter});
    text("Y");
    keys({key::Enter, key::Esc});
    deductions::OVER();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(mark("C02"), "OVER");
    EXPECT_EQ(setup_value("XC02"), "");
    EXPECT_EQ(mark("C01"), "");
}

// LOW has level 3 where KRD has 5. After the refusal the three keys only dismiss screens, and no
// SETUP row appears.
TEST_F(OverTest, LockRefusedBelowTheRightChangesNothing) {
    login("LOW", "low");
    keys({key::Enter, key::Esc, key::Esc});
    deductions::OVER();
    EXPECT_EQ(mark("C01"), "");
    EXPECT_EQ(setup_value("XC01"), "<none>");
}

// C02 starts locked, so the form's defaults come from it: locked, note "LAMA". The first pass
// lifts the lock on both G1 members with note "SUDAH LUNAS". The second pass locks them again and
// keeps that note.
TEST_F(OverTest, GroupLockMarksEveryMemberAndWritesTheNote) {
    set_relasi("C02", "OPERATOR", "OVER");
    login("KRD", "krd");
    text("G1");
    keys({key::Enter});
    // Defaults of the last member: locked, note "LAMA"; lifted with a new note.
    text("T");
    text("SUDAH LUNAS");
    keys({key::Enter});
    text("G1");
    keys({key::Enter});
    text("Y");
    keys({key::Enter, key::Esc});
    deductions::GOVER();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(mark("C01"), "OVER");
    EXPECT_EQ(mark("C02"), "OVER");
    EXPECT_EQ(mark("C03"), "");
    std::vector<std::string> notes;
    for (auto& r : live("OTL_MBR")) notes.push_back(r["MEMBER"] + "|" + r["NAMA"]);
    EXPECT_EQ(notes, (std::vector<std::string>{"C01|SUDAH LUNAS", "C02|SUDAH LUNAS", "C03|LAIN"}));
}

// C01 is locked with a reason and C03 is selected through TEMPO3 = 999. D01 is locked but excluded
// by the prefix "C". The reason prints on its own line, indented 46 spaces to start under ALAMAT.
TEST_F(OverTest, ListShowsLockedAndBlacklistedCustomersWithTheirReasons) {
    set_relasi("C01", "OPERATOR", "OVER");
    set_relasi("C03", "TEMPO3", "999");
    set_relasi("D01", "OPERATOR", "OVER");
    add("SETUP", {{"SETUP", "XC01"}, {"KET", "TELAT BAYAR"}}, {"SETUP"});
    text("C");
    keys({key::Enter, key::Enter});
    keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});  // to the printer
    keys({key::Esc});
    deductions::BLIST();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string rule(113, '=');
    const std::string want =
        "DAFTAR RELASI YANG DI BLACLIST\n" + rule + "\n" +
        "NO.  KODE       NAMA                           ALAMAT                                        KOTA\n" + rule +
        "\n"
        "   1 C01        TOKO SATU                      JL. SATU 1                                    BANDUNG\n" +
        std::string(46, ' ') + "TELAT BAYAR\n"
        "   2 C03        TOKO TIGA                      JL. TIGA 3                                    BOGOR\n"
        "\n" + rule + "\n";
    // The list is searched for rather than compared, so any other printed text around it does not
    // matter.
    EXPECT_NE(printed().find(want), std::string::npos) << printed();
}

}  // namespace
