#pragma once
// A detached tmux session on a private socket, for running a real program in a real
// terminal: start it, type, read the screen back, and kill it at the end.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/tempdir.h"

namespace e2e {

inline bool tmux_installed() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }
inline std::string quoted(const std::string& s) { return "'" + s + "'"; }

class TmuxSession {
public:
    explicit TmuxSession(const std::string& name, const std::string& target)
        : sock_(name + "-" + std::to_string(::getpid())), target_(target) {}
    ~TmuxSession() { std::system((tmux() + " kill-server >/dev/null 2>&1").c_str()); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Starts `command` (run by the shell) in a detached session of the given size.
    bool start(const std::string& command, int cols = 80, int rows = 25) {
        const std::string cmd = "LANG=C.UTF-8 LC_ALL=C.UTF-8 " + tmux() + " -f /dev/null new-session -d -x " +
                                std::to_string(cols) + " -y " + std::to_string(rows) + " -s " + target_ + " " +
                                quoted(command);
        return std::system(cmd.c_str()) == 0;
    }
    std::string tmux() const { return "tmux -u -L " + sock_; }
    std::string capture() const { return testsupport::capture(tmux() + " capture-pane -p -t " + target_); }
    // A tmux format of the pane ("#{alternate_on}", "#{pane_pid}", ...).
    std::string pane(const std::string& format) const {
        return testsupport::capture(tmux() + " display-message -p -t " + target_ + " " + quoted(format));
    }
    void keys(const std::string& k) const { std::system((tmux() + " send-keys -t " + target_ + " " + k).c_str()); }
    void text(const std::string& t) const { keys("-l " + quoted(t)); }
    void resize(int cols, int rows) const {
        std::system((tmux() + " resize-window -t " + target_ + " -x " + std::to_string(cols) + " -y " +
                     std::to_string(rows))
                        .c_str());
    }
    // Waits until the screen holds `what` (or, with present false, no longer holds it);
    // `tries` polls 50 ms apart.
    bool wait_for(const std::string& what, int tries = 100, bool present = true) const {
        for (int i = 0; i < tries; ++i) {
            if ((capture().find(what) != std::string::npos) == present) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::string sock_;
    std::string target_;
};

}  // namespace e2e
