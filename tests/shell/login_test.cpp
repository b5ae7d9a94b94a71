/*
 * Tests the login and user-maintenance routines of the shell by queuing keystrokes on a virtual
 * terminal and running them against user, employee and department tables built in a temporary data
 * directory. The free tests check the password encoding, the right check by level and program
 * code, and token lookup in the logged-in user's globals. Before each test, PassTest seeds four
 * users, six employees and three departments. Each test queues its keys with text and keys, then
 * calls GETPASS, KUNCI, PASS or DEPARTEMEN. It then reads the stored record back through user()
 * and counts captured messages with count24, and most tests also check that the terminal script is
 * not exhausted.
 */
#include <algorithm>

#include "screen/screen.h"
#include "shell/menu.h"
#include "shell/login.h"
#include "shell_fixture.h"

using namespace shell;
using namespace data;
using namespace shellcore;
using screen::key::Backspace;
using screen::key::Enter;
using screen::key::Esc;

namespace {

// Casting each code through unsigned char keeps values from 128 to 255 as single bytes whatever
// the signedness of char, so expected encodings above 127 compare byte for byte with
// PASSWORD_CODE's output.
std::string bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) s += static_cast<char>(static_cast<unsigned char>(c));
    return s;
}

// The vectors show that a character's byte does not change when more characters follow it: "A" and
// "AB" both begin with 135, and "abc" and "a b" both begin with 71. An empty password encodes to
// an empty string.
TEST(PasswordCode, WorkedVectors) {
    // Worked by hand: "A": (65 + 65) * 3 - 1/2 + 2/1 = 391.5 -> 391 mod 256 = 135.
    // "abc": 583.5 -> 71; (98 + 97) * 4 - 1 + 1 = 780 -> 12; (99 + 98) * 5 - 1.5 + 0.67 -> 984 -> 216.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"A", bytes({135})},
        {"AB", bytes({135, 12})},
        {"abc", bytes({71, 12, 216})},
        {"a b", bytes({71, 4, 137})},
        {"rahasia", bytes({173, 76, 236, 180, 201, 221, 22})},
        {"1234567890", bytes({39, 140, 248, 104, 220, 85, 209, 82, 214, 231})},
        {"~~~~~~~~~~", bytes({245, 240, 235, 230, 225, 221, 216, 212, 207, 203})},
        {"", ""},
    };
    // Streaming the typed text names the failing case in the test output.
    for (const auto& [typed, stored] : cases) EXPECT_EQ(PASSWORD_CODE(typed), stored) << typed;
}

TEST(Rights, LevelAsTextAndCodeAnywhereInTheCodes) {
    struct Case {
        const char* level;
        const char* codes;
        const char* code;
        const char* min;
        bool pass;
    };
    // A case passes only when the level, compared as text, is not below the minimum and the code
    // occurs as a substring of the codes. So a single letter matches inside a longer token such as
    // "\SUPER", while a lower-case code misses an upper-case one.
    const Case cases[] = {
        {"5", "M L I", "L", "4", true},
        {"5", "M L I", "L", "5", true},
        {"5", "M L I", "L", "6", false},   // level too low
        {"9", "M L I", "EDP", "1", false},  // code missing
        {"9", "\\M", "M", "1", true},       // "M" found inside "\M"
        {"4", "\\SUPER", "S", "4", true},   // a letter inside a token
        {"7", "EDP AAO", "EDP", "7", true},
        {"7", "M L", "l", "1", false},      // codes are compared exactly
        {" ", "M", "M", "1", false},        // no level
        {"A", "M", "M", "9", true},         // text comparison: "A" is above "9"
    };
    // On failure, every field of the case is printed so the row can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(HAK(c.level, c.codes, c.code, c.min), c.pass)
            << c.level << " [" << c.codes << "] " << c.code << " " << c.min;
    // CLEVEL holds when the first argument does not exceed the second: 5 against 9 and 9 against 9
    // pass, and 9 against 8 fails.
    EXPECT_TRUE(CLEVEL("5", "9"));
    EXPECT_TRUE(CLEVEL("9", "9"));
    EXPECT_FALSE(CLEVEL("9", "8"));
}

TEST(Rights, TokensOfTheLoggedInUser) {
    // The globals are reset before and after so that the codes set here cannot leak into other
    // tests.
    reset_state();
    g().PROGKODE = "M L \\EDP";
    g().MKODEP = "M L \\EDP";
    EXPECT_TRUE(HAS_TOKEN("\\EDP"));
    EXPECT_FALSE(HAS_TOKEN("\\ACC"));
    EXPECT_FALSE(HAS_TOKEN("\\SUPER"));
    g().PROGKODE = "";
    // With PROGKODE empty, the "\SUPER" token is still found, so MKODEP alone is enough for
    // HAS_TOKEN.
    g().MKODEP = "\\SUPER";
    EXPECT_TRUE(HAS_TOKEN("\\SUPER"));
    reset_state();
}

class PassTest : public ShellCoreTest {
protected:
    void SetUp() override {
        ShellCoreTest::SetUp();
        // The columns are NIK, name, branch, department, level, program codes and encoded
        // password. Only ADM carries "\M". U4's ten-character password exercises the entry that
        // ends by itself.
        make_users({
            {"ADM", "ADMIN", "P", "EDP", "9", "M L \\M EDP", PASSWORD_CODE("adm")},
            {"U1", "BUDI", "S", "ACC", "5", "M L I", PASSWORD_CODE("abc")},
            {"U2", "CICI", "", "ACC", "3", "\\SUPER", PASSWORD_CODE("xyz")},
            {"U4", "EKO", "J", "EDP", "4", "M", PASSWORD_CODE("1234567890")},
        });
        // U3 and ADM2 are employees without user rows, so tests can add them or be refused with
        // them.
        make_table(data, "KARYAWAN", karyawan_fields(),
                   {{"ADM", "ADMIN"}, {"U1", "BUDI"}, {"U2", "CICI"}, {"U3", "DEDI"}, {"U4", "EKO"}, {"ADM2", "ADMIN 2"}},
                   {{"KARYAWAN.NTX", "NIK"}});
        make_table(data, "MASTCOS", mastcos_fields(), {{"ACC", "ACCOUNTING"}, {"EDP", "EDP"}, {"GDG", "GUDANG"}},
                   {{"MASTCOS.NTX", "KODE"}});
    }
    // The right check that install_rights may have set is cleared so that later tests run without
    // it.
    void TearDown() override {
        set_right_check({});
        ShellCoreTest::TearDown();
    }
    // Removing the table and its index first means the user table holds exactly the given rows;
    // make_users({}) leaves it empty.
    void make_users(const Rows& rows) {
        std::filesystem::remove(data + "TRANSAK.DBF");
        std::filesystem::remove(data + "TRANSAK.NTX");
        make_table(data, "TRANSAK", transak_fields(), rows, {{"TRANSAK.NTX", "NIK"}});
    }
    // Counts the entries of shown24 that contain t anywhere, so a message shown twice counts
    // twice.
    int count24(const std::string& t) const {
        return static_cast<int>(std::count_if(shown24.begin(), shown24.end(),
                                              [&](const std::string& r) { return r.find(t) != std::string::npos; }));
    }
    // The user's record as stored (deleted rows too): NIK -> field values.
    struct User {
        bool found = false, deleted = false;
        std::string nama, cabang, dept, level, kodeprog, pass;
    };
    // Reads through a private Workspace with hidden deletion turned off, so a deleted row is still
    // reported, with deleted set. The scan is sequential and keeps going after a match, so the
    // last row with the NIK wins. Values are trimmed, which is why the tests compare against a
    // trimmed PASSWORD_CODE.
    User user(const std::string& nik) {
        storage::Workspace w;
        w.set_hide_deleted(false);
        storage::WorkArea& a = w.use(data + "TRANSAK.DBF");
        User u;
        for (a.go_top(); !a.eof(); a.skip(1)) {
            if (trimmed(a.str("NIK")) != nik) continue;
            u.found = true;
            u.deleted = a.deleted();
            u.nama = trimmed(a.str("NAMA"));
            u.cabang = trimmed(a.str("CABANG"));
            u.dept = trimmed(a.str("DEPT"));
            u.level = trimmed(a.str("LEVEL"));
            u.kodeprog = trimmed(a.str("KODEPROG"));
            u.pass = trimmed(a.str("PASS"));
        }
        return u;
    }
};

// ---------------------------------------------------------------------------------
// GETPASS

TEST_F(PassTest, MaskedEntryShowsStarsAndAMarker) {
    std::string while_typing;
    // The capture is overwritten on every present while row 5 shows the marker. It therefore keeps
    // the last screen before the entry ended.
    vs.term->on_present([&] {
        std::string r = vs.term->text(5);
        if (r.find('\xFE') != std::string::npos) while_typing = r.substr(30, 12);
    });
    text("ab");
    // Backspace removes the "b" and Up adds nothing, so the entry reads "ac".
    keys({Backspace, screen::key::Up, 'c'});
    // The last wait showed "**" and the marker after them.
    keys({Enter});
    EXPECT_EQ(GETPASS(5, 30, "6+/5"), "ac");
    EXPECT_EQ(while_typing, "**\xFE         ");
    // After Enter, the stars stay on the row, the marker is gone and the cursor shape is back to
    // normal.
    EXPECT_EQ(screen::scr().row_text(5).substr(30, 10), "**        ");
    EXPECT_EQ(screen::scr().cursor_shape(), screen::CursorShape::Normal);

    text("xy");
    keys({Esc});
    // Esc discards the typed "xy" and returns an empty string.
    EXPECT_EQ(GETPASS(5, 30, "6+/5"), "");

    // The tenth character ends the entry by itself.
    text("1234567890");
    keys({'Z'});
    EXPECT_EQ(GETPASS(5, 30, "6+/5"), "1234567890");
    // The "Z" is still queued because the tenth character ended the entry before it was read.
    EXPECT_FALSE(vs.term->script_empty());
}

// ---------------------------------------------------------------------------------
// KUNCI

TEST_F(PassTest, LoginGivesTheNameAndLeavesTheUserSelected) {
    std::string window;
    vs.term->on_present([&] {
        // The window is dumped once, at the first present where the marker sits at the password
        // position on row 16.
        if (vs.term->text(16).substr(36, 1) == "\xFE" && window.empty()) window = vs.term->dump_text();
    });
    // Filling the screen first lets the later comparison prove that KUNCI puts back every cell it
    // covered.
    screen::scr().fill(0, 0, 24, 79, '.', 0x07);
    const screen::Region before = screen::scr().save_all();
    text("u1");
    keys({Enter});
    text("abc");
    keys({Enter});
    // The lower-case "u1" still finds U1. The name comes back padded to 20 characters.
    EXPECT_EQ(KUNCI("L", "4"), "BUDI" + std::string(16, ' '));
    // After a successful login, TRANSAK is left current on the user's own record and KARYAWAN
    // stays open.
    ASSERT_NE(ws().current(), nullptr);
    EXPECT_EQ(ws().current()->alias(), "TRANSAK");
    EXPECT_EQ(trimmed(ws().current()->str("NIK")), "U1");
    EXPECT_NE(ws().find("KARYAWAN"), nullptr);
    EXPECT_EQ(screen::scr().save_all().cells, before.cells);

    // The window as it stood at the password.
    std::vector<std::string> rows;
    // Each dumped row takes 81 characters, the 80 cells plus a separator, hence the step of 81.
    for (std::size_t p = 0, r = 0; r < 25; ++r) {
        rows.push_back(window.substr(p, 80));
        p += 81;
    }
    EXPECT_NE(rows[7].find("OPERATOR YANG DIIJINKAN"), std::string::npos);
    EXPECT_EQ(rows[8].substr(20, 17), "Kode Program  : L");
    EXPECT_EQ(rows[9].substr(20, 17), "Minimal Level : 4");
    EXPECT_EQ(rows[11].substr(20, 38), "NIK           : U1         Enter = End");
    EXPECT_EQ(rows[12].substr(20, 20), "Nama          : BUDI");
    EXPECT_EQ(rows[13].substr(20, 17), "Kode Cabang   : S");
    EXPECT_EQ(rows[14].substr(20, 19), "Departemen    : ACC");
    EXPECT_EQ(rows[15].substr(20, 17), "Level         : 5");
    EXPECT_EQ(rows[16].substr(20, 15), "Password      :");
    close_all();

    text("U4");
    keys({Enter});
    text("1234567890");  // ten characters: no Enter needed
    // KUNCI_NIK returns the name and the NIK as a pair.
    auto pair = KUNCI_NIK("M", "1");
    EXPECT_EQ(trimmed(pair.first), "EKO");
    EXPECT_EQ(trimmed(pair.second), "U4");
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(PassTest, UnknownEmployeeOrUserIsAskedAgain) {
    text("ZZ");
    // Each unknown NIK costs two keys: one ends the entry and one dismisses the message before the
    // NIK is asked again.
    keys({Enter, Enter});  // not an employee
    text("U3");
    keys({Enter, Enter});  // an employee, not a user
    keys({Enter});         // empty NIK: cancelled
    // Cancelling yields kNoUser, which LOGIN_OK rejects.
    EXPECT_EQ(KUNCI("M", "1"), kNoUser);
    EXPECT_FALSE(LOGIN_OK(kNoUser));
    EXPECT_EQ(count24("Karyawan tidak terdaftar...."), 2);
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(PassTest, MissingRightRefusesBeforeThePassword) {
    // U1 has level 5 and codes "M L I", so "L" at level 6 fails on the level and "EDP" fails on
    // the code. Both are refused right after the NIK, and the second Enter only dismisses the
    // message.
    for (auto [code, level] : {std::pair{"L", "6"}, std::pair{"EDP", "1"}}) {
        shown24.clear();
        close_all();
        text("U1");
        keys({Enter, Enter});
        EXPECT_EQ(KUNCI(code, level), kNoUser) << code << level;
        EXPECT_EQ(count24("Anda tidak berhak menjalankan program ini..."), 1);
        EXPECT_FALSE(vs.term->exhausted());
    }
}

TEST_F(PassTest, ThreeWrongPasswordsRefuse) {
    text("U1");
    keys({Enter});
    // Each wrong password is followed by an extra Enter that dismisses its message. The third
    // failure ends the login.
    for (const char* p : {"bad1", "bad2", "bad3"}) {
        text(p);
        keys({Enter, Enter});
    }
    EXPECT_EQ(KUNCI("M", "1"), kNoUser);
    EXPECT_EQ(count24("Password salah...."), 3);
    EXPECT_FALSE(vs.term->exhausted());

    // Two wrong, then the right one.
    close_all();
    text("U1");
    keys({Enter});
    for (const char* p : {"bad1", "bad2"}) {
        text(p);
        keys({Enter, Enter});
    }
    text("abc");
    keys({Enter});
    EXPECT_EQ(trimmed(KUNCI("M", "1")), "BUDI");
}

TEST_F(PassTest, TypingOverTheWrongPasswordMessageBeginsTheNextAttempt) {
    // "salah2" typed at once over the message: the "s" is the password's first letter.
    text("U1");
    keys({Enter});
    text("bad1");
    keys({Enter});
    text("abc");
    keys({Enter});
    EXPECT_EQ(trimmed(KUNCI("M", "1")), "BUDI");
    EXPECT_EQ(count24("Password salah...."), 1);
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(PassTest, EscCancelsTheLogin) {
    text("U1");
    keys({Enter, Esc});  // Esc at the password
    EXPECT_EQ(KUNCI("M", "1"), kNoUser);
    close_all();
    keys({Esc});  // Esc at the NIK
    EXPECT_EQ(KUNCI("M", "1"), kNoUser);
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(PassTest, WithoutUsersTheFirstOneIsCreatedThenLogsIn) {
    // With no users, KUNCI first runs the administrator form, and the same key script then goes on
    // into the normal login.
    make_users({});
    // The administrator form: NIK, branch, department, level, password twice, codes, save.
    text("ADM");
    keys({Enter});
    text("P");
    text("EDP");
    keys({Enter});
    text("9");
    text("adm");
    keys({Enter});
    text("adm");
    keys({Enter});
    text("M \\M");
    // Enter ends the codes and "S" answers the save question. Per the assertions, "\M" then stays
    // among ADM's codes.
    keys({Enter, 'S', Enter});
    // The login.
    text("ADM");
    keys({Enter});
    text("adm");
    keys({Enter});
    EXPECT_EQ(trimmed(KUNCI("M", "1")), "ADMIN");
    User u = user("ADM");
    EXPECT_EQ(u.level, "9");
    EXPECT_EQ(u.kodeprog, "M \\M");
    EXPECT_EQ(u.cabang, "P");
    EXPECT_EQ(u.dept, "EDP");
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(PassTest, MenuRightCheckAsksForTheLogin) {
    // The right EDP at level 7 is checked before the entry is looked up. U1 is refused without
    // kNotAvailable ever appearing. ADM passes and then gets kNotAvailable because NOSUCHENTRY
    // does not exist.
    install_rights();
    Action a{"NOSUCHENTRY", {}, Right{"EDP", "7"}};
    text("U1");
    keys({Enter, Enter});  // refused: level 5, no EDP
    run_action(a);
    EXPECT_EQ(count24("Anda tidak berhak"), 1);
    EXPECT_EQ(count24(std::string(kNotAvailable)), 0);
    EXPECT_EQ(ws().current(), nullptr);

    text("ADM");
    keys({Enter});
    text("adm");
    keys({Enter, Enter});
    run_action(a);
    EXPECT_EQ(count24(std::string(kNotAvailable)), 1);
    EXPECT_EQ(ws().current(), nullptr);
}

// ---------------------------------------------------------------------------------
// PASS: administrator

TEST_F(PassTest, AdministratorAddsAUser) {
    text("U3");
    keys({Enter});
    text("S");
    text("EDP");
    keys({Enter});
    text("4");
    text("pw3");
    keys({Enter});
    text("pwX");
    // The mismatched repeat shows its message, and the extra Enter dismisses it before the
    // password is asked again.
    keys({Enter, Enter});  // "Ulangi, Password tidak sama...."
    text("pw3");
    keys({Enter});
    text("pw3");
    keys({Enter});
    text("L I");
    keys({Enter, 's', Enter});
    // PASS gets the operator's NIK, level and codes; with "\M" among the codes it runs the
    // administrator branch.
    PASS("ADM", "9", "M L \\M EDP");
    EXPECT_EQ(count24("Ulangi, Password tidak sama...."), 1);
    User u = user("U3");
    ASSERT_TRUE(u.found);
    EXPECT_EQ(u.nama, "DEDI");
    EXPECT_EQ(u.cabang, "S");
    EXPECT_EQ(u.dept, "EDP");
    EXPECT_EQ(u.level, "4");
    EXPECT_EQ(u.kodeprog, "L I");
    EXPECT_EQ(u.pass, trimmed(PASSWORD_CODE("pw3")));
    // PASS leaves no area selected.
    EXPECT_EQ(ws().current(), nullptr);
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(PassTest, EscInTheNewUsersEntriesWritesNothing) {
    text("U3");
    // A single Esc in the branch, department and level entries drops back to the NIK prompt.
    keys({Enter, Esc});  // Esc in the branch, department and level
    text("U3");
    keys({Enter});
    text("S");
    text("EDP");
    keys({Enter});
    text("4");
    keys({Esc});  // Esc at the password
    keys({Enter});
    PASS("ADM", "9", "M L \\M EDP");
    EXPECT_FALSE(user("U3").found);
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(PassTest, AdministratorCorrectsAUserPickingTheDepartmentFromTheLookup) {
    text("U1");
    // "k" picks correction for an existing user, and "G?" opens the department lookup at "G".
    keys({Enter, 'k'});
    text("J");
    text("G?");
    keys({Enter});  // lookup opens at "G"
    keys({Enter});  // takes GUDANG
    text("6");
    text("new");
    keys({Enter});
    text("new");
    // CtrlY clears the old codes before the new ones are typed.
    keys({Enter, screen::key::CtrlY});
    text("M L I T");
    keys({Enter, 'S', Enter});
    PASS("ADM", "9", "M L \\M EDP");
    User u = user("U1");
    EXPECT_EQ(u.cabang, "J");
    EXPECT_EQ(u.dept, "GDG");
    EXPECT_EQ(u.level, "6");
    EXPECT_EQ(u.kodeprog, "M L I T");
    EXPECT_EQ(u.pass, trimmed(PASSWORD_CODE("new")));
    // The name is not among the edited entries and stays as stored.
    EXPECT_EQ(u.nama, "BUDI");
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(PassTest, AdministratorDeletesAUserAfterAskingFirst) {
    // Answered "T": nothing happens.
    text("U2");
    // "H" asks for deletion, and "T" declines it.
    keys({Enter, 'H', 'T', Enter});
    PASS("ADM", "9", "M L \\M EDP");
    EXPECT_EQ(count24("(Y/T)"), 1);
    EXPECT_FALSE(user("U2").deleted);

    // Answered "Y": deleted at once, even though the save question gets "B".
    text("U2");
    // After "y" the row is deleted at once, so the "B" answer at the save question cannot undo it.
    keys({Enter, 'H', 'y', 'B', Enter});
    PASS("ADM", "9", "M L \\M EDP");
    User u = user("U2");
    EXPECT_TRUE(u.found);
    EXPECT_TRUE(u.deleted);
    EXPECT_FALSE(vs.term->exhausted());
    // A deleted user can no longer log in.
    text("U2");
    // A deleted user counts as unknown; the two Enters after the NIK dismiss the message and then
    // cancel at the empty NIK.
    keys({Enter, Enter, Enter});
    EXPECT_EQ(KUNCI("M", "1"), kNoUser);
    EXPECT_EQ(count24("Karyawan tidak terdaftar...."), 1);
}

TEST_F(PassTest, AdministratorCannotDeleteHimselfNorStopBeingTheLastAdministrator) {
    text("ADM");
    // Deleting the user currently running PASS is refused with its own message.
    keys({Enter, 'H', Enter});
    // Level 5 for himself, the only administrator: refused at the save.
    text("ADM");
    keys({Enter, 'K'});
    text("P");
    text("EDP");
    keys({Enter});
    text("5");
    text("adm");
    keys({Enter});
    text("adm");
    // Lowering ADM to level 5 would leave no level-9 administrator, so the save is refused and the
    // stored level stays 9.
    keys({Enter, Enter, 'S', Enter});
    keys({Enter});
    PASS("ADM", "9", "M L \\M EDP");
    EXPECT_EQ(count24("User yang sedang dipakai tidak dapat dihapus...."), 1);
    EXPECT_EQ(count24("Administrator terakhir"), 1);
    User u = user("ADM");
    EXPECT_FALSE(u.deleted);
    EXPECT_EQ(u.level, "9");
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(PassTest, OtherAdministratorsAndUnknownEmployeesAreNotTouched) {
    make_users({{"ADM", "ADMIN", "P", "EDP", "9", "M \\M", PASSWORD_CODE("adm")},
                {"ADM2", "ADMIN 2", "P", "EDP", "9", "\\M", PASSWORD_CODE("adm2")}});
    // A second administrator's NIK is passed over without a message or the correction menu.
    text("ADM2");
    keys({Enter});  // skipped silently: back to the NIK
    text("ZZ");
    keys({Enter, Enter});  // "Karyawan tidak terdaftar..."
    keys({Esc});
    PASS("ADM", "9", "M \\M");
    EXPECT_EQ(count24("K)oreksi"), 0);
    EXPECT_EQ(count24("Karyawan tidak terdaftar..."), 1);
    EXPECT_TRUE(user("ADM2").found);
    EXPECT_FALSE(vs.term->exhausted());
}

// ---------------------------------------------------------------------------------
// PASS: own password

TEST_F(PassTest, UserChangesHisOwnPassword) {
    // A user without "\M" goes through old password, new password and repeat. A mismatch returns
    // to the old-password question.
    text("abc");
    keys({Enter});
    text("x1");
    keys({Enter});
    text("x2");
    keys({Enter, Enter});  // differ: back to the old password
    text("abc");
    keys({Enter});
    text("baru");
    keys({Enter});
    text("baru");
    keys({Enter, 'S'});
    PASS("U1", "5", "M L I");
    EXPECT_EQ(count24("Ulangi, Password tidak sama...."), 1);
    EXPECT_EQ(user("U1").pass, trimmed(PASSWORD_CODE("baru")));
    EXPECT_FALSE(vs.term->exhausted());

    // A level-9 user without "\M" is an ordinary user too; a wrong old password ends it.
    text("salah");
    keys({Enter, Enter});
    PASS("ADM", "9", "M L EDP");
    EXPECT_EQ(count24("Anda tidak berhak mengubah password user tersebut"), 1);
    EXPECT_EQ(user("ADM").pass, trimmed(PASSWORD_CODE("adm")));
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(PassTest, DepartmentCheck) {
    // MASTCOS is opened under the alias "center" and indexed, and KARYAWAN is then opened after it
    // so it is current.
    ASSERT_TRUE(BUKAFILE("mastcos", false, 5, "center"));
    ASSERT_TRUE(SETINDEX("mastcos"));
    ASSERT_TRUE(BUKAFILE("KARYAWAN", false, 5));
    std::string code = "ACC   ";
    // A known code prints code and name at row 3, column 10, and leaves the caller's area current.
    EXPECT_TRUE(DEPARTEMEN(code, 3, 10, "w/n"));
    EXPECT_EQ(screen::scr().row_text(3).substr(10, 20), "ACC    - ACCOUNTING ");
    EXPECT_EQ(ws().current()->alias(), "KARYAWAN");
    code = "XYZ";
    keys({Enter});
    EXPECT_FALSE(DEPARTEMEN(code, 3, 10, "w/n"));
    EXPECT_EQ(count24("Data tidak ada...."), 1);
    // CARIDEPT returns the department's name, or an empty string for an unknown code.
    EXPECT_EQ(trimmed(CARIDEPT("EDP")), "EDP");
    EXPECT_EQ(CARIDEPT("XYZ"), "");
    // Empty: the lookup; Esc leaves the field open.
    code = "";
    keys({Esc});
    // An empty code opens the lookup, and leaving it with Esc makes DEPARTEMEN fail.
    EXPECT_FALSE(DEPARTEMEN(code, 3, 10, "w/n"));
}

}  // namespace
