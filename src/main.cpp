// The receivables program: the real terminal, then MULAI.
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "screen/ncurses_terminal.h"
#include "screen/screen.h"
#include "deductions/install.h"
#include "documents/install.h"
#include "exchange/install.h"
#include "giro/install.h"
#include "ledger/install.h"
#include "reports/install.h"
#include "shell/piutang.h"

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
    // Each subsystem puts its entry routines on the menus.
    ledger::install_actions();
    giro::install_actions();
    exchange::install_actions();
    deductions::install_actions();
    documents::install_actions();
    reports::install_actions();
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
