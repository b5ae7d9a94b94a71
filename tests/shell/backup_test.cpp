/*
 * Drives the copy-data and backup screens through scripted keys on the maintenance fixture's
 * virtual terminal, then checks the files they leave under a folder standing for drive C. Each
 * test queues all its text and keys first and then calls the screen routine, COPRO or BC, which
 * consumes that input as it runs. on_present callbacks capture screen rows while the routine is
 * still on screen. Paths the program writes as "c:\..." appear under the drive folder, so listings
 * of that folder show exactly what was copied.
 */
#include <filesystem>

#include "maintenance_fixture.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "shell/backup.h"

using namespace shell;
using namespace data;
using namespace maint;
namespace fs = std::filesystem;
namespace key = screen::key;

namespace {

// Adds to the maintenance fixture the drive folder and a helper that lists a directory.
class BackupTest : public MaintTest {
protected:
    void SetUp() override {
        MaintTest::SetUp();
        // Turns insert mode off before any key is typed, so every field entry in these tests runs
        // in overwrite mode.
        screen::set_insert_mode(false);
        // The trailing slash lets tests append folder names such as "OUT" or "BACKUP/JUAL/JUMAT"
        // directly.
        drive = dir.path() + "/drive/C/";
    }
    // Sorted bare names make listings comparable whatever the iteration order. A directory that
    // does not exist gives an empty list, so a test can also show that nothing was created.
    std::vector<std::string> files_in(const std::string& d) {
        std::vector<std::string> out;
        if (!fs::exists(d)) return out;
        for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string drive;
};

TEST_F(BackupTest, CopyDataCopiesExactlyTheNamedFile) {
    // A name with a blank and a ";" is one file, not a list of them, and nothing runs.
    testsupport::write_file(data + "a b;c.dbf", "the file");
    testsupport::write_file(data + "a", "A");
    testsupport::write_file(data + "b", "B");
    testsupport::write_file(data + "c.dbf", "C");
    // The target folder must exist before the copy.
    fs::create_directories(drive + "OUT");
    text("a b;c.dbf");
    keys({key::Enter, key::CtrlY});
    text("c:\\out");
    keys({key::Enter});
    COPRO();
    // The script must not run dry: an exhausted terminal means COPRO asked for more keys than were
    // queued.
    EXPECT_FALSE(vs.term->exhausted());
    // Only the single file arrives, although files named after its blank- and semicolon-separated
    // parts sit beside it.
    EXPECT_EQ(files_in(drive + "OUT"), std::vector<std::string>{"a b;c.dbf"});
    EXPECT_EQ(testsupport::read_file(drive + "OUT/a b;c.dbf"), "the file");

    // Overwrites; Esc copies nothing; a file that is not there is said so.
    testsupport::write_file(data + "a b;c.dbf", "new text");
    text("A B;C.DBF");  // names are matched in any case
    keys({key::Enter, key::CtrlY});
    text("c:\\out");
    keys({key::Enter});
    COPRO();
    EXPECT_EQ(testsupport::read_file(drive + "OUT/a b;c.dbf"), "new text");
    text("c.dbf");
    // Esc at the source entry ends COPRO before a target is asked, so the folder still holds one
    // file.
    keys({key::Esc});
    COPRO();
    EXPECT_EQ(files_in(drive + "OUT").size(), 1u);
    text("nothere.dbf");
    keys({key::Enter, key::CtrlY});
    text("c:\\out");
    // The second Enter dismisses the failure message shown on row 24.
    keys({key::Enter, key::Enter});
    COPRO();
    EXPECT_TRUE(saw24("Copy gagal: File nothere.dbf tidak ada"));
    EXPECT_FALSE(vs.term->exhausted());
    // No work area is left current after the failed copy.
    EXPECT_EQ(ws().current(), nullptr);
}

TEST_F(BackupTest, DefaultTargetIsTheDataDirectoryOfDriveD) {
    std::string target;
    // Reads the target field from row 8 the first time row 5 shows the COPY DATA title. Esc then
    // leaves without copying.
    on_present([&] {
        if (target.empty() && vs.term->text(5).find(" COPY DATA") != std::string::npos)
            target = vs.term->text(8).substr(13, 51);
    });
    keys({key::Esc});
    COPRO();
    // The 51 columns taken are the label, the default path and the blank padding to the field's
    // width.
    EXPECT_EQ(target, " Ke : d:\\data\\piutang" + std::string(30, ' '));
}

TEST_F(BackupTest, BackupCopiesBothSidesToFoldersOfTheDay) {
    // 15-03-2024 is a Friday.
    EXPECT_EQ(backup_day_name(), "JUMAT");
    const std::string master = data + "MASTER/", piut = data + "PIUT/";
    fs::create_directories(master);
    fs::create_directories(piut);
    // Only some listed tables exist here. The expected listings show that OTHER.DBF and
    // STOCKBJ.DBF are not copied for this login.
    for (const char* f : {"STOCK.DBF", "RELASI.DBF", "STOCKBJ.DBF", "OTHER.DBF"}) testsupport::write_file(master + f, f);
    for (const char* f : {"PIUTANG.DBF", "TAGIH.DBF", "OTHER.DBF"}) testsupport::write_file(piut + f, f);
    // STP slot 13 feeds the JUAL side and slot 10 the PIUT side, as the two listings below
    // confirm.
    g().STP[13] = master;
    g().STP[10] = piut;
    std::string shown;
    on_present([&] {
        if (shown.empty() && vs.term->text(20).find("PENJUALAN Ke") != std::string::npos)
            shown = vs.term->text(20).substr(12, 40) + "|" + vs.term->text(21).substr(12, 40);
    });
    login();
    // Two Enters pass the prompts and 'Y' confirms. The same sequence with 'T' later declines.
    keys({key::Enter, key::Enter, 'Y'});
    BC();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(shown, "  PENJUALAN Ke : C:\\BACKUP\\JUAL\\JUMAT   |    PIUTANG ke : C:\\BACKUP\\PIUT\\JUMAT   ");
    EXPECT_TRUE(saw24("Sedang backup ke hardisk lokal"));
    EXPECT_EQ(files_in(drive + "BACKUP/JUAL/JUMAT"), (std::vector<std::string>{"RELASI.DBF", "STOCK.DBF"}));
    EXPECT_EQ(files_in(drive + "BACKUP/PIUT/JUMAT"), (std::vector<std::string>{"PIUTANG.DBF", "TAGIH.DBF"}));

    // A branch user's sales side is the branch tables.
    EXPECT_EQ(backup_sales_files("J").front(), "STOCKBJ.DBF");
    // A branch user's list holds 15 tables, against 10 for an empty user code.
    EXPECT_EQ(backup_sales_files("J").size(), 15u);
    EXPECT_EQ(backup_sales_files("").size(), 10u);
    // "T" copies nothing.
    fs::remove_all(drive + "BACKUP");
    login();
    keys({key::Enter, key::Enter, 'T'});
    BC();
    // Declining does not even create the backup folder.
    EXPECT_FALSE(fs::exists(drive + "BACKUP"));
}

}  // namespace
