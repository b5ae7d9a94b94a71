#pragma once
// The generator's data set of a given size, made once under root + "/i" + invoices and
// kept there (marked by a file "done") for later runs of the benchmarks.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "datagen.h"

namespace bench_data {

// The directory of the set (made when missing); its tables are in dir + "/" + kMasterDir.
inline std::string generated_set(const std::string& root, long invoices, storage::Date today) {
    const std::string dir = root + "/i" + std::to_string(invoices);
    if (!std::filesystem::exists(dir + "/done")) {
        datagen::Options o;
        o.dir = dir;
        o.invoices = invoices;
        o.today = today;
        const auto t0 = std::chrono::steady_clock::now();
        const datagen::Summary s = datagen::generate(o);
        std::printf("generated %ld invoices, %ld ledger rows in %.1f s\n", s.invoices, s.ledger_rows,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (std::FILE* f = std::fopen((dir + "/done").c_str(), "w")) std::fclose(f);
    }
    return dir;
}

}  // namespace bench_data
