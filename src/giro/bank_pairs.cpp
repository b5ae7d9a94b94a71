/*
 * Keeps the GIROBANK records that tie a bank line, marked on the SQL server, to an instrument the
 * register has not saved yet. note_pair writes and locks a record before the mark is made.
 * drop_pair deletes it inside the register's save. When that save fails, release_pair takes the
 * mark off through BankDb::unmark and then deletes the record. settle_pairs runs the same release
 * over every record that nobody holds locked. Record locks are the only sign that a workstation is
 * still working on a pair, so each step tries a lock before it touches a record.
 */
#include "giro/bank_pairs.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>
#include <vector>

#include "books/areas.h"
#include "books/ledger.h"
#include "giro/bank_statements.h"
#include "data/setup.h"
#include "shell/messages.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "storage/journal.h"

namespace giro {

namespace {

// The fields are the line's URUTAN, whether the mark is a holding one (PAKAI Y or N), the
// 20-character number, and the workstation and day that wrote the record. The layout is built once
// and shared.
const books::TableLayout& pairs_layout() {
    static const books::TableLayout l{std::string(kPairsTable),
                                       {{"URUTAN", 'N', 12, 0},
                                        {"PAKAI", 'C', 1, 0},
                                        {"NOMOR", 'C', 20, 0},
                                        {"KOMPUTER", 'C', 20, 0},
                                        {"TANGGAL", 'D', 8, 0}},
                                       {}};
    return l;
}

// Only the integer part of the 12-digit URUTAN names the line.
std::int64_t line_of(storage::WorkArea& a) { return a.num("URUTAN").int_part(); }

// A record another workstation holds is waited for a moment (it is being settled);
// false when it stays held.
bool lock_held_briefly(storage::WorkArea& a) {
    // 60 tries 50 ms apart give about three seconds.
    for (int i = 0; i < 60; ++i) {
        if (a.try_lock_record()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Deleted rows visible for a while.
class ShowDeleted {
public:
    // The destructor restores the earlier setting, so a scan that must see deleted records leaves
    // the workspace as it found it.
    ShowDeleted() : was_(data::ws().hide_deleted()) { data::ws().set_hide_deleted(false); }
    ~ShowDeleted() { data::ws().set_hide_deleted(was_); }
    ShowDeleted(const ShowDeleted&) = delete;
    ShowDeleted& operator=(const ShowDeleted&) = delete;

private:
    bool was_;
};

// Deletes the current record, locked, in a save of its own.
bool delete_locked(storage::WorkArea& a) {
    // The delete is flushed inside SAVE_WHOLE, and its result is the save's result.
    return shell::SAVE_WHOLE([&a] {
        a.delete_record();
        a.flush();
        return true;
    });
}

}  // namespace

storage::WorkArea* open_bank_pairs() {
    const std::optional<std::string> giro = data::find_table_file("GIRO");
    // GIROBANK lives beside GIRO's file; when GIRO's file is not found, the data drive from the
    // settings is used.
    const std::string dir = giro ? std::filesystem::path(*giro).parent_path().string() : data::g().DRVDATA;
    if (!data::find_table_file(dir + "/" + std::string(kPairsTable))) {
        try {
            books::create_table(dir, pairs_layout());
        } catch (const std::exception&) {
            // Made meanwhile by another workstation; the open says if it is not there.
        }
    }
    // Opened shared and without an index, because several workstations write it and records are
    // found by scanning.
    return books::open_unindexed_area(kPairsTable, books::Access::Shared, kPairsTable, dir);
}

std::optional<std::uint32_t> note_pair(storage::WorkArea& a, std::int64_t urutan, bool pakai, const std::string& nomor20,
                                       bool& busy) {
    std::uint32_t kept = 0;
    busy = false;
    // The whole update runs in one SAVE_WHOLE; a false from the lambda makes the function return
    // nullopt.
    const bool ok = shell::SAVE_WHOLE([&] {
        std::vector<std::uint32_t> stale, free_rows;
        {
            // One pass with deleted rows visible collects the live records of this line, left by
            // earlier tries, and the deleted records that can be used again.
            ShowDeleted show;
            for (a.go_top(); !a.eof(); a.skip()) {
                if (!a.deleted() && line_of(a) == urutan) stale.push_back(a.recno());
                else if (a.deleted()) free_rows.push_back(a.recno());
            }
        }
        for (std::uint32_t r : stale) {
            a.go_to(r);
            // A stale record that another workstation keeps locked for the whole wait stops the
            // save with busy set, because that workstation is still settling the line.
            if (!lock_held_briefly(a)) {
                busy = true;
                return false;
            }
            // Checked again under the lock, because another workstation may have deleted the
            // record or reused it for another line since the scan.
            if (!a.deleted() && line_of(a) == urutan) {
                a.delete_record();
                a.flush();
            }
            a.unlock_record();
        }
        // A deleted record is used again, so that the table stays as small as the
        // saves running at once.
        {
            ShowDeleted show;
            for (std::uint32_t r : free_rows) {
                a.go_to(r);
                // A deleted record that someone else has locked is skipped. One that turns out to
                // be recalled once the lock is taken is unlocked and passed over.
                if (!a.try_lock_record()) continue;
                if (a.deleted()) {
                    a.recall();
                    // The recalled record is not unlocked here; its lock keeps the pair in hand
                    // until drop_pair or release_pair.
                    kept = r;
                    break;
                }
                a.unlock_record();
            }
        }
        // When no deleted record could be reused, a new one is appended and its number is kept.
        if (kept == 0) {
            if (!data::APP_REC(a)) return false;
            kept = a.recno();
        }
        a.put("URUTAN", storage::Decimal::from_int(urutan));
        a.put("PAKAI", pakai ? "Y" : "N");
        a.put("NOMOR", nomor20);
        a.put("KOMPUTER", data::WORKSTATION());
        a.put("TANGGAL", data::today());
        a.flush();
        return true;
    });
    if (!ok) return std::nullopt;
    return kept;
}

bool drop_pair(storage::WorkArea& a, std::uint32_t recno) {
    a.go_to(recno);
    // A record that is past the end or locked elsewhere is left alone, and false is returned.
    if (a.eof() || !a.try_lock_record()) return false;
    a.delete_record();
    a.flush();
    a.unlock_record();
    return true;
}

bool release_pair(storage::WorkArea& a, BankDb& db, std::uint32_t recno) {
    a.go_to(recno);
    if (a.eof()) return true;
    // A record that is already locked, as note_pair leaves it, is worked on directly. One that
    // cannot be locked is left to the workstation holding it and counts as done.
    if (!a.table().is_locked(recno) && !a.try_lock_record()) return true;  // another workstation settles it
    // An already deleted record needs no unmark. Otherwise the record is deleted only after the
    // unmark statement ran, and that statement clears only a line that still carries this number.
    bool done = a.deleted();
    if (!done && db.unmark(line_of(a), a.str("PAKAI") == "Y", a.str("NOMOR"))) done = delete_locked(a);
    a.unlock_record();
    return done;
}

int settle_pairs(storage::WorkArea& a, BankDb& db) {
    std::vector<std::uint32_t> live;
    // Record numbers are collected first so that the deletes below do not disturb the walk.
    for (a.go_top(); !a.eof(); a.skip()) live.push_back(a.recno());
    int settled = 0;
    for (std::uint32_t r : live) {
        a.go_to(r);
        // Records that this area holds or that another workstation locks are skipped.
        if (a.eof() || a.table().is_locked(r) || !a.try_lock_record()) continue;  // its workstation is at it
        if (a.deleted()) {
            a.unlock_record();
            continue;
        }
        const bool freed = db.unmark(line_of(a), a.str("PAKAI") == "Y", a.str("NOMOR"));
        // When the server cannot be reached the record stays for the next start; the count takes
        // only records that were deleted.
        if (freed && delete_locked(a)) ++settled;
        a.unlock_record();
    }
    return settled;
}

}  // namespace giro
