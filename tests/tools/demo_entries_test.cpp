// Every entry of the main menu and of the tool pop-ups, run on generated demo data as the
// administrator up to its first screen and back with Esc: none may say a table or a
// routine is missing, end the program or hang. Each entry runs in a child process of its
// own (a crash or a hang is then that entry's failure only), a few at a time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "datagen.h"
#include "datagen_entries.h"
#include "giro/bank_statements.h"
#include "os/paths.h"
#include "program/actions.h"
#include "screen/keys.h"
#include "screen/virtual.h"
#include "shell/menu.h"
#include "shell/program_start.h"
#include "shell/tool_popups.h"
#include "data/run_state.h"
#include "demo_fixture.h"
#include "support/tempdir.h"

namespace {

// Entries other work still has to build: "belum tersedia" is allowed for them by name.
const std::set<std::string> kStillToBuild = {"PL10",  "PL11",  "P10",    "NRDPO", "NRDPG",  "OMZDIS",   "DPPTD", "DPPSL",
                                             "RHP3S", "RHP3BS", "RHP302", "HP30", "RBLN", "RKPTTNEW"};

struct Entry {
    std::string where;  // menu path, for the failure message
    shell::Action action;
};

std::vector<Entry> all_entries() {
    std::vector<Entry> out;
    for (const auto& pad : shell::main_menu())
        for (const auto& item : pad.items) {
            const std::size_t first = item.is_sub() ? 1 : 0;
            for (std::size_t i = 0; i < item.actions.size(); ++i) {
                const std::size_t p = std::min(first + i, item.prompts.size() - 1);
                out.push_back({pad.caption + " > " + item.prompts[0] + (item.is_sub() ? " > " + item.prompts[p] : ""),
                               item.actions[i]});
            }
        }
    for (const auto& m : shell::tool_menus())
        for (std::size_t i = 0; i < m.actions.size(); ++i)
            out.push_back({"TOOLS " + m.name + " > " + (i < m.prompts.size() ? m.prompts[i] : std::string()),
                           m.actions[i]});
    return out;
}

std::string call_text(const shell::Action& a) {
    std::string s = a.name + "(";
    for (std::size_t i = 0; i < a.args.size(); ++i) s += (i ? "," : "") + shell::show_arg(a.args[i]);
    return s + ")";
}

bool allowed_unbuilt(const shell::Action& a) {
    if (kStillToBuild.count(a.name)) return true;
    return a.name == "PL8" && a.args.size() == 1 && a.args[0].kind == shell::ActionArg::Kind::Logical &&
           a.args[0].logical;
}

class DemoEntries : public demotest::DemoDirTest {};

// The child: logs in through the program's start, leaves the menu, runs the entry with
// every wait answered by Esc (and the login by the administrator), and writes what it
// saw that it should not have into `report`. Exit code 0: nothing wrong.
int run_entry(const std::string& dir, const shell::Action& action, const std::string& report) {
    demotest::use_test_bank_server();
    screen::VirtualScreen vs;
    demotest::start_logged_in(dir, vs);
    if (data::g().MNIK.find(datagen::kAdminNik) != 0) return 3;

    std::set<std::string> bad;
    int logins = 0;
    vs.term->on_present([&] {
        const std::string screen = vs.term->dump_text();
        for (const char* t : {"tidak ditemukan", "belum tersedia", "tidak dapat dibuka", "tidak bisa dibuka",
                              "server error"}) {
            const auto at = screen.find(t);
            if (at == std::string::npos) continue;
            if (std::string(t) == "belum tersedia" && allowed_unbuilt(action)) continue;
            const auto from = screen.rfind('\n', at);
            const auto to = screen.find('\n', at);
            bad.insert(screen.substr(from == std::string::npos ? 0 : from + 1,
                                     (to == std::string::npos ? screen.size() : to) - (from == std::string::npos ? 0 : from + 1)));
        }
        // The login of the entry: the administrator, once per box.
        if (!vs.term->script_empty() || logins > 20) return;
        if (vs.term->text(7).find("OPERATOR YANG DIIJINKAN") == std::string::npos) return;
        if (vs.term->cursor_row() == 11 && vs.term->cursor_col() == 36) {
            vs.term->push_text(datagen::kAdminNik);
            vs.term->push_key(screen::key::Enter);
            ++logins;
        } else if (vs.term->cursor_row() == 16 && vs.term->cursor_col() == 36) {
            vs.term->push_text(datagen::kAdminPassword);
            vs.term->push_key(screen::key::Enter);
        }
    });
    const int before = vs.term->presents();
    shell::run_action(action);
    if (FILE* f = std::fopen(report.c_str(), "w")) {
        for (const auto& b : bad) std::fprintf(f, "    %s\n", b.c_str());
        std::fclose(f);
    }
    if (FILE* f = std::fopen((report + ".shown").c_str(), "w")) {
        std::fprintf(f, "%d\n", vs.term->presents() - before);
        std::fclose(f);
    }
    return bad.empty() ? 0 : 1;
}

TEST_F(DemoEntries, EveryEntryReachesItsScreenAndComesBackWithEsc) {
    const std::vector<Entry> entries = all_entries();
    ASSERT_GT(entries.size(), 100u);
    std::set<std::string> done;  // an action met twice (menu and pop-up) runs once
    const std::string dir = dir_->path();
    struct Running {
        pid_t pid;
        const Entry* e;
        std::string report;
    };
    std::vector<Running> running;
    std::vector<std::string> failures;
    auto reap = [&](std::size_t k) {
        int st = 0;
        ::waitpid(running[k].pid, &st, 0);
        const Entry& e = *running[k].e;
        std::string what;
        if (WIFSIGNALED(st)) {
            what = WTERMSIG(st) == SIGALRM ? "hung" : "ended by signal " + std::to_string(WTERMSIG(st));
        } else if (WEXITSTATUS(st) != 0) {
            what = "exit " + std::to_string(WEXITSTATUS(st));
            std::FILE* f = std::fopen(running[k].report.c_str(), "r");
            if (f) {
                char buf[256];
                while (std::fgets(buf, sizeof buf, f)) what += std::string("\n") + buf;
                std::fclose(f);
            }
        }
        if (!what.empty()) failures.push_back(e.where + "  " + call_text(e.action) + ": " + what);
        running.erase(running.begin() + static_cast<long>(k));
    };
    int n = 0;
    for (const Entry& e : entries) {
        if (e.action.name.empty() || !done.insert(call_text(e.action)).second) continue;
        while (running.size() >= 6) {
            int st = 0;
            const pid_t p = ::waitpid(-1, &st, WNOHANG);
            if (p <= 0) {
                ::usleep(20000);
                continue;
            }
            for (std::size_t k = 0; k < running.size(); ++k)
                if (running[k].pid == p) {
                    // Reaped already: put the status back through a fresh wait-free path.
                    const Entry& re = *running[k].e;
                    std::string what;
                    if (WIFSIGNALED(st)) {
                        what = WTERMSIG(st) == SIGALRM ? "hung" : "ended by signal " + std::to_string(WTERMSIG(st));
                    } else if (WEXITSTATUS(st) != 0) {
                        what = "exit " + std::to_string(WEXITSTATUS(st));
                        if (std::FILE* f = std::fopen(running[k].report.c_str(), "r")) {
                            char buf[256];
                            while (std::fgets(buf, sizeof buf, f)) what += std::string("\n") + buf;
                            std::fclose(f);
                        }
                    }
                    if (!what.empty()) failures.push_back(re.where + "  " + call_text(re.action) + ": " + what);
                    running.erase(running.begin() + static_cast<long>(k));
                    break;
                }
        }
        const std::string report = dir_->path() + "/entry-" + std::to_string(n++) + ".txt";
        // Each child works on a copy-free data directory of its own process: tables are
        // opened shared, so children at once are as workstations at once.
        std::fflush(nullptr);
        const pid_t p = ::fork();
        if (p == 0) {
            int rc = 2;
            try {
                rc = run_entry(dir, e.action, report);
            } catch (const std::exception& ex) {
                if (FILE* f = std::fopen(report.c_str(), "w")) {
                    std::fprintf(f, "    exception: %s\n", ex.what());
                    std::fclose(f);
                }
                rc = 4;
            }
            std::fflush(nullptr);
            ::_exit(rc);
        }
        ASSERT_GT(p, 0);
        running.push_back({p, &e, report});
    }
    while (!running.empty()) reap(0);
    // The entries really ran: each showed some screens before it came back.
    long shown = 0;
    for (int i = 0; i < n; ++i)
        if (std::FILE* f = std::fopen((dir_->path() + "/entry-" + std::to_string(i) + ".txt.shown").c_str(), "r")) {
            long v = 0;
            if (std::fscanf(f, "%ld", &v) == 1) shown += v;
            std::fclose(f);
        }
    EXPECT_GT(shown, 2L * n) << "screens shown by " << n << " entries";
    std::string all;
    for (const auto& f : failures) all += f + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " entries failed:\n" << all;
}

}  // namespace
