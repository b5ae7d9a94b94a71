#pragma once
// Set-up shared by the table, settings and login tests: a virtual screen, a fresh run
// state and work areas, a temporary data directory, tables built from literal rows,
// and a record of what row 24 showed while a routine ran.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/host.h"
#include "os/paths.h"
#include "screen/keys.h"
#include "screen/virtual.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "storage/dbf.h"
#include "storage/file.h"
#include "storage/workarea.h"
#include "support/race.h"
#include "support/record_locks.h"
#include "support/screen_log.h"
#include "support/tempdir.h"

namespace shellcore {

using Rows = std::vector<std::vector<std::string>>;

// 2024-03-15 12:34:56 UTC.
inline std::chrono::system_clock::time_point fixed_time() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1710506096));
}

inline std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return s;
}

// Puts a field given as text: numbers as text ("1234.50"), dates "YYYYMMDD" (anything
// else an empty date), logicals "T" (anything else false).
inline void put_text_field(storage::WorkArea& a, int fi, const std::string& v) {
    const storage::FieldDef& f = a.table().fields()[static_cast<std::size_t>(fi)];
    switch (f.type) {
        case 'L': a.put(fi, v == "T"); break;
        case 'D': a.put(fi, storage::Date::from_dtos(v).value_or(storage::Date{})); break;
        case 'N': a.put(fi, storage::Decimal::parse(v).value_or(storage::Decimal{}).rescaled(f.decimals)); break;
        default: a.put(fi, v); break;
    }
}

// Appends a row of values by field position (a leading "*" on the first value marks it
// deleted); the new record stays current and locked.
inline void append_text_row(storage::WorkArea& a, const std::vector<std::string>& row) {
    a.append_blank();
    bool del = false;
    for (std::size_t i = 0; i < row.size() && static_cast<int>(i) < a.table().field_count(); ++i) {
        std::string v = row[i];
        if (i == 0 && !v.empty() && v[0] == '*') {
            del = true;
            v.erase(0, 1);
        }
        put_text_field(a, static_cast<int>(i), v);
    }
    if (del) a.delete_record();
}

// Creates a table in `dir` with the rows (values by field position; "T"/"F" for
// logicals, "YYYYMMDD" for dates, numbers as text ("1234.50"), a leading "*" on the first value marks the row
// deleted) and index files given as (file name, key expression).
inline std::string make_table(const std::string& dir, const std::string& name,
                              const std::vector<storage::FieldDef>& fields, const Rows& rows,
                              const std::vector<std::pair<std::string, std::string>>& indexes = {}) {
    std::string path = storage::Table::create(dir + "/" + name, fields);
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "T", true);
    for (const auto& row : rows) {
        append_text_row(a, row);
        a.flush();
    }
    for (const auto& [file, key] : indexes) a.create_index(dir + "/" + file, key);
    w.close_all();
    return path;
}

class ShellCoreTest : public ::testing::Test, public testsupport::ScreenLog {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        data::reset_state();
        data::reset_workspace();
        os::set_clock([] { return fixed_time(); });
        vs.clock->set_wall(fixed_time());
        os::set_drive_root(dir.path() + "/drive");
        data = dir.path() + "/data/";
        std::filesystem::create_directories(data);
        data::g().DRVDATA = data;
        data::g().TABLEPATH = data;
        data::set_workstation_name("KASIR-01");
        vs.term->on_present([this] {
            std::string r = vs.term->text(24);
            if (shown24.empty() || shown24.back() != r) shown24.push_back(r);
        });
    }
    void TearDown() override {
        data::reset_workspace();
        storage::set_write_fault_hook({});
        screen::scr().set_idle_hook({});
        os::set_clock({});
        os::set_drive_root("");
        data::set_workstation_name("");
    }

    // Watches each presented screen with `f`, still recording row 24 for saw24().
    void on_present(std::function<void()> f) {
        vs.term->on_present([this, f] {
            f();
            std::string r = vs.term->text(24);
            if (shown24.empty() || shown24.back() != r) shown24.push_back(r);
        });
    }
    // Records every presented screen too, for saw().
    void record_screens() {
        on_present([this] { record(*vs.term); });
    }

    // True when some presented row 24 held the text.
    bool saw24(const std::string& text) const {
        for (const auto& r : shown24)
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
    // A racing workstation: real time slices, and `together` once the save's question
    // shows on row 24, so that the workstations save at the same instant.
    void meet_at_save_question(const std::function<void()>& together) {
        real_time_slices(std::chrono::milliseconds(5));
        on_present([this, &together] {
            if (vs.term->text(24).find("Yakin data akan disimpan") != std::string::npos) together();
        });
    }
    // A racing workstation recording every screen for saw(): real time slices, and
    // `together` once `question` shows anywhere on the screen.
    void meet_at_screen(const std::string& question, const std::function<void()>& together) {
        real_time_slices(std::chrono::milliseconds(5));
        on_present([this, question, &together] {
            record(*vs.term);
            if (screens.back().find(question) != std::string::npos) together();
        });
    }
    // What a racing workstation was told on row 24 when its save ended.
    int save_told() const {
        return saw24("sudah dipakai, disimpan dengan nomor") ? testsupport::kToldMoved : testsupport::kKeptOffered;
    }
    // Makes every wait slice of the virtual screen cost a little real time, so that a
    // retry loop gives another process time to act; records row 24 meanwhile.
    void real_time_slices(std::chrono::milliseconds per_slice = std::chrono::milliseconds(20)) {
        screen::scr().set_idle_hook([this, per_slice](std::chrono::milliseconds) {
            std::this_thread::sleep_for(per_slice);
            idle24.push_back({vs.clock->now(), screen::scr().row_text(24)});
            return 0;
        });
    }
    // Once `saved()` says a save is done, the first wait for a key (the clerk still in the
    // form) asks another process which locks of the data directory (and of `more`
    // directories) it cannot take; the answer lands in held_after_save. Without `saved`:
    // once the save's question showed.
    void watch_locks_after_save(std::function<bool()> saved = {}, std::vector<std::string> more = {}) {
        held_after_save.reset();
        if (!saved) {
            auto asked = std::make_shared<bool>(false);
            on_present([this, asked] {
                if (vs.term->text(24).find("Yakin data akan disimpan") != std::string::npos) *asked = true;
            });
            saved = [asked] { return *asked; };
        }
        more.insert(more.begin(), data);
        screen::scr().set_idle_hook([this, saved, dirs = std::move(more)](std::chrono::milliseconds) {
            if (!held_after_save && saved()) held_after_save = testsupport::locks_held_against_others(dirs);
            return 0;
        });
    }
    void keys(const std::vector<int>& k) { vs.term->push_keys(k); }
    void text(const std::string& t) { vs.term->push_text(t); }
    void pause(std::chrono::milliseconds d) { vs.term->push_pause(d); }

    screen::VirtualScreen vs;
    testsupport::TempDir dir;
    std::string data;
    std::vector<std::string> shown24;
    std::vector<std::pair<std::chrono::milliseconds, std::string>> idle24;
    std::optional<std::vector<std::string>> held_after_save;  // with watch_locks_after_save()
};

}  // namespace shellcore
