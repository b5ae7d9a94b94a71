// piutang_datagen: writes a data directory (and its "Piutang.ini") for the demo and the
// benchmarks.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "datagen.h"
#include "datagen_entries.h"
#include "shell/program_start.h"

namespace {

// Every argument error ends here; main returns this 2 as the exit status.
int usage() {
    std::fprintf(stderr,
                 "usage: piutang_datagen [--invoices N] [--seed N] [--today dd-mm-yyyy] [--ini-only] [--no-ini]\n"
                 "                       [--verbose] DIR\n"
                 "Writes the data directory DIR and DIR/Piutang.ini pointing at it.\n"
                 "  --ini-only  only write DIR/Piutang.ini\n"
                 "  --no-ini    do not write Piutang.ini\n");
    return 2;
}

// Takes only a whole base-10 string with a non-negative value, so "12x" and "-1" fail.
bool number(const char* s, long& out) {
    char* end = nullptr;
    out = std::strtol(s, &end, 10);
    return end && *end == '\0' && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    datagen::Options opt;
    bool ini = true, data = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long n = 0;
        // An option given as the last argument, with no value after it, falls through to the final
        // branch and prints the usage.
        if ((a == "--invoices" || a == "--seed") && i + 1 < argc) {
            if (!number(argv[++i], n)) return usage();
            if (a == "--invoices") opt.invoices = n;
            else opt.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--today" && i + 1 < argc) {
            auto d = storage::Date::parse_dmy(argv[++i]);
            // Rejects text that does not parse and a parsed date that is empty.
            if (!d || d->empty()) return usage();
            opt.today = *d;
        } else if (a == "--ini-only") {
            data = false;
        } else if (a == "--no-ini") {
            ini = false;
        } else if (a == "--verbose") {
            opt.quiet = false;
        } else if (!a.empty() && a[0] != '-' && opt.dir.empty()) {
            opt.dir = a;
        } else {
            return usage();
        }
    }
    if (opt.dir.empty()) return usage();
    try {
        std::filesystem::create_directories(opt.dir);
        // The created directory is made absolute and canonical, so the printed path and the one
        // stored in the ini file do not depend on the working directory.
        opt.dir = std::filesystem::canonical(opt.dir).string();
        // With both --ini-only and --no-ini nothing is written and the exit status is still 0.
        if (data) {
            const datagen::Summary s = datagen::generate(opt);
            datagen::write_fixed_exchange_tables();
            std::printf("%s: %ld customers, %ld invoices, %ld ledger rows, %ld giro rows, %ld receipts (%ld lines)\n",
                        opt.dir.c_str(), s.customers, s.invoices, s.ledger_rows, s.giro_rows, s.receipts,
                        s.receipt_lines);
        }
        if (ini) {
            std::string error;
            const shell::Connection c{"LOCALHOST", "", "", opt.dir};
            const std::string path = (std::filesystem::path(opt.dir) / std::string(shell::kIniFile)).string();
            // A failed write reports its error text and exits with 1.
            if (!shell::write_connection(path, c, &error)) {
                std::fprintf(stderr, "piutang_datagen: %s\n", error.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        // Exceptions from creating the directory or generating the tables end the run with status
        // 1.
        std::fprintf(stderr, "piutang_datagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
