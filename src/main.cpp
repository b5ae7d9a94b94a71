// The receivables program: the real terminal, then MULAI.
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "screen/ncurses_terminal.h"
#include "screen/screen.h"
#include "program/actions.h"
#include "shell/program_start.h"

int main() {
    // A printer device that is really a pipe must not end the program when it closes.
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<screen::Screen> screen;
    try {
        screen = screen::open_terminal_screen();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "piutang: %s\n", e.what());
        return 1;
    }
    screen::set_screen(screen.get());
    // The shell and each subsystem put their entry routines on the menus.
    program::install_all_actions();
    try {
        shell::MULAI();
    } catch (const std::exception& e) {
        screen::set_screen(nullptr);
        screen.reset();  // the terminal is put back before the message
        std::fprintf(stderr, "piutang: %s\n", e.what());
        return 1;
    }
    screen::set_screen(nullptr);
    screen.reset();
    return 0;
}
