/*
 * Drives the real terminal through curses_io. The constructor saves the termios settings, starts
 * curses, keeps the reset bytes in a static buffer and installs the signal handlers. present keeps
 * in shown_ what the terminal shows, so it redraws only the cells that changed, and it keeps the
 * last buffer in last_ so a resize can repaint it. SIGWINCH only sets a flag, which check_resize
 * handles at the next present or read_key. read_key polls standard input and feeds KeyDecoder,
 * waiting briefly when an escape sequence is unfinished.
 */
#include "screen/ncurses_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "screen/cp437.h"
#include "screen/curses_io.h"
#include "screen/keys.h"

namespace screen {

namespace {

// How long held-back bytes wait before timeout settles them, so a lone Esc still arrives as a key.
constexpr std::chrono::milliseconds kEscWait{50};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGINT, SIGTERM};

// State the signal handlers use: only plain data and async-signal-safe calls.
volatile std::sig_atomic_t g_active = 0;
volatile std::sig_atomic_t g_resized = 0;
termios g_saved_termios{};
bool g_have_termios = false;
// Copied when curses starts so a signal handler can write it without allocating; longer reset text
// is cut to 256 bytes.
char g_reset_seq[256];
size_t g_reset_len = 0;

// Puts the terminal back from a signal handler.
void restore_from_signal() {
    // g_active makes the handler, the exit hook and the destructor restore the terminal once
    // between them.
    if (!g_active) return;
    g_active = 0;
    if (g_reset_len) {
        ssize_t r = ::write(STDOUT_FILENO, g_reset_seq, g_reset_len);
        (void)r;
    }
    if (g_have_termios) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
}

void on_fatal_signal(int sig) {
    restore_from_signal();
    // Back to the default action and raised again, so the process ends (or dumps core) as the
    // signal would have made it, after the terminal is restored.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void on_winch(int) { g_resized = 1; }

void restore_at_exit() {
    if (g_active) {
        g_active = 0;
        curses_io::stop();
    }
}

}  // namespace

NcursesTerminal::NcursesTerminal() {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        throw std::runtime_error("standard input and output must be a terminal");

    std::setlocale(LC_ALL, "");
    // Without a UTF-8 character type, the Unicode forms of CP437 characters could not be written.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

    if (::tcgetattr(STDIN_FILENO, &g_saved_termios) == 0) g_have_termios = true;

    struct sigaction sa {};
    sa.sa_handler = on_winch;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGWINCH, &sa, nullptr);  // before initscr, so ncurses keeps ours

    curses_io::Setup setup;
    if (!curses_io::start(setup)) throw std::runtime_error("cannot start the terminal");
    colour_ = setup.colour;
    g_reset_len = std::min(setup.reset.size(), sizeof g_reset_seq);
    std::memcpy(g_reset_seq, setup.reset.data(), g_reset_len);

    g_active = 1;
    // Registered once per process, however many terminals are created.
    static bool atexit_done = false;
    if (!atexit_done) {
        std::atexit(restore_at_exit);
        atexit_done = true;
    }
    sa.sa_handler = on_fatal_signal;
    // SA_NODEFER keeps the raise inside the handler from being blocked; SA_RESETHAND also puts the
    // default action back.
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int s : kCrashSignals) ::sigaction(s, &sa, nullptr);

    too_small_ = curses_io::term_lines() < kRows || curses_io::term_cols() < kCols;
}

NcursesTerminal::~NcursesTerminal() {
    for (int s : kCrashSignals) std::signal(s, SIG_DFL);
    if (g_active) {
        g_active = 0;
        curses_io::stop();
    }
}

void NcursesTerminal::draw_cell(int row, int col, const Cell& c) {
    // The attribute byte holds the foreground in its low four bits and the background in its high
    // four: 0x1E gives foreground 14 on background 1.
    curses_io::cell(row, col, static_cast<wchar_t>(cp437_to_unicode(c.ch)), c.attr & 0x0f, (c.attr >> 4) & 0x0f);
}

void NcursesTerminal::show_too_small() {
    curses_io::erase_all();
    std::string msg = "Layar terlalu kecil: perlu 80 x 25, sekarang " + std::to_string(curses_io::term_cols()) +
                      " x " + std::to_string(curses_io::term_lines()) + ".";
    curses_io::text(0, 0, msg);
    curses_io::cursor(0, 0, 0);
    curses_io::flush();
    // valid_ is false, so a full repaint follows once the terminal is large enough.
    valid_ = false;
}

void NcursesTerminal::repaint() {
    if (too_small_) return show_too_small();
    curses_io::erase_all();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) draw_cell(r, c, shown_[r * kCols + c]);
    valid_ = true;
}

void NcursesTerminal::check_resize() {
    if (!g_resized) return;
    g_resized = 0;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        curses_io::resize(ws.ws_row, ws.ws_col);
    too_small_ = curses_io::term_lines() < kRows || curses_io::term_cols() < kCols;
    valid_ = false;
    // Passing last_ itself skips the copy in present; the screen is drawn again in the new size.
    if (have_last_) present(last_, cur_row_, cur_col_, shape_);
}

void NcursesTerminal::present(const std::array<Cell, kRows * kCols>& cells, int cur_row, int cur_col,
                              CursorShape shape) {
    if (&cells != &last_) {
        last_ = cells;
        have_last_ = true;
    }
    cur_row_ = cur_row;
    cur_col_ = cur_col;
    shape_ = shape;
    if (g_resized) return check_resize();
    if (too_small_) return show_too_small();
    if (!valid_) {
        shown_ = cells;
        repaint();
    } else {
        // Only changed cells are sent, and shown_ is updated to match.
        for (int i = 0; i < kRows * kCols; ++i) {
            if (cells[i] == shown_[i]) continue;
            shown_[i] = cells[i];
            draw_cell(i / kCols, i % kCols, cells[i]);
        }
    }
    // Hidden maps to 0, Block to 2 and any other shape to 1.
    curses_io::cursor(cur_row, cur_col, shape == CursorShape::Hidden ? 0 : shape == CursorShape::Block ? 2 : 1);
    curses_io::flush();
}

int NcursesTerminal::read_key(std::chrono::milliseconds timeout) {
    using clock = std::chrono::steady_clock;
    // A negative timeout means wait for ever: wait_ms stays -1 for poll.
    const auto deadline = clock::now() + timeout;
    for (;;) {
        check_resize();
        if (int k = decoder_.next_key()) {
            // Keys typed while the screen is too small to be read are dropped.
            if (too_small_) continue;
            return k;
        }
        int wait_ms = -1;
        if (decoder_.pending()) {
            // While bytes are held back, poll waits only the Esc wait, not the caller's deadline.
            wait_ms = static_cast<int>(kEscWait.count());
        } else if (timeout.count() >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
            wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        int r = ::poll(&pfd, 1, wait_ms);
        if (r < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        // No byte came: held-back bytes are settled and their keys read on the next pass;
        // otherwise the timeout is reported as 0.
        if (r == 0) {
            if (decoder_.pending()) {
                decoder_.timeout();
                continue;
            }
            return 0;
        }
        unsigned char buf[64];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            n = 0;
        }
        if (n == 0) {
            // The terminal went away: answer Esc so that the program unwinds; give up
            // after many such answers.
            if (++eof_count_ > 1000) {
                restore_at_exit();
                std::_Exit(2);
            }
            return key::Esc;
        }
        // Any data resets the count, so only an unbroken run of end-of-file reads ends the
        // program.
        eof_count_ = 0;
        for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i]);
    }
}

void NcursesTerminal::beep(int, int) {
    // set_silent turns the bell off; the arguments never change the sound.
    if (!silent_) curses_io::ring_bell();
}

std::unique_ptr<Screen> open_terminal_screen() {
    // set_screen makes this the run's screen, while the returned pointer owns it.
    auto s = std::make_unique<Screen>(std::make_unique<NcursesTerminal>(), std::make_unique<SystemClock>());
    set_screen(s.get());
    return s;
}

}  // namespace screen
