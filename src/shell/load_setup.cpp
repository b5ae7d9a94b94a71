/*
 * Reads the run's settings into the shared RunState at start-up: SETUP rows give the STP slots,
 * search directories, this workstation's margins and the durable-save flag. LOGSETUP's DEFAULT row
 * then gives the process period. load_setup closes every table on each of its exits. LOADSETUP
 * wraps it so that any exception is shown, the tables are closed and false is returned. TABLEPATH
 * is first the data directory alone and is rebuilt once the master-data directory (STP slot 13) is
 * known.
 */
#include "shell/load_setup.h"

#include <exception>

#include "data/run_state.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"
#include "os/paths.h"
#include "screen/alert.h"
#include "shell/calendar_words.h"
#include "shell/messages.h"
#include "shell/reindex.h"
#include "storage/journal.h"
#include "storage/replace.h"
#include "storage/workarea.h"

namespace shell {

using namespace data;

namespace {

bool load_setup() {
    RunState& s = g();
    // Settings.
    s.SEARCHPATH.clear();
    s.TABLEPATH = s.DRVDATA;
    // Leftovers of runs that died here (or on another workstation) go before anyone reads.
    if (!trim(s.DRVDATA).empty()) storage::remove_stale_temporaries(os::resolve_nocase(trim(s.DRVDATA)));
    if (!OPEN_SETUP()) {
        close_all();
        return false;
    }
    // Every slot is first blanked to its width, so a slot missing from SETUP still has its proper
    // size.
    for (int i = 1; i <= 13; ++i) s.STP[static_cast<std::size_t>(i)] = std::string(static_cast<std::size_t>(kStpWidth[i]), ' ');
    s.STP14 = storage::Date{};
    for (const auto& [key, value] : SETUP_FAMILY(kSetSlotPrefix)) {
        std::string k = trim(key);
        // The slot number comes from the key's last two characters. A key ending in "07" fills
        // slot 7, and numbers outside 1..13 are skipped.
        int slot = static_cast<int>(val(k.size() >= 2 ? std::string_view(k).substr(k.size() - 2) : std::string_view(k)));
        if (slot < 1 || slot > 13) continue;
        s.STP[static_cast<std::size_t>(slot)] = pad_min(trim(value), kStpWidth[slot]);
    }
    s.STP14 = today();
    for (const auto& row : SETUP_FAMILY(kDirPrefix)) s.SEARCHPATH += ";" + trim(row.second);

    s.NLEFTMARGIN = s.NRIGHTMARGIN = s.NTOPMARGIN = s.NBOTTOMMARGIN = 0;
    s.NBARISLAND = 45;
    s.NBARISPORT = 70;
    // Without a margin row the margins stay 0 and the page lengths stay 45 and 70. The row is
    // fixed-width: four 5-character numbers at positions 1, 6, 11 and 16, then two 2-character
    // ones at 21 and 23.
    if (auto m = SETUP_RAW(exact_key(margin_key()))) {
        s.NLEFTMARGIN = val(sub(*m, 1, 5));
        s.NRIGHTMARGIN = val(sub(*m, 6, 5));
        s.NTOPMARGIN = val(sub(*m, 11, 5));
        s.NBOTTOMMARGIN = val(sub(*m, 16, 5));
        s.NBARISLAND = static_cast<int>(val(sub(*m, 21, 2)));
        s.NBARISPORT = static_cast<int>(val(sub(*m, 23, 2)));
    }
    // Slot 13 is held relative to the data directory.
    s.STP[13] = s.DRVDATA + s.STP[13];
    // The master data and the program's own directory too (the data one was done above).
    remove_leftovers();
    CARISAVER();
    // Saves sync the journal and the data to disk (power-loss safety) unless the
    // settings say "T"; every workstation reads the same row.
    {
        const std::string v = trim(SETUP_RAW(kDurableKey).value_or(""));
        // A missing or empty row, or any value not starting with T or t, keeps durable saves on.
        storage::set_durable(v.empty() || (v[0] != 'T' && v[0] != 't'));
    }
    s.TABLEPATH = s.DRVDATA + ";" + trim(s.STP[13]) + ";" + s.SEARCHPATH;

    // Process period.
    if (!BUKAFILE(kLogsetupFile, false, 5) || !SETINDEX(kLogsetupFile)) {
        close_all();
        return false;
    }
    storage::WorkArea& log = *ws().current();  // BUKAFILE leaves the area it opened selected
    log.go_top();
    while (!log.eof() && !log.logical("DEFAULT")) log.skip(1);
    const bool found = !log.eof();
    Budget b;
    if (found) b = parse_budget(log.str("BUDGET"));
    s.ZTGLBATAS = b.limit;
    s.ZTGPROSES = b.process;
    s.ZHARIBATAS = b.hari_batas;
    s.ZHARICETAK = b.hari_cetak;
    s.ZBATASTT = b.batas_tt;
    if (!found || s.ZTGPROSES.empty()) {
        screen::alert("Tanggal proses kosong..................");
        close_all();
        return false;
    }
    // A past limit date is rewritten as today, keeping the other parts of BUDGET. If the record
    // cannot be locked the row is left unchanged.
    if (s.ZTGLBATAS < today()) {
        if (LOCK_REC(log)) {
            try {
                log.put("BUDGET", format_budget(today(), s.ZTGPROSES, s.ZHARIBATAS, s.ZHARICETAK, s.ZBATASTT));
                log.unlock_record();
            } catch (const std::exception& e) {
                PESAN(data::fault_message("LOGSETUP", e));
            }
        }
    }
    // BUDGET is parsed again so the day settings follow the stored row after any rewrite.
    Budget again = parse_budget(log.str("BUDGET"));
    s.ZHARIBATAS = again.hari_batas;
    s.ZHARICETAK = again.hari_cetak;
    s.ZBATASTT = again.batas_tt;
    close_all();
    return true;
}

}  // namespace

bool LOADSETUP() {
    try {
        return load_setup();
    } catch (const std::exception& e) {
        PESAN(data::fault_message("Setup tidak dapat dibaca", e));
        close_all();
        return false;
    }
}

// Always succeeds; only the date is changed.
bool ISITGLPROSES(storage::Date& d) {
    d = AKHIRBULAN(g().ZTGLBATAS);
    return true;
}

}  // namespace shell
