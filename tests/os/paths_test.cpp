/*
 * Tests the os path helpers. to_local maps drive-letter and UNC backslash paths to local paths
 * under two configurable roots, and join and with_separator build paths by plain concatenation.
 * fit_path shortens a path for a message, and find_nocase and resolve_nocase look names up on disk
 * ignoring case. The Paths fixture sets both roots before each test and clears them afterwards, so
 * the default roots apply again elsewhere.
 */
#include "os/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "os_fixture.h"

namespace {

// The roots are global state in os, so TearDown must reset them or the mappings would leak into
// other tests.
class Paths : public ::testing::Test {
protected:
    void SetUp() override {
        os::set_drive_root("/home/u/piutang");
        os::set_share_root("/mnt/shares");
    }
    void TearDown() override {
        os::set_drive_root("");
        os::set_share_root("");
    }
};

TEST_F(Paths, MapsOriginalStyleToLocal) {
    // A drive letter becomes an upper-case directory under the drive root, and a path starting
    // with "\" lands on drive C. "\\server\share" goes under the share root, with a doubled
    // closing backslash collapsed. Relative and already local paths only have backslashes turned
    // into slashes.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\tmplap", "/home/u/piutang/C/tmplap"},
        {"c:\\BACKUP\\PIUT\\", "/home/u/piutang/C/BACKUP/PIUT/"},
        {"C:\\BACKUP\\PIUT\\Senin", "/home/u/piutang/C/BACKUP/PIUT/Senin"},
        {"d:\\data", "/home/u/piutang/D/data"},
        {"C:", "/home/u/piutang/C"},
        {"C:\\", "/home/u/piutang/C/"},
        {"C:tmplap", "/home/u/piutang/C/tmplap"},
        {"\\tmplap\\I01", "/home/u/piutang/C/tmplap/I01"},
        {"\\\\srv\\data\\piutang\\", "/mnt/shares/srv/data/piutang/"},
        {"\\\\srv\\data", "/mnt/shares/srv/data"},
        {"\\\\srv\\data\\piutang\\\\", "/mnt/shares/srv/data/piutang/"},  // doubled closing "\"
        {"dir\\file.dbf", "dir/file.dbf"},
        {"dir\\sub\\", "dir/sub/"},
        {"lap01", "lap01"},
        {"lap01.dbf", "lap01.dbf"},
        {"/var/data/piutang/", "/var/data/piutang/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os::to_local(c.in), c.out) << c.in;
        // Mapping the output again must change nothing, so to_local can safely be applied to a
        // path that is already local.
        EXPECT_EQ(os::to_local(os::to_local(c.in)), c.out) << "mapping twice: " << c.in;
    }
}

TEST_F(Paths, DefaultRootsAreUnderHomeAndMnt) {
    // Empty roots select the defaults: $HOME/piutang for drives and /mnt for shares.
    os::set_drive_root("");
    os::set_share_root("");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(os::to_local("C:\\tmplap"), std::string(home) + "/piutang/C/tmplap");
    EXPECT_EQ(os::to_local("\\\\server\\share\\data\\"), "/mnt/server/share/data/");
}

TEST_F(Paths, JoinConcatenatesAsTheOriginal) {
    struct Case {
        const char* dir;
        const char* file;
        const char* out;
    } cases[] = {
        {"\\\\srv\\data\\", "PIUTANG", "\\\\srv\\data\\PIUTANG"},
        {"\\\\srv\\data", "PIUTANG", "\\\\srv\\data\\PIUTANG"},
        {"C:", "tmplap", "C:tmplap"},
        {"", "lap01.dbf", "lap01.dbf"},
        {"/var/data/", "GIRO.DBF", "/var/data/GIRO.DBF"},
    };
    // A backslash is added after a share path lacking one; none is added after a trailing
    // separator, after a bare drive, or to an empty directory.
    for (const auto& c : cases) EXPECT_EQ(os::join(c.dir, c.file), c.out) << c.dir << " + " << c.file;
    EXPECT_EQ(os::with_separator("C:\\tmplap"), "C:\\tmplap\\");
    EXPECT_EQ(os::with_separator("C:\\tmplap\\"), "C:\\tmplap\\");
}

TEST_F(Paths, APathInAMessageIsShortenedInItsMiddle) {
    struct Case {
        const char* path;
        std::size_t width;
        const char* out;
    } cases[] = {
        {"/srv/kantor/piutang/DATA/PIUTANG.DBF", 80, "/srv/kantor/piutang/DATA/PIUTANG.DBF"},
        {"/srv/kantor/piutang/DATA/PIUTANG.DBF", 25, "/srv/.../DATA/PIUTANG.DBF"},
        {"/srv/kantor/piutang/DATA/PIUTANG.DBF", 24, "/srv/.../PIUTANG.DBF"},
        {"/srv/kantor/piutang/DATA/PIUTANG.DBF", 12, ".../PIUTANG.DBF"},  // the name stays whole
        {"C:\\DATA\\KANTOR\\PIUTANG.DBF", 20, "C:\\...\\PIUTANG.DBF"},
        {"DATA/KANTOR/PIUTANG.DBF", 16, ".../PIUTANG.DBF"},
        {"PIUTANG.DBF", 5, "PIUTANG.DBF"},
    };
    // fit_path replaces middle directories with "..." while keeping the root and the file name. At
    // width 25, "/srv/" + "..." + "/DATA/" + "PIUTANG.DBF" is exactly 25 characters. At 24 DATA
    // goes, and at 12 the root goes too. The name is never cut, so ".../PIUTANG.DBF" (15) exceeds
    // 12, and a bare name is returned unchanged.
    for (const auto& c : cases) EXPECT_EQ(os::fit_path(c.path, c.width), c.out) << c.path << " in " << c.width;
}

TEST_F(Paths, FindsNamesInAnyCase) {
    ostest::Scratch dir;
    dir.write("PIUTANG.DBF", "x");
    std::filesystem::create_directories(dir.file("Sub/Deeper"));
    dir.write("Sub/Deeper/Giro.Ntx", "y");

    // find_nocase returns the stored spelling joined to the directory, or nothing when no name
    // matches.
    auto hit = os::find_nocase(dir.path(), "piutang.dbf");
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, dir.file("PIUTANG.DBF"));
    EXPECT_FALSE(os::find_nocase(dir.path(), "piutang.ntx"));

    // resolve_nocase corrects the case of every level that exists; from the first missing level
    // on, the given spelling is kept.
    EXPECT_EQ(os::resolve_nocase(dir.path() + "/sub/DEEPER/giro.ntx"), dir.file("Sub/Deeper/Giro.Ntx"));
    // A missing name is kept as given after the levels that exist.
    EXPECT_EQ(os::resolve_nocase(dir.path() + "/SUB/new/File.txt"), dir.file("Sub/new/File.txt"));
    // A trailing slash survives resolution.
    EXPECT_EQ(os::resolve_nocase(dir.path() + "/sub/"), dir.file("Sub/"));
}

TEST_F(Paths, ExactNameWinsOverOtherCases) {
    ostest::Scratch dir;
    dir.write("giro.dbf", "a");
    dir.write("GIRO.DBF", "b");
    // When two names differ only in case, the exact spelling wins over the other one.
    EXPECT_EQ(*os::find_nocase(dir.path(), "GIRO.DBF"), dir.file("GIRO.DBF"));
    EXPECT_EQ(*os::find_nocase(dir.path(), "giro.dbf"), dir.file("giro.dbf"));
}

}  // namespace
