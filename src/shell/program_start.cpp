// The program's entry (MULAI) and its main procedure (PIUT).
#include "shell/program_start.h"

#include "screen/alert.h"
#include "screen/colour.h"
#include "screen/screen.h"
#include "shell/report_output.h"
#include "shell/menu.h"
#include "shell/menu_bar.h"
#include "shell/login.h"
#include "data/setup.h"
#include "shell/load_setup.h"
#include "data/run_state.h"
#include "data/table_access.h"

namespace shell {

void set_palette(bool colour) {
    data::RunState& st = data::g();
    st.colour_screen = colour;
    st.WARNA = screen::warna(colour);
}

void MULAI() {
    data::reset_state();
    data::reset_workspace();
    // Deleted records stay hidden for the whole run.
    data::ws().set_hide_deleted(true);
    auto& s = screen::scr();
    set_palette(s.has_colour());
    set_close_tables([] { data::close_all(); });
    install_rights();
    // This program's report work directory; those of programs no longer running go.
    data::report_dir();
    bool unreachable = false;
    if (LISENSI(&unreachable)) {
        PIUT();
        return;
    }
    if (!unreachable) screen::alert(kRefusal);
}

void PIUT() {
    auto& s = screen::scr();
    menu_start();
    if (!LOADSETUP()) return;

    start_screen();
    const std::string name = KUNCI("M", "1");
    if (!LOGIN_OK(name)) {
        data::close_all();
        s.set_colour("W/N");
        s.clear(s.colour_set().standard());
        s.cursor(0, 0);
        s.cursor_shape(screen::CursorShape::Normal);
        s.refresh();
        return;
    }
    // The log-in leaves the user's TRANSAK row selected.
    storage::WorkArea* user = data::ws().current();
    if (user) TAKE_USER(*user);
    s.cursor_shape(screen::CursorShape::Normal);
    data::close_all();

    MAINLOOP();
}

}  // namespace shell
