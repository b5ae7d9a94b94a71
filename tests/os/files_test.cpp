/*
 * Exercises the os file operations against a scratch directory: copying, renaming, erasing,
 * existence checks, directory creation, wildcard listing, and size and time queries. Each test
 * writes files through the Scratch fixture, calls an os function, then checks the result both
 * through the fixture and directly through std::filesystem. Checking std::filesystem directly
 * shows that a name given in another case reuses the existing file rather than creating a second
 * one. One test points the drive root at the scratch directory and restores it in a destructor, so
 * later tests see the default root again.
 */
#include "os/files.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "os/paths.h"
#include "os_fixture.h"

namespace {

// Keeps the names in the order list_dir returned them, so the comparisons below also check the
// ordering.
std::vector<std::string> names(const std::vector<os::DirEntry>& v) {
    std::vector<std::string> out;
    for (const auto& e : v) out.push_back(e.name);
    return out;
}

TEST(Files, CopyOverwritesAndReportsMissingSource) {
    ostest::Scratch d;
    d.write("SRC.DBF", "new contents");
    d.write("DST.DBF", "old and longer contents");
    // The target is longer than the source, so reading back exactly the shorter text shows the old
    // tail was truncated.
    auto st = os::copy_file(d.file("SRC.DBF"), d.file("DST.DBF"));
    EXPECT_TRUE(st) << st.message;
    EXPECT_EQ(d.read("DST.DBF"), "new contents");

    // Target named in another case is the same file, as on the original's disks.
    d.write("SRC.DBF", "third");
    EXPECT_TRUE(os::copy_file(d.file("src.dbf"), d.file("dst.dbf")));
    EXPECT_EQ(d.read("DST.DBF"), "third");
    // Only the upper-case file exists afterwards: the lower-case target resolved to the existing
    // name instead of creating a new file.
    EXPECT_FALSE(std::filesystem::exists(d.file("dst.dbf")));

    auto missing = os::copy_file(d.file("NONE.DBF"), d.file("X.DBF"));
    EXPECT_FALSE(missing);
    // The failure message names the missing source, and no target file is created when the source
    // is absent.
    EXPECT_NE(missing.message.find("NONE.DBF"), std::string::npos) << missing.message;
    EXPECT_FALSE(std::filesystem::exists(d.file("X.DBF")));

    // Copying a file onto itself is refused, and its contents stay intact rather than being
    // truncated.
    EXPECT_FALSE(os::copy_file(d.file("SRC.DBF"), d.file("SRC.DBF")));  // onto itself
    EXPECT_EQ(d.read("SRC.DBF"), "third");
}

TEST(Files, CopyThroughOriginalStylePaths) {
    ostest::Scratch d;
    os::set_drive_root(d.path());
    // The destructor runs on every exit from the test, including a failed ASSERT, so the drive
    // root returns to the default for the tests that follow.
    struct Restore {
        ~Restore() { os::set_drive_root(""); }
    } restore;
    ASSERT_TRUE(os::make_dirs("C:\\BACKUP\\PIUT\\Senin\\"));
    d.write("C/PIUTANG.DBF", "rows");
    // Both paths use backslashes and mixed case; with the drive root set, "C:" maps to the C
    // subdirectory of the scratch path, as the read below shows.
    EXPECT_TRUE(os::copy_file("C:\\piutang.dbf", "c:\\BACKUP\\PIUT\\Senin\\PIUTANG.DBF"));
    EXPECT_EQ(d.read("C/BACKUP/PIUT/Senin/PIUTANG.DBF"), "rows");
    // Each directory level is resolved in any case, and the returned name keeps the spelling
    // stored on disk.
    auto listed = os::list_dir("c:\\backup\\piut\\SENIN\\", "*.dbf");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "PIUTANG.DBF");
}

TEST(Files, RenameEraseExists) {
    ostest::Scratch d;
    d.write("GIRO.dbf", "live");
    d.write("Gbaru.dbf", "new");

    // The target exists: refused, both files untouched.
    auto st = os::rename_file(d.file("Gbaru.dbf"), d.file("giro.DBF"));
    EXPECT_FALSE(st);
    // GIRO.dbf keeps its content, so the lower-case target was recognised as existing and the
    // refusal happened before anything moved.
    EXPECT_EQ(d.read("GIRO.dbf"), "live");

    EXPECT_TRUE(os::rename_file(d.file("GIRO.dbf"), d.file("OldGIRO.dbf")));
    // The previous rename freed the name GIRO.dbf, and the source given as gbaru.DBF still finds
    // Gbaru.dbf.
    EXPECT_TRUE(os::rename_file(d.file("gbaru.DBF"), d.file("GIRO.dbf")));
    EXPECT_EQ(d.read("GIRO.dbf"), "new");
    EXPECT_EQ(d.read("OldGIRO.dbf"), "live");

    // A change of case only.
    EXPECT_TRUE(os::rename_file(d.file("OldGIRO.dbf"), d.file("OLDGIRO.DBF")));
    EXPECT_TRUE(std::filesystem::exists(d.file("OLDGIRO.DBF")));
    // A rename that only changes case must not be taken for "target exists"; afterwards only the
    // new spelling remains.
    EXPECT_FALSE(std::filesystem::exists(d.file("OldGIRO.dbf")));

    EXPECT_TRUE(os::exists(d.file("oldgiro.dbf")));
    EXPECT_TRUE(os::erase_file(d.file("OldGiro.Dbf")));
    EXPECT_FALSE(os::exists(d.file("OLDGIRO.DBF")));
    // Once the file is gone, both erasing it and renaming it fail.
    EXPECT_FALSE(os::erase_file(d.file("OLDGIRO.DBF")));
    EXPECT_FALSE(os::rename_file(d.file("OLDGIRO.DBF"), d.file("X.DBF")));
}

TEST(Files, MakeDirsCreatesEveryLevel) {
    ostest::Scratch d;
    EXPECT_TRUE(os::make_dirs(d.file("a/b/c")));
    EXPECT_TRUE(os::is_directory(d.file("a/b/c")));
    // A/B matches the existing a/b in another case, so make_dirs succeeds without creating a
    // second tree.
    EXPECT_TRUE(os::make_dirs(d.file("A/B")));  // exists in another case
    EXPECT_FALSE(std::filesystem::exists(d.file("A")));
    d.write("plain", "x");
    // Creation fails when one level of the path is a regular file.
    EXPECT_FALSE(os::make_dirs(d.file("plain/sub")));
}

TEST(Files, ListsWithAPatternInAnyCase) {
    ostest::Scratch d;
    d.write("PIUTANG.DBF", "12345");
    d.write("giro.dbf", "1");
    d.write("Relasi.Dbf", "");
    d.write("PIUTANG1.NTX", "x");
    d.write("README", "x");
    std::filesystem::create_directories(d.file("SUB.DBF"));  // a directory is not listed

    // Names come sorted by byte value, so upper-case names precede "giro.dbf"; the pattern matches
    // in any case, and the SUB.DBF directory is left out.
    EXPECT_EQ(names(os::list_dir(d.path(), "*.DBF")), (std::vector<std::string>{"PIUTANG.DBF", "Relasi.Dbf", "giro.dbf"}));
    EXPECT_EQ(names(os::list_dir(d.path(), "*.ntx")), std::vector<std::string>{"PIUTANG1.NTX"});
    EXPECT_EQ(names(os::list_dir(d.path(), "p?UTANG*")), (std::vector<std::string>{"PIUTANG.DBF", "PIUTANG1.NTX"}));
    // "*.*" also matches README, so all five regular files are counted.
    EXPECT_EQ(os::list_dir(d.path(), "*.*").size(), 5u);  // also the name without a dot

    auto v = os::list_dir(d.path(), "piutang.dbf");
    ASSERT_EQ(v.size(), 1u);
    // The size is the byte count of "12345".
    EXPECT_EQ(v[0].size, 5u);
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The file was just written, so its local modification year must equal the current local year.
    EXPECT_EQ(v[0].modified.year, tm.tm_year + 1900);
    // time() yields eight characters, as in "13:05:09".
    EXPECT_EQ(v[0].modified.time().size(), 8u);

    std::string err;
    // A missing directory yields an empty list and fills the optional error string.
    EXPECT_TRUE(os::list_dir(d.file("nowhere"), "*", &err).empty());
    EXPECT_FALSE(err.empty());
}

TEST(Files, WildcardMatching) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.DBF", "piutang.dbf", true},   {"*.DBF", "piutang.dbf.bak", false}, {"I01*.txt", "I0112.TXT", true},
        {"I01*.txt", "I02.txt", false},   {"?", "a", true},                    {"?", "ab", false},
        {"*", "", true},                  {"*.*", "README", true},             {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},       {"Z??1.dbf", "Z011.DBF", true},      {"", "x", false},
    };
    // The cases show that matching ignores case, "*" matches the empty name, "*.*" matches a name
    // without a dot, "*" backtracks over repeated letters, and an empty pattern matches nothing.
    for (const auto& c : cases) EXPECT_EQ(os::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(Files, SizeAndTimeOfAFile) {
    ostest::Scratch d;
    d.write("A.TXT", "abc");
    // The lower-case name finds A.TXT; value_or(0) makes a missing result compare as 0 instead of
    // throwing.
    EXPECT_EQ(os::file_size(d.file("a.txt")).value_or(0), 3u);
    auto t = os::file_time(d.file("A.TXT"));
    ASSERT_TRUE(t);
    EXPECT_GE(t->year, 2000);
    // Both queries return an empty optional for a file that does not exist.
    EXPECT_FALSE(os::file_size(d.file("B.TXT")));
    EXPECT_FALSE(os::file_time(d.file("B.TXT")));
}

}  // namespace
