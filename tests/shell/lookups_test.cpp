// Lookup browse, the "?" rule of code fields, the pickers and the report name helpers,
// on real tables in a temporary data directory and the virtual screen.
#include "screen/form.h"
#include "screen/screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell_fixture.h"

using namespace shell;
using namespace data;
using namespace shellcore;
using screen::key::Backspace;
using screen::key::Down;
using screen::key::Enter;
using screen::key::Esc;

namespace {

// Truncates or pads with blanks to exactly n characters.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// A "CABANG" line: code in 1-6, short name in 10-19, name in 30-39.
std::string cabang(const std::string& code, const std::string& short_name, const std::string& name) {
    // "XTRA" sits past the name's ten characters, so a reader that takes more than ten would show
    // it.
    return pad(code, 9) + pad(short_name, 20) + pad(name, 10) + "XTRA";
}

// Builds a GENERAL key from a fixed prefix, a four-character company id and a slot digit.
std::string company(const std::string& id, char slot) { return "\xB2" "CODE" + pad(id, 4) + slot; }

// Builds the tables once per test and opens them in a fixed order, so RELASI is the current area
// when each test starts.
class BantuanTest : public ShellCoreTest {
protected:
    void SetUp() override {
        ShellCoreTest::SetUp();
        const auto rel = relasi_fields();
        // Builds a customer row of five fields: the code, the name, "JL " plus the name as the
        // address, an empty fourth field and the city.
        auto customer = [&](const std::string& code, const std::string& name, const std::string& city) {
            std::vector<std::string> row(5);
            row[0] = code;
            row[1] = name;
            row[2] = "JL " + name;
            row[4] = city;
            return row;
        };
        // Appended out of order: the lookup shows index order.
        make_table(data, "RELASI", rel,
                   {customer("BC001", "TOKO BC SATU", "SURABAYA KOTA"), customer("AB002", "TOKO AB DUA", "MALANG"),
                    customer("AA001", "TOKO AA", "JAKARTA"), customer("AB001", "TOKO AB SATU", "KEDIRI"),
                    customer("BCX01", "TOKO BCX", "BLITAR"), customer("Z0001", "TOKO ZET", "BATU"),
                    customer("AC001", "TOKO AC", "MADIUN")},
                   {{"RELASI.NTX", "RELASI"}});
        // K1 has editing flag "T" and price field HARGA1, and C0 has "F" and HARGA2. The index
        // puts C0 first.
        make_table(data, "TIPE", tipe_fields(),
                   {{"K1", "KREDIT SATU", "T", "HARGA1"}, {"C0", "CASH", "F", "HARGA2"}}, {{"TIPE.NTX", "TIPE"}});
        make_table(data, "OTL_GRP", otl_grp_fields(),
                   {{"GRPDIST", "GRUP DISTRIBUTOR", "SURABAYA", "SBY01", "D"},
                    {"GRPLAIN", "GRUP LAIN", "MALANG", "SBY01", "S"}},
                   {{"OTL_GRP.NTX", "KODE"}});
        make_table(data, "OTL_MBR", otl_mbr_fields(), {{"GRPDIST", "AB001", ""}, {"GRPLAIN", "AB002", ""}},
                   {{"OTL_MBR.NTX", "KODE"}, {"OTL_MBR2.NTX", "MEMBER"}});
        // The companies are appended out of id order, and the "OTHER" row lies outside the key
        // prefix, so the picker must stop at the prefix. Company 03 has only slot 2.
        make_table(data, "GENERAL", general_fields(),
                   {{company("01", '1'), "JL SATU"},
                    {company("01", '2'), "PT SATU JAYA"},
                    {company("03", '2'), "PT TIGA"},
                    {company("02", '1'), "JL DUA NO 2"},
                    {company("02", '2'), "PT DUA SENTOSA"},
                    {company("02", '3'), "SURABAYA"},
                    {"OTHER", "x"}},
                   {{"GENERAL.NTX", "SETUP"}});
        // SBY01's counter A009999 has room left, MLG01's B999999 is used up, JKT01 has no counter
        // row, and the "NOBT" counter for SBY01 stands at 41.
        make_table(data, "SETUP", setup_fields(),
                   {{"CABANGSBY01", cabang("SBY01", "SURABAYA", "CAB SBY")},
                    {"CABANGJKT01", cabang("JKT01", "JAKARTA", "CAB JKT")},
                    {"CABANGA", cabang("A", "PUSAT", "KANTOR PST")},
                    {"CABANGMLG01", cabang("MLG01", "MALANG", "CAB MLG")},
                    {"NOTTSBY01", "A009999"},
                    {"NOTTMLG01", "B999999"},
                    {"NOBTSBY01", "41"},
                    {"\xFD" "BG", "1GIRO BANK LOKAL XYZ"},
                    {"MAXITT", "  25  "}},
                   {{"SETUP.NTX", "SETUP"}});
        open("SETUP", {"SETUP"}, "Setup");
        open("GENERAL", {"GENERAL"});
        open("OTL_MBR", {"OTL_MBR2", "OTL_MBR"});
        open("OTL_GRP", {"OTL_GRP"});
        open("TIPE", {"TIPE"});
        open("RELASI", {"RELASI"});
        // Screens are recorded from here on so that saw() can check what was shown during a call.
        record_screens();
    }
    // Opens a table non-exclusively and sets the listed indexes. OTL_MBR is given OTL_MBR2 first,
    // so member order leads.
    void open(const std::string& table, const std::vector<std::string>& indexes, const std::string& alias = {}) {
        ASSERT_TRUE(BUKAFILE(table, false, 5, alias));
        ASSERT_TRUE(SETINDEX(indexes));
    }
    // The refresh first brings the virtual terminal up to date with the screen buffer.
    std::string screen_text() {
        screen::scr().refresh();
        std::string all;
        for (int i = 0; i < 25; ++i) all += vs.term->text(i) + "\n";
        return all;
    }
};

// ---------------------------------------------------------------------------------
// Lookup browse

TEST_F(BantuanTest, LookupStartsAtTheStartTextSearchesAndReturnsTheAskedField) {
    struct Case {
        const char* start;
        std::vector<int> keys;
        int ret;
        std::string expected;
    };
    // "QQ" and "BQ" sort past every code, so the browse ends on the last customer, Z0001. Typed
    // search keys are upper-cased, and Backspace shortens the search from "BCX" back to "BC".
    const std::vector<Case> cases = {
        {"AB", {Enter}, 1, "AB001"},
        {"AB", {Down, Enter}, 1, "AB002"},
        {"QQ", {Enter}, 1, "Z0001"},          // not found: the last customer
        {"", {Enter}, 1, "AA001"},            // no start text: the first
        {"", {'b', 'c', Enter}, 1, "BC001"},  // search in upper case
        {"", {'B', 'C', 'X', Enter}, 1, "BCX01"},
        {"", {'B', 'C', 'X', Backspace, Enter}, 1, "BC001"},
        {"", {'B', 'Q', Enter}, 1, "Z0001"},  // search that finds nothing: the last
        {"AC", {Enter}, 2, "TOKO AC"},
    };
    for (const auto& c : cases) {
        // The area is selected again for each case because BANTUAN leaves RELASI positioned on the
        // chosen record.
        ws().select("RELASI");
        keys(c.keys);
        // The arguments are the window corners, the field list, the headings, the 1-based field to
        // return, the start text and the colour. With ret 2 the name comes back instead of the
        // code.
        std::string v = BANTUAN(8, 5, 18, 69, {"RELASI", "NAMA", "ALAMAT"}, {"Kode", "Nama Customer", "Alamat"},
                                c.ret, c.start, "gr+/br");
        EXPECT_EQ(trimmed(v), c.expected) << c.start;
        if (c.ret == 1) {
            EXPECT_EQ(trimmed(ws().current()->str("RELASI")), c.expected) << "stays on the record";
        }
        // Accepting with Enter leaves Enter as the last key; the caller relies on this to tell
        // acceptance from Esc.
        EXPECT_EQ(screen::scr().last_key(), Enter);
    }
}

TEST_F(BantuanTest, LookupShowsItsWindowAndSearchLineAndPutsTheScreenBack) {
    screen::scr().put(10, 10, "UNDER THE WINDOW", screen::parse_attr("w/n"));
    const std::string before = screen_text();
    ws().select("RELASI");
    keys({'b', 'c', Esc});
    // The start text "AB" is replaced by the typed search "BC". The result is BC001 even though
    // Esc left the browse.
    std::string v = BANTUAN(8, 5, 18, 69, {"RELASI", "NAMA"}, {"Kode", "Nama Customer"}, 1, "AB", "gr+/br");
    EXPECT_EQ(screen::scr().last_key(), Esc);  // the caller tells Esc by the last key
    EXPECT_EQ(trimmed(v), "BC001");            // the record the browse ended on
    EXPECT_TRUE(saw(8, "Kode      Nama Customer"));
    EXPECT_TRUE(saw(11, "AB001"));
    EXPECT_TRUE(saw(19, "Dicari :B"));
    EXPECT_TRUE(saw(19, "Dicari :BC"));
    // Every character the window and search line covered is put back.
    EXPECT_EQ(screen_text(), before);
}

TEST_F(BantuanTest, LookupThatCannotBeShownSaysSoAndPicksNothing) {
    const std::string before = screen_text();
    std::string code = "AB?";
    keys({Enter});  // the message waits for a key
    // The NOSUCH field makes the lookup impossible. ASK_CODE strips the "?", shows a message
    // naming the table and returns false.
    EXPECT_FALSE(ASK_CODE(code, Lookup{"RELASI", 8, 5, 18, 69, {"RELASI", "NOSUCH"}, {"Kode", "?"}, 1, "gr+/br", "", {}}));
    EXPECT_EQ(code, "AB");
    EXPECT_TRUE(saw24("Bantuan RELASI: "));
    EXPECT_EQ(screen_text(), before);
}

// ---------------------------------------------------------------------------------
// Code fields with "?"

TEST_F(BantuanTest, QuestionMarkInACustomerFieldPicksTheCode) {
    screen::Form f("w/b");
    std::string result;
    f.text(5, 10, pad("", 9), "@!").valid(PICKER_VALID([&](std::string& c) { return GETRELASI(c, result, false); }));
    f.text(6, 10, "  ", "@!");
    text("ab?");
    // "ab?" opens the lookup at AB001, Down moves to AB002, and Enter writes it into the field
    // padded to nine characters.
    keys({Enter, Down, Enter});  // the lookup opens at AB001; the next one is taken
    keys({Enter});               // second field: the read ends
    screen::ReadResult r = f.read();
    EXPECT_FALSE(r.escaped);
    EXPECT_EQ(f.field(0).str(), "AB002    ");
    EXPECT_EQ(result, "AB002    ");
    EXPECT_TRUE(saw(11, "AB001"));
}

TEST_F(BantuanTest, EscInTheLookupKeepsTheTypedTextAndTheField) {
    screen::Form f("w/b");
    std::string result;
    f.text(5, 10, pad("", 9), "@!").valid(PICKER_VALID([&](std::string& c) { return GETRELASI(c, result, false); }));
    f.text(6, 10, "  ", "@!");
    text("ab?");
    // Leaving the lookup with Esc keeps the typed text without the "?", and the field waits for
    // more input.
    keys({Enter, Esc});  // lookup left: the field holds "AB" and stays open
    keys({Enter});       // "AB" is a known prefix
    keys({Enter});
    screen::ReadResult r = f.read();
    EXPECT_FALSE(r.escaped);
    EXPECT_EQ(f.field(0).str(), "AB       ");
    // The field keeps "AB", while the prefix check hands back the first matching code, AB001.
    EXPECT_EQ(result, "AB001    ");
}

TEST_F(BantuanTest, CodeValidOverAnyTableWithAPrefixAndACheck) {
    // A field of the type table whose lookup starts at a fixed prefix and returns the name.
    Lookup l{"TIPE", 8, 20, 18, 60, {"TIPE", "NM_TIPE"}, {"Tipe", "Nama"}, 1, "w+/b", "K", {}};
    int checks = 0;
    screen::Form f("w/b");
    f.text(5, 10, "  ", "@!").valid(CODE_VALID(l, [&](std::string& c) {
        ++checks;
        return ws().area("TIPE").seek(c);
    }));
    keys({'?', Enter, Enter});  // lookup at "K": K1 is taken
    screen::ReadResult r = f.read();
    EXPECT_FALSE(r.escaped);
    EXPECT_EQ(f.field(0).str(), "K1");
    // The check runs once, on the code taken from the lookup, not on the "?".
    EXPECT_EQ(checks, 1);
}

// Lines of customer codes for a grid.
class CodeLines : public screen::GridData {
public:
    std::vector<std::string> codes;
    int rows() const override { return static_cast<int>(codes.size()); }
    storage::Value get(int row, int) const override { return storage::Value::text(codes[static_cast<std::size_t>(row)]); }
    void put(int row, int, const storage::Value& v) override { codes[static_cast<std::size_t>(row)] = v.s; }
};

// Down moves to the second row, so the first row's code stays blank and the check only ever sees
// row 1.
TEST_F(BantuanTest, QuestionMarkInAGridCellPicksTheCode) {
    CodeLines d;
    d.codes = {pad("", 9), pad("", 9)};
    std::vector<screen::GridColumn> cols(1);
    cols[0].heading = "Relasi";
    cols[0].width = 9;
    cols[0].picture = "@!";
    std::vector<int> checked_rows;
    cols[0].valid = CODE_CELL(Lookup{"RELASI", 8, 5, 18, 69, {"RELASI", "NAMA"}, {"Kode", "Nama"}, 1, "gr+/br", "", {}},
                              [&](int row, std::string& code) {
                                  checked_rows.push_back(row);
                                  return ws().area("RELASI").seek(code);
                              });
    screen::Grid g(3, 0, 7, 40, cols, d, "w/b");
    keys({Down});
    text("bc?");
    // The lookup opens at BC001, and Down moves it to BCX01.
    keys({Enter, Down, Enter});  // BC001 then BCX01
    keys({Esc});
    g.run();
    EXPECT_EQ(d.codes[0], pad("", 9));
    EXPECT_EQ(d.codes[1], "BCX01    ");
    EXPECT_EQ(checked_rows, std::vector<int>{1});
}

TEST_F(BantuanTest, UnknownCustomerIsRefusedWithItsMessage) {
    std::string code = "QQ", result = "unchanged";
    // An unknown code shows its message and leaves the result untouched.
    EXPECT_FALSE(GETRELASI(code, result, false));
    EXPECT_TRUE(saw24("Relasi tidak terdaftar"));
    EXPECT_EQ(result, "unchanged");

    code = "AB";
    // Without the exact flag a prefix is accepted and the result is the first matching code. With
    // it, "AB" fails because no code is exactly "AB".
    EXPECT_TRUE(GETRELASI(code, result, false));  // a prefix will do
    EXPECT_EQ(result, "AB001    ");
    code = "AB";
    EXPECT_FALSE(GETRELASI(code, result, true));  // exact: must exist as typed
    code = "AB002";
    EXPECT_TRUE(GETRELASI(code, result, true));
    EXPECT_EQ(result, "AB002    ");
    EXPECT_EQ(ws().current()->alias(), "RELASI");
}

// ---------------------------------------------------------------------------------
// Type, group, company

TEST_F(BantuanTest, TypeGivesItsEditingFlagAndAPriceExpression) {
    std::string type = "  ", price = "none";
    bool editing = false;
    // A blank type fails unless the fourth argument allows it. Allowing it does not set the price.
    EXPECT_FALSE(CTIPE(type, editing, price));
    EXPECT_TRUE(CTIPE(type, editing, price, true));
    EXPECT_EQ(price, "none");
    type = "ZZ";
    EXPECT_FALSE(CTIPE(type, editing, price, true));
    type = "K1";
    ASSERT_TRUE(CTIPE(type, editing, price));
    EXPECT_TRUE(editing);
    // The price comes back as an expression over the type's price field, not as a number.
    EXPECT_EQ(price, "field->HARGA1");
    // The expression reads the price field of a sales table.
    make_table(data, "STOCKK", {{"HARGA1", 'N', 12, 2}, {"HARGA2", 'N', 12, 2}}, {});
    ASSERT_TRUE(BUKAFILE("STOCKK"));
    storage::WorkArea& k = ws().area("STOCKK");
    // A record is appended and unlocked so that evaluating the expression reads HARGA1 from it.
    ASSERT_TRUE(APP_REC(k));
    k.put("HARGA1", *storage::Decimal::parse("1500.50"));
    k.put("HARGA2", *storage::Decimal::parse("99"));
    k.unlock_record();
    EXPECT_EQ(k.compile(price).eval().n, *storage::Decimal::parse("1500.50"));
    type = "?";
    // The "?" opens the type lookup in index order (C0, then K1), so Down picks K1.
    keys({Down, Enter});  // C0, K1 in index order
    ASSERT_TRUE(CTIPE(type, editing, price));
    EXPECT_EQ(type, "K1");
}

TEST_F(BantuanTest, GroupFillsNameCityAndKindAndShowsThem) {
    std::string code = "GRPDIST", name, city, kind = "D";
    // The last argument shows the group; its city appears at row 7, column 27.
    EXPECT_TRUE(CHKGRP(code, name, city, kind, true));
    EXPECT_EQ(trimmed(name), "GRUP DISTRIBUTOR");
    EXPECT_EQ(trimmed(city), "SURABAYA");
    EXPECT_EQ(kind, "D");
    EXPECT_NE(screen_text().find("GRUP DISTRIBUTOR"), std::string::npos);
    EXPECT_EQ(vs.term->text(7).substr(27, 8), "SURABAYA");

    // Unknown or empty: accepted, the outputs untouched.
    code = "NOPE";
    name = city = "-";
    kind = "S";
    EXPECT_TRUE(CHKGRP(code, name, city, kind));
    EXPECT_EQ(name + city + kind, "--S");
    code = "         ";
    EXPECT_TRUE(CHKGRP(code, name, city, kind));
    EXPECT_EQ(kind, "S");

    // "GRPL?" opens the group lookup at the typed prefix. The chosen group is GRPLAIN, and kind is
    // then "S".
    code = "GRPL?";
    keys({Enter});
    EXPECT_TRUE(CHKGRP(code, name, city, kind));
    EXPECT_EQ(trimmed(code), "GRPLAIN");
    EXPECT_EQ(kind, "S");
}

TEST_F(BantuanTest, DistributorFollowsTheCustomersGroup) {
    // AB001 belongs to GRPDIST, whose kind is "D"; AB002's group is "S" and AA001 has no group, so
    // both fail.
    EXPECT_TRUE(CHKDISTRIBUTOR("AB001    "));
    EXPECT_FALSE(CHKDISTRIBUTOR("AB002    "));
    EXPECT_FALSE(CHKDISTRIBUTOR("AA001    "));  // in no group
    EXPECT_FALSE(CHKDISTRIBUTOR(""));
}

TEST_F(BantuanTest, CompanyPickFillsTheSlotsByTheirDigit) {
    ws().select("RELASI");
    std::vector<std::string> slots = {pad("", 20), pad("", 30), pad("", 12)};
    std::string id = "?";
    // The picker lists companies 01, 02 and 03 in id order, so Down picks 02. The id comes back
    // padded to four.
    keys({Down, Enter});  // "01", "02", "03": the second
    // Slot digits 1, 2 and 3 fill slots[0], slots[1] and slots[2]. The caller's area is selected
    // again afterwards.
    ASSERT_TRUE(CID(id, slots, "w+/b"));
    EXPECT_EQ(id, "02  ");
    EXPECT_EQ(slots[0], pad("JL DUA NO 2", 20));
    EXPECT_EQ(slots[1], pad("PT DUA SENTOSA", 30));
    EXPECT_EQ(slots[2], pad("SURABAYA", 12));
    EXPECT_TRUE(saw(8, "ID  Nama Perusahaan"));
    EXPECT_TRUE(saw(11, "02    PT DUA SENTOSA"));
    EXPECT_EQ(ws().current()->alias(), "RELASI");  // the caller's area

    id = "03";
    ASSERT_TRUE(CID(id, slots));
    EXPECT_EQ(slots[1], pad("PT TIGA", 30));
    EXPECT_EQ(slots[0], pad("JL DUA NO 2", 20));  // a slot the company lacks is left

    // An unknown id shows its message and fails, unless the last argument accepts it. A blank id
    // is accepted.
    id = "09";
    EXPECT_FALSE(CID(id, slots));
    EXPECT_TRUE(saw24("Kode Perusahaan Belum terdaftar"));
    EXPECT_TRUE(CID(id, slots, "w+/b", true));
    id = "    ";
    EXPECT_TRUE(CID(id, slots));
    id = "?";
    keys({Esc});
    EXPECT_FALSE(CID(id, slots));
}

// ---------------------------------------------------------------------------------
// Branch picker and its number proposal

TEST_F(BantuanTest, BranchPickerChecksTheCodeAndProposesTheNextNumber) {
    struct Case {
        const char* code;
        bool empty_allowed;
        bool giro;
        const char* kind;
        bool ok;
        const char* number;  // "-" : not set
    };
    const Case cases[] = {
        {"      ", true, false, "BG", true, "-"},
        {"      ", false, false, "BG", false, "-"},
        {"SBY01 ", false, false, "BG", true, "A010000"},  // A009999 + 1
        {"JKT01 ", false, false, "BG", true, "0000001"},  // no counter row
        {"XXX   ", false, false, "BG", false, "-"},       // no branch line begins with it
        {"SBY01 ", false, true, "BT", true, "000000000042"},
        {"SBY01 ", false, true, "CS", true, "000000000001"},
        {"SBY01 ", false, true, "BG", true, "-"},  // giros get no number
        {"MLG01 ", false, false, "BG", true, ""},  // used up: no number, the branch still taken
    };
    for (const auto& c : cases) {
        std::string code = c.code, number = "-", name, name2;
        EXPECT_EQ(CARICABANG(code, c.empty_allowed, "gr+/br", &number, c.giro, c.kind, &name, &name2), c.ok) << c.code;
        EXPECT_EQ(number, c.number) << c.code << c.kind;
        if (c.ok && std::string(c.code) == "SBY01 ") {
            // Both name outputs get the ten-character branch name from positions 30 to 39 of the
            // setup line.
            EXPECT_EQ(name, "CAB SBY   ");
            EXPECT_EQ(name2, "CAB SBY   ");
        }
    }
    EXPECT_TRUE(saw24("Setup Nomerator NOTTMLG01 sudah habis, Hubungi Admin"));
    std::string code = "A     ";
    // Without a number pointer, no counter is read or proposed.
    EXPECT_TRUE(CARICABANG(code, false));  // no number asked
}

TEST_F(BantuanTest, BranchPickListIsSortedAndStartsAtTheTypedText) {
    std::string code = "J?", number;
    // "J?" opens the sorted branch list at JKT01, and Down lands on MLG01.
    keys({Down, Enter});  // from JKT01 one down: MLG01, whose counter is used up
    EXPECT_TRUE(CARICABANG(code, false, "gr+/br", &number));
    EXPECT_EQ(code, "MLG01 ");
    EXPECT_EQ(number, "");
    EXPECT_TRUE(saw(7, "Nama     Keterangan"));
    EXPECT_TRUE(saw(10, "A        PUSAT"));  // sorted: "A", "JKT01", "MLG01", "SBY01"
    EXPECT_TRUE(saw(13, "SBY01    SURABAYA"));

    code = "S?";
    keys({Enter});
    EXPECT_TRUE(CARICABANG(code, false, "gr+/br", &number));
    EXPECT_EQ(code, "SBY01 ");
    EXPECT_EQ(number, "A010000");

    code = "?";
    keys({Esc});
    EXPECT_FALSE(CARICABANG(code, false, "gr+/br", &number));
    // Leaving the list with Esc fails and empties the code.
    EXPECT_EQ(code, "");
}

TEST_F(BantuanTest, BranchLetterQuestion) {
    struct Case {
        std::vector<int> keys;
        const char* letter;
    };
    // Only the letters shown on the menu are accepted, and lower case is upper-cased. Enter, Esc
    // and any other key return an empty string.
    const Case cases[] = {
        {{Enter}, ""},
        {{'j'}, "J"},
        {{'P'}, "P"},
        {{'x'}, ""},
        {{Esc}, ""},
    };
    for (const auto& c : cases) {
        const std::string before = screen_text();
        keys(c.keys);
        EXPECT_EQ(KODECABANG(), c.letter);
        // The menu's screen area is put back after each answer.
        EXPECT_EQ(screen_text(), before);
    }
    EXPECT_TRUE(saw(24, "PILIHAN :"));
    EXPECT_TRUE(saw(17, "P     C     J     S     B     D"));
}

TEST_F(BantuanTest, BranchToWorkOnAsksOnlyTheHeadOffice) {
    // With "G" the menu is asked, the answer becomes the branch and Esc gives no branch.
    keys({'j'});
    EXPECT_EQ(branch_to_work_on("G"), std::optional<std::string>("J"));
    keys({Esc});
    EXPECT_EQ(branch_to_work_on("G"), std::nullopt);
    // Another office (or the own branch) is not asked: a key typed ahead stays unread.
    keys({'p'});
    EXPECT_EQ(branch_to_work_on("S"), std::optional<std::string>("S"));
    EXPECT_EQ(branch_to_work_on(""), std::optional<std::string>(""));
    // The "p" queued earlier is still unread, so KODECABANG consumes it here.
    EXPECT_EQ(KODECABANG(), "P");
}

// ---------------------------------------------------------------------------------
// Names for reports

TEST_F(BantuanTest, NamesForReportsKeepTheCallersArea) {
    ws().select("TIPE");
    // The short name comes back in parentheses after eight blanks. An unknown or blank branch
    // gives an empty string.
    EXPECT_EQ(KETCABANG("SBY01 "), "        (SURABAYA)");
    EXPECT_EQ(KETCABANG("A"), "        (PUSAT)");
    EXPECT_EQ(KETCABANG("QQ"), "");
    EXPECT_EQ(KETCABANG("      "), "");  // all branches: no branch label
    EXPECT_EQ(CNM("AB002    "), pad("TOKO AB DUA", 30));
    // The city is cut to twelve characters.
    EXPECT_EQ(CKT("BC001    "), "SURABAYA KOT");
    EXPECT_EQ(CNM("NOPE     "), std::string(30, ' '));
    EXPECT_EQ(CKT("NOPE     "), std::string(12, ' '));
    EXPECT_EQ(CNM("         "), std::string(30, ' '));
    storage::WorkArea& setup = ws().area("Setup");
    // Only the code's first two characters pick the setup row. The first character of the stored
    // text is skipped and the rest is cut to seventeen characters.
    EXPECT_EQ(CKTR(setup, "BG"), "GIRO BANK LOKAL X");
    EXPECT_EQ(CKTR(setup, "BG-12"), "GIRO BANK LOKAL X");
    EXPECT_EQ(CKTR(setup, "XX"), "");
    EXPECT_EQ(CKTR(setup, ""), "");
    // KATANYA returns the setup value trimmed, and ERR gives an empty string for an unknown key.
    EXPECT_EQ(KATANYA("MAXITT"), "25");
    EXPECT_EQ(ERR("NOSUCHKEY"), "");
    // Each helper reads its own table but leaves the caller's area selected.
    EXPECT_EQ(ws().current()->alias(), "TIPE");
}

}  // namespace
