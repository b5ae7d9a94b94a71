// A small program on the real terminal: a shadowed box with a title, one line of
// input, and the code of the last key. Enter shows the text typed; Esc ends.
// With the argument "crash", "!" aborts and "#" raises SIGSEGV (the terminal must be
// given back all the same).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screen/box.h"
#include "screen/colour.h"
#include "screen/keys.h"
#include "screen/ncurses_terminal.h"

using namespace screen;

int main(int argc, char** argv) {
    const bool crash = argc > 1 && std::strcmp(argv[1], "crash") == 0;
    {
        auto s = open_terminal_screen();
        Screen& sc = *s;
        sc.clear(parse_attr("w/n"));
        const Attr win = parse_attr("W/b");
        draw_box(5, 10, 14, 69, win, Frame::Single);
        draw_shadow(5, 10, 14, 69);
        sc.put(5, 33, " Uji Terminal ", parse_attr("w+/b"));
        sc.put(7, 13, "Nama : ", win);
        sc.put(12, 13, "\xb0\xb1\xb2\xdb\xdd\xde\xdf\xdc\xfe\xfb", win);
        std::string text;
        for (;;) {
            sc.put(7, 20, std::string(40, ' '), parse_attr("n/w"));
            sc.put(7, 20, text, parse_attr("n/w"));
            sc.cursor(7, 20 + static_cast<int>(text.size()));
            int k = sc.read_key();
            if (k == key::Esc) break;
            if (crash && k == '!') std::abort();
            if (crash && k == '#') std::raise(SIGSEGV);
            sc.put(10, 13, "Tombol : " + std::to_string(k) + "     ", win);
            if (k == key::Backspace) {
                if (!text.empty()) text.pop_back();
            } else if (k == key::Enter) {
                sc.put(9, 13, "Diketik : " + text, win);
            } else if (k >= 32 && k < 256 && text.size() < 40) {
                text += static_cast<char>(k);
            }
        }
    }
    std::puts("tmux_demo selesai");
    return 0;
}
