// The program's entry (MULAI) and its main procedure (PIUT).
#include "shell/program_start.h"

#include "screen/alert.h"
#include "screen/colour.h"
#include "screen/screen.h"
#include "shell/report_output.h"
#include "shell/menu.h"
#include "shell/menu_bar.h"
#include "shell/login.h"
#include "shell/setup.h"
#include "shell/run_state.h"
#include "shell/table_access.h"

namespace shell {

void set_palette(bool colour) {
    RunState& st = g();
    st.colour_screen = colour;
    st.WARNA = screen::warna(colour);
}

void MULAI() {
    reset_state();
    reset_workspace();
    // Deleted records stay hidden for the whole run.
    ws().set_hide_deleted(true);
    auto& s = screen::scr();
    set_palette(s.has_colour());
    install_tables();
    install_rights();
    // This program's report work directory; those of programs no longer running go.
    report_dir();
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
        close_all();
        s.set_colour("W/N");
        s.clear(s.colour_set().standard());
        s.cursor(0, 0);
        s.cursor_shape(screen::CursorShape::Normal);
        s.refresh();
        return;
    }
    storage::WorkArea* user = ws().current();
    if (user) TAKE_USER(*user);
    s.cursor_shape(screen::CursorShape::Normal);
    close_all();

    MAINLOOP();
}

}  // namespace shell
