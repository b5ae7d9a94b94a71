#pragma once
// The workstation: its name, the date and time, and external commands.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace os {

// The workstation's network name: the host name.
std::string workstation_name();

// Local date and time.
struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    std::string time() const;  // "hh:mm:ss"
};

// The clock everything here reads; tests replace it. An empty function restores the system clock.
using Clock = std::function<std::chrono::system_clock::time_point()>;
void set_clock(Clock clock);
std::chrono::system_clock::time_point now_point();
DateTime now();  // now_point() in local time

// Runs a program with the given arguments, without a shell (the program is looked up on PATH
// when it has no "/"), and waits for it. The arguments reach the program exactly as given:
// blanks, quotes and shell characters have no meaning. Standard input, output and error are
// this program's own.
struct CommandResult {
    bool started = false;  // false: the program could not be run (error says why)
    int code = -1;         // exit code; 128 + signal number when killed by a signal
    std::string error;
    bool ok() const { return started && code == 0; }
};
CommandResult run_command(const std::vector<std::string>& argv);

}  // namespace os
