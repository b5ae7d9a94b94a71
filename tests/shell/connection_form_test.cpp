// The connection set-up on the virtual screen: the form, "Piutang.ini" written and read
// back, the Esc paths, an unreachable data directory and unreadable files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "screen/virtual.h"
#include "shell/program_start.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "support/tempdir.h"

namespace {

namespace key = screen::key;

// Reads the whole file in binary mode, so the ini text can be compared byte for byte.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Each test runs in its own working directory, because LISENSI reads and writes Piutang.ini there.
// Each also gets a separate data directory to type into the form. Every presented screen is saved
// as text, so after the call returns a test can check what was shown and in what order.
class Lisensi : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        // Changing the process's directory is what makes ini() the file LISENSI uses. TearDown
        // restores it so later tests are unaffected.
        std::filesystem::current_path(cwd_.path());
        data_ = data_dir_.path();
        // Clears globals and work areas so values left by an earlier test cannot satisfy these
        // checks.
        data::reset_state();
        data::reset_workspace();
        // Picks the colour palette; LisensiForm checks the monochrome one.
        shell::set_palette(true);
        vs_.term->on_present([this] { shots_.push_back(vs_.term->dump_text()); });
    }
    void TearDown() override { std::filesystem::current_path(old_cwd_); }

    // Input is queued on the terminal before the routine under test runs, and then consumed in
    // order.
    void type(const std::string& text) { vs_.term->push_text(text); }
    void key(int k) { vs_.term->push_key(k); }
    // Types a value of the form and Enter.
    void entry(const std::string& text) {
        type(text);
        key(key::Enter);
    }
    bool shown(const std::string& text) const {
        for (const auto& s : shots_)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    // Index of the first screen showing the text; -1 when none.
    long first_shot(const std::string& text) const {
        for (std::size_t i = 0; i < shots_.size(); ++i)
            if (shots_[i].find(text) != std::string::npos) return static_cast<long>(i);
        return -1;
    }
    std::string ini() const { return cwd_.path() + "/Piutang.ini"; }

    testsupport::TempDir cwd_, data_dir_;
    std::string data_;
    std::filesystem::path old_cwd_;
    screen::VirtualScreen vs_;
    std::vector<std::string> shots_;
};

TEST_F(Lisensi, FirstStartAsksAndTheNextStartReadsTheSameValues) {
    entry("SRV01");
    entry(data_);
    entry("budi");
    // 'p', 'z', Backspace, 'w' leaves "pw", which read_connection later returns as the password.
    type("pz");
    key(key::Backspace);
    entry("w");
    // The queued answers fill the fields in order: server, directory, user and password.
    ASSERT_TRUE(shell::LISENSI());
    EXPECT_FALSE(vs_.term->exhausted());

    // The form as it stood before the first key.
    const long form = first_shot(" Aplikasi Piutang");
    ASSERT_GE(form, 0);
    std::istringstream rows(shots_[static_cast<std::size_t>(form)]);
    std::vector<std::string> r;
    for (std::string line; std::getline(rows, line);) r.push_back(line);
    // A saved screen has 25 rows.
    ASSERT_EQ(r.size(), 25u);
    EXPECT_EQ(r[7].substr(8, 17), " Aplikasi Piutang");
    EXPECT_EQ(r[9].substr(8, 12), "    SerVer :");
    EXPECT_EQ(r[10].substr(8, 12), " Direktory :");
    EXPECT_EQ(r[11].substr(8, 12), "      User :");
    EXPECT_EQ(r[12].substr(8, 12), "  Password :");
    EXPECT_EQ(r[9].substr(20, 10), "-         ");
    EXPECT_EQ(r[6].substr(7, 2), "\xDA\xC4");  // the frame's corner at row 6, column 7
    EXPECT_EQ(r[14].substr(72, 2), "\xC4\xD9");  // and at row 14, column 73

    EXPECT_EQ(data::g().SERVER, "SRV01");
    // DRVDATA is the typed directory with a backslash appended.
    EXPECT_EQ(data::g().DRVDATA, data_ + "\\");
    const std::string text = slurp(ini());
    EXPECT_EQ(text.rfind("; Start comment\n", 0), 0u) << text;
    EXPECT_NE(text.find("; End comment"), std::string::npos);
    EXPECT_NE(text.find("[SourceData]"), std::string::npos);
    EXPECT_NE(text.find("Database=" + data_ + "\n"), std::string::npos);
    EXPECT_NE(text.find("Desc=Aplikasi Piutang"), std::string::npos);
    EXPECT_NE(text.find("Ver=Version (2018)"), std::string::npos);
    EXPECT_EQ(text.find("SRV01"), std::string::npos) << "the host is stored enciphered";
    EXPECT_EQ(text.find("budi"), std::string::npos);
    // read_connection reverses the stored form, so each field comes back as typed.
    auto c = shell::read_connection(ini());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->server, "SRV01");
    EXPECT_EQ(c->user, "budi");
    EXPECT_EQ(c->password, "pw");
    EXPECT_EQ(c->directory, data_);

    // The next start reads the file: no form, the same values.
    data::reset_state();
    shots_.clear();
    ASSERT_TRUE(shell::LISENSI());
    EXPECT_FALSE(shown("Aplikasi Piutang"));
    EXPECT_FALSE(vs_.term->exhausted());
    EXPECT_EQ(data::g().SERVER, "SRV01");
    EXPECT_EQ(data::g().DRVDATA, data_ + "\\");
    EXPECT_EQ(slurp(ini()), text) << "a start that reads the file never writes it";
}

TEST_F(Lisensi, EmptyUserAndPasswordAreWrittenEmpty) {
    entry("SRV");
    entry(data_);
    key(key::Enter);
    key(key::Enter);
    ASSERT_TRUE(shell::LISENSI());
    auto c = shell::read_connection(ini());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->user, "");
    EXPECT_EQ(c->password, "");
    EXPECT_EQ(data::g().DRVDATA, data_ + "\\");
}

TEST_F(Lisensi, DirectoryWithClosingBackslashIsKeptAsTyped) {
    entry("SRV");
    entry(data_ + "\\");
    key(key::Enter);
    key(key::Enter);
    ASSERT_TRUE(shell::LISENSI());
    // No check is made for a backslash already present: one more is appended, giving two.
    EXPECT_EQ(data::g().DRVDATA, data_ + "\\\\");
}

TEST_F(Lisensi, EscInTheServerEntryFailsAndTheProgramRefuses) {
    // Esc leaves the server empty. The remaining fields are still asked, and their queued answers
    // are consumed.
    key(key::Esc);  // server
    entry(data_);
    entry("u");
    entry("p");
    key(key::Enter);  // "setup data connection fail"
    key(key::Enter);  // the refusal
    shell::MULAI();
    EXPECT_FALSE(vs_.term->exhausted());
    const long fail = first_shot("setup data connection fail");
    const long refusal = first_shot("\"anda tidak berhak menggunakan program ini\"");
    ASSERT_GE(fail, 0);
    ASSERT_GE(refusal, 0);
    // The failure alert comes before the refusal on screen.
    EXPECT_LT(fail, refusal);
    EXPECT_FALSE(std::filesystem::exists(ini())) << "nothing is written";
    EXPECT_TRUE(data::g().DRVDATA.empty());
}

TEST_F(Lisensi, EmptyDirectoryFailsToo) {
    entry("SRV");
    // An empty directory fails the set-up, just as an empty server does. Two Enters cover user and
    // password, and the fourth dismisses the alert.
    key(key::Enter);
    key(key::Enter);
    key(key::Enter);
    key(key::Enter);  // the alert
    EXPECT_FALSE(shell::LISENSI());
    EXPECT_TRUE(shown("setup data connection fail"));
    EXPECT_FALSE(std::filesystem::exists(ini()));
}

TEST_F(Lisensi, UnreachableDataDirectoryEndsTheProgramWithAClearMessage) {
    const std::string missing = data_ + "/tidak-ada";
    // The file itself is readable, so no form appears; only the directory it names cannot be
    // opened.
    ASSERT_TRUE(shell::write_connection(ini(), shell::Connection{"SRV", "u", "p", missing}));
    key(key::Enter);  // the message, and the program ends
    shell::MULAI();
    EXPECT_FALSE(vs_.term->exhausted());
    // Every queued key was consumed, so the single Enter was taken by the message.
    EXPECT_TRUE(vs_.term->script_empty());
    EXPECT_FALSE(shown("Aplikasi Piutang"));
    EXPECT_GE(first_shot("Direktori data " + missing + " tidak dapat dibuka"), 0);
    // Only the clear message: the refusal would blame the user's rights.
    EXPECT_LT(first_shot("anda tidak berhak menggunakan program ini"), 0);
    EXPECT_TRUE(data::g().DRVDATA.empty());
}

TEST_F(Lisensi, AnUnreadableFileAsksAgainThroughTheForm) {
    const std::string good_host = "Host_ID=" + std::string("41") + "\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no SourceData section", "; Start comment\nDesc=Aplikasi Piutang\n; End comment\n"},
        {"a key missing", "[SourceData]\nHost_ID=41\nUser_ID=\nDatabase=" + data_ + "\n"},
        {"a value that is not hexadecimal", "[SourceData]\nHost_ID=ZZ\nUser_ID=\nPass_ID=\nDatabase=" + data_ + "\n"},
        {"an odd number of digits", "[SourceData]\nHost_ID=414\nUser_ID=\nPass_ID=\nDatabase=" + data_ + "\n"},
    };
    // Each file is unreadable for a different reason. In every case the form must ask again and
    // write a file that reads back.
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        {
            // The inner scope closes the file before LISENSI opens it.
            std::ofstream(ini(), std::ios::binary) << content;
        }
        data::reset_state();
        shots_.clear();
        entry("BARU");
        entry(data_);
        key(key::Enter);
        key(key::Enter);
        ASSERT_TRUE(shell::LISENSI());
        EXPECT_TRUE(shown(" Aplikasi Piutang"));
        EXPECT_EQ(data::g().SERVER, "BARU");
        auto c = shell::read_connection(ini());
        ASSERT_TRUE(c) << "the form wrote a readable file";
        EXPECT_EQ(c->server, "BARU");
    }
}

// A "Piutang.ini" far past the size of a settings file is refused with its message and
// not read whole; the form then asks for the connection as for any unreadable file.
TEST_F(Lisensi, AFileFarTooBigIsRefusedByNameAndAskedAgain) {
    // Creates an empty file, then extends it to 200 << 20 = 209,715,200 bytes without writing
    // them. That is far above the 1 MB limit named in the message.
    std::ofstream(ini(), std::ios::binary).close();
    std::filesystem::resize_file(ini(), 200u << 20);
    key(key::Enter);  // the message
    entry("BARU");
    entry(data_);
    key(key::Enter);
    key(key::Enter);
    ASSERT_TRUE(shell::LISENSI());
    EXPECT_FALSE(vs_.term->exhausted());
    const long refused = first_shot("Piutang.ini terlalu besar: lebih dari 1 MB, tidak dibaca");
    ASSERT_GE(refused, 0);
    // The form appears only after the refusal.
    EXPECT_GT(first_shot(" Aplikasi Piutang"), refused);
    auto c = shell::read_connection(ini());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->server, "BARU");
}

// The file holds the connection's user and password: owner-only when first written,
// and again when the form rewrites one that others could read, whatever the umask.
TEST_F(Lisensi, TheFileIsReadableByItsOwnerOnly) {
    auto mode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(ini().c_str(), &st), 0);
        // Keeps the permission bits together with the setuid, setgid and sticky bits, so any extra
        // bit would fail the 0600 check.
        return st.st_mode & 07777;
    };
    // With umask 0, a file created with default permissions would come out readable by others, so
    // 0600 here shows the mode is set explicitly.
    const mode_t old_mask = ::umask(0);
    entry("SRV");
    entry(data_);
    entry("budi");
    entry("rahasia");
    ASSERT_TRUE(shell::LISENSI());
    EXPECT_EQ(mode(), 0600u);

    // An unreadable file left world-readable by an older program: the form writes it anew.
    {
        std::ofstream(ini(), std::ios::binary) << "[SourceData]\nHost_ID=ZZ\n";
    }
    // The file is readable by others before the form rewrites it.
    ASSERT_EQ(::chmod(ini().c_str(), 0644), 0);
    data::reset_state();
    entry("BARU");
    entry(data_);
    entry("budi");
    entry("lain");
    ASSERT_TRUE(shell::LISENSI());
    ::umask(old_mask);
    EXPECT_EQ(mode(), 0600u);
    auto c = shell::read_connection(ini());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->password, "lain");
    // No leftover file with ".tmp" in its name may remain beside Piutang.ini after the rewrite.
    for (const auto& e : std::filesystem::directory_iterator(cwd_.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Esc returns an empty string but leaves the typed characters on screen. F2, the arrow keys and
// key code 200 are skipped, and entries have no length limit.
TEST_F(Lisensi, LineEntryKeys) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::string result;
        std::string row;  // the 12 columns at the place afterwards
    };
    const std::vector<Case> cases = {
        {"plain text", {'a', 'B', '1', key::Enter}, "aB1", "aB1       "},
        {"backspace at an empty entry does nothing", {key::Backspace, 'x', key::Enter}, "x", "x         "},
        {"backspace removes the last character", {'a', 'b', key::Backspace, 'c', key::Enter}, "ac", "ac        "},
        {"Esc gives an empty text", {'a', 'b', key::Esc}, "", "ab        "},
        {"other keys are ignored", {key::F2, 'a', key::Left, key::Up, 200, 'b', key::Enter}, "ab", "ab        "},
        {"no length limit", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', key::Enter}, "0123456789AB",
         "0123456789AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the screen makes the row check reflect this case only.
        screen::scr().clear();
        vs_.term->push_pause(std::chrono::seconds(5));  // idle seconds never end the entry
        vs_.term->push_keys(c.keys);
        // The entry sits at row 3, column 20, which is where row_text(3) is read from below.
        EXPECT_EQ(shell::ENTERPASWORD(3, 20, "W+/bg"), c.result);
        EXPECT_FALSE(vs_.term->exhausted());
        EXPECT_EQ(screen::scr().row_text(3).substr(20, c.row.size()), c.row);
        // The cursor shape is Normal after every case, Esc included.
        EXPECT_EQ(screen::scr().cursor_shape(), screen::CursorShape::Normal);
    }
}

// Builds its own colour or monochrome screen, so it uses its own directory instead of the fixture.
TEST(LisensiForm, ColourOfTheFormFollowsTheScreen) {
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "monochrome");
        testsupport::TempDir cwd;
        const auto old = std::filesystem::current_path();
        std::filesystem::current_path(cwd.path());
        screen::VirtualScreen vs(colour);
        data::reset_state();
        shell::set_palette(vs.screen->has_colour());
        EXPECT_EQ(data::g().WARNA[1], colour ? "W/b" : "W/bg");
        // Esc answers each of the four fields, and Enter dismisses the failure alert, so
        // SETCONNECTIONDATA returns false.
        vs.term->push_keys({key::Esc, key::Esc, key::Esc, key::Esc, key::Enter});
        std::string server, user, password, directory;
        EXPECT_FALSE(shell::SETCONNECTIONDATA(server, user, password, directory));
        // The working directory is restored before the checks; the screen still holds the form's
        // attributes and text.
        std::filesystem::current_path(old);
        EXPECT_EQ(screen::scr().at(8, 10).attr, screen::parse_attr(colour ? "W+/bg" : "W/w"));
        EXPECT_EQ(screen::scr().at(7, 9).ch, 'A');
    }
}

}  // namespace
