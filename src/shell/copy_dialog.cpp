// Copying a report to a text file: the dialog both report paths use.
#include "shell/copy_dialog.h"

#include <functional>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "shell/page_tables.h"
#include "shell/report_work.h"
#include "data/table_access.h"
#include "data/text.h"

namespace shell {

using namespace report_work;
using screen::scr;

namespace report_work {

// The name field is 8 columns and the directory field 38. Esc, an empty name or a "no" to the
// question writes nothing.
void copy_dialog(int pages, const std::function<std::vector<std::string>(int)>& page_lines) {
    screen::SavedScreen saved;
    const std::string colour = "gr+/b";
    ISHADOW(8, 20, 14, 59, colour, true);
    CETAK(9, 30, "COPY LAPORAN KE FILE", colour);
    CETAK(10, 22, "Jumlah Halaman : " + num(pages), colour);
    CETAK(11, 22, "Nama File      :", colour);
    CETAK(12, 22, "Nama Direktori :", colour);
    screen::Form f(colour);
    f.text(11, 39, std::string(8, ' '));
    f.text(13, 21, std::string(38, ' '));
    screen::ReadResult r = f.read();
    const std::string name = data::trim(f.field(0).str());
    const std::string dir = data::trim(f.field(1).str());
    if (r.escaped || name.empty()) return;
    if (!TANYA("File tersebut akan dicopy (Y/T)")) return;
    // A directory is made only when one was given; otherwise the name is used by itself as the
    // path.
    if (!dir.empty()) {
        if (os::Status st = os::make_dirs(dir); !st) {
            saved.put_back();
            PESAN(data::fit_row("Direktori " + dir + " tidak bisa dibuat: " + st.message));
            return;
        }
    }
    std::vector<std::string> all;
    // Pages 1..pages are joined in order into one list of lines, then written as one file.
    for (int p = 1; p <= pages; ++p)
        for (auto& l : page_lines(p)) all.push_back(std::move(l));
    const std::string path = os::resolve_nocase(dir.empty() ? name : os::join(dir, name));
    std::string error;
    // The screen is put back before writing, so any error message shows over the report's own
    // screen.
    saved.put_back();
    if (!write_lines(path, all, error)) PESAN(data::fit_row(error));
}

}  // namespace report_work

void COPYKE(std::string_view base, int pages) {
    copy_dialog(pages, [&](int p) {
        std::vector<std::string> out;
        // A page that cannot be read contributes no lines, and the other pages are still copied.
        for (auto& l : MEMBACAFILE(base, p).value_or(std::vector<ReportLine>{})) out.push_back(std::move(l.lap));
        return out;
    });
}

}  // namespace shell
