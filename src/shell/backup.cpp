/*
 * Copies table files between directories in two ways. COPRO asks for one file name and a target,
 * then copies that file out of the data directory. BC first checks the log-in, then copies fixed
 * lists of sales and receivable files from two setup directories. Its targets default to folders
 * named after today's weekday. Both go through copy_one and close every table on each of their
 * returns.
 */
#include "shell/backup.h"

#include <exception>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "screen/colour.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace shell {

namespace {

using screen::scr;

// Copies the file `name` of `from_dir` into the directory `to_dir`, or to the file
// `to_dir` when that is no directory. The name is taken literally (no wildcards, blanks
// and ";" are part of it).
os::Status copy_one(const std::string& from_dir, const std::string& name, const std::string& to) {
    // The source is the name joined to the directory as typed. A missing source, or one that is
    // itself a directory, fails with a message naming the file.
    const std::string src = os::join(from_dir, name);
    if (!os::exists(src) || os::is_directory(src)) return {false, "File " + name + " tidak ada"};
    // An existing directory receives the file under its own name. Any other target is taken as the
    // destination file path.
    const std::string dst = os::is_directory(to) ? os::join(to, name) : to;
    return os::copy_file(src, dst);
}

}  // namespace

void COPRO() {
    auto& s = scr();
    const screen::SavedScreen saved(screen::SavedScreen::Colour | screen::SavedScreen::Refresh);
    // A raised window around a 54-column block centred from row 4.
    ISHADOW(4, 12, 10, 67, "Gr+/b", true);
    const screen::Attr a = screen::parse_attr("gr+/b");
    const char* lines[] = {" COPY DATA", "", "File: .......", " Ke : ..........", ""};
    // Each text row is padded to 54 columns, so it paints the whole inside of the window from
    // column 13 on, blanking what lay beneath.
    for (int i = 0; i < 5; ++i) s.put(5 + i, 13, data::pad(lines[i], 54), a);
    screen::Form f("w+/b,w+/r");
    f.text(7, 19, std::string(12, ' '));
    f.text(8, 19, data::pad("d:\\data\\piutang", 50), "@S45");
    const screen::ReadResult r = f.read();
    const std::string file = data::trim(f.field(0).str());
    const std::string target = data::trim(f.field(1).str());
    // Esc, a blank file name or a blank target copies nothing. Only a failed copy shows a message.
    if (!r.escaped && !file.empty() && !target.empty()) {
        os::Status st = copy_one(data::trim(data::g().DRVDATA), file, target);
        if (!st) PESAN(data::fit_row("Copy gagal: " + st.message));
    }
    // Reached after a copy, a cancel or a failure alike.
    data::close_all();
}

std::string backup_day_name() {
    static const char* names[] = {"MINGGU", "SENIN", "SELASA", "RABU", "KAMIS", "JUMAT", "SABTU"};
    const storage::Date d = data::today();
    // dow() of 1 maps to index 0 and 7 to index 6. For example, (1 + 6) % 7 = 0 picks "MINGGU" and
    // (2 + 6) % 7 = 1 picks "SENIN".
    return names[(d.dow() + 6) % 7];
}

std::vector<std::string> backup_sales_files(const std::string& branch) {
    // A branch of only blanks counts as none and gets the ten-file list. Any other branch gets the
    // fifteen-file list.
    if (data::trim(branch).empty())
        return {"STOCK.DBF", "KSTOCK.DBF", "INVOICE.DBF", "SALES.DBF", "ORDER.DBF",
                "RUPIAH.DBF", "RELASI.DBF", "TAG_O.DBF", "TAG_K.DBF", "PAJAK.DBF"};
    return {"STOCKBJ.DBF", "STOCKKJ.DBF", "STOCKIJ.DBF", "STOCKBB.DBF", "STOCKKB.DBF",
            "STOCKIB.DBF", "STOCKBP.DBF", "STOCKKP.DBF", "STOCKIP.DBF", "STOCKBS.DBF",
            "STOCKKS.DBF", "STOCKIS.DBF", "RELASI.DBF",  "SALES.DBF",   "PAJAK.DBF"};
}

std::vector<std::string> backup_receivable_files() {
    return {"PIUTANG.DBF", "JADWAL.DBF", "TITIPAN.DBF", "PIUT.DBF", "TAGIH.DBF", "LAPOR.DBF"};
}

void BC() {
    // A refused log-in still closes the tables, but returns before any screen is saved or drawn.
    if (!LOGIN_OK(KUNCI("B", "4"))) {
        data::close_all();
        return;
    }
    std::string branch;
    // The log-in leaves the user's TRANSAK row selected.
    if (storage::WorkArea* user = data::ws().current()) branch = data::trim(user->str("CABANG"));
    data::close_all();

    auto& s = scr();
    const screen::SavedScreen saved(screen::SavedScreen::Colour | screen::SavedScreen::Refresh);
    const data::RunState& st = data::g();
    const std::string day = backup_day_name();
    // The two source directories come from the run state's setup entries, trimmed. They are shown
    // and copied from as they stand.
    const std::string sales_dir = data::trim(st.STP[13]), piut_dir = data::trim(st.STP[10]);

    ISHADOW(13, 10, 22, 70, "gr+/b", true);
    ISHADOW(14, 12, 16, 68, "gr+/b+", false, true);
    CENTER(15, "Proses ini akan membackup data", "gr+/b+");
    const screen::Attr a = screen::parse_attr("gr+/b");
    // Padding to 40 and then cutting at 40 gives exactly 40 characters, so a longer path is shown
    // cut short.
    s.put(17, 12, "PENJUALAN dari : " + data::pad(data::upper(sales_dir), 40).substr(0, 40), a);
    s.put(18, 12, "  PIUTANG dari : " + data::pad(data::upper(piut_dir), 40).substr(0, 40), a);
    s.put(20, 12, "  PENJUALAN Ke : ", a);
    s.put(21, 12, "    PIUTANG ke : ", a);
    screen::Form f("gr+/b,w+/r");
    // The default target ends in today's weekday name, e.g. "C:\BACKUP\JUAL\SENIN" on a Monday.
    // The padding to 60 gives room to edit it.
    f.text(20, 29, data::pad("C:\\BACKUP\\JUAL\\" + day, 60), "@S40!K");
    f.text(21, 29, data::pad("C:\\BACKUP\\PIUT\\" + day, 60), "@S40!K");
    const screen::ReadResult r = f.read();
    if (!r.escaped && TANYA("Yakin data akan diBackup (Y/T)")) {
        WARNING("Sedang backup ke hardisk lokal");
        std::string failed;
        // Run for one side of the backup. A blank target skips that side. A directory that cannot
        // be made is recorded and its files are skipped. Source files that do not exist are passed
        // over silently. Each file that fails to copy is added by name to `failed`.
        auto run = [&](const std::string& from, const std::vector<std::string>& files, const std::string& to_in) {
            const std::string to = data::trim(to_in);
            if (to.empty()) return;
            if (os::Status made = os::make_dirs(to); !made) {
                failed += " " + to;
                return;
            }
            for (const auto& name : files) {
                if (!os::exists(os::join(from, name))) continue;  // missing: skipped
                if (!copy_one(from, name, to)) failed += " " + name;
            }
        };
        run(sales_dir, backup_sales_files(branch), f.field(0).str());
        run(piut_dir, backup_receivable_files(), f.field(1).str());
        // Every failure of both sides is gathered into this one message after all copying is done.
        if (!failed.empty()) PESAN(data::fit_row("Backup gagal:" + failed));
    }
    data::close_all();
}

}  // namespace shell
