#pragma once
// Workstations saving at the same instant: forked children that all reach one point
// (say the save's question) and then go on together.
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "support/process.h"

namespace testsupport {

// Exit codes a racing child reports about the number of the document it saved.
inline constexpr int kKeptOffered = 0;
inline constexpr int kToldMoved = 1;

// Forks n children that run f(i, together) and leave with its result. A child that
// calls together() waits there until every child has called it (or ended), then all go
// on at once (a child that never gets there releases them after 30 seconds). Returns the children's exit codes (minus the signal for a child killed).
template <class F>
std::vector<int> race(int n, F f) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return std::vector<int>(static_cast<std::size_t>(n), -1);
    std::vector<pid_t> kids;
    for (int i = 0; i < n; ++i)
        kids.push_back(spawn([&, i] {
            ::close(ready[0]);
            ::close(go[1]);
            bool waited = false;
            const std::function<void()> together = [&] {
                if (waited) return;
                waited = true;
                char c = 'r';
                if (::write(ready[1], &c, 1) != 1) return;
                if (::read(go[0], &c, 1) != 1) return;
            };
            return f(i, together);
        }));
    ::close(ready[1]);
    // Every child ready; a child that never gets there (it failed first) holds the others
    // only for a while.
    for (int got = 0; got < n;) {
        pollfd p{ready[0], POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0) break;
        char c;
        if (::read(ready[0], &c, 1) != 1) break;
        ++got;
    }
    for (int i = 0; i < n; ++i) {
        char c = 'g';
        if (::write(go[1], &c, 1) != 1) break;
    }
    std::vector<int> codes;
    for (pid_t p : kids) codes.push_back(wait_exit(p));
    ::close(ready[0]);
    ::close(go[0]);
    ::close(go[1]);
    return codes;
}

// How many children were told their document moved to another number.
inline int told_moved(const std::vector<int>& codes) {
    int n = 0;
    for (int c : codes) n += c == kToldMoved;
    return n;
}

}  // namespace testsupport
