/*
 * Three setup screens over the SETUP and LOGSETUP tables: the company form (ENVIRONMENT), the
 * change of the ledger directory (GANTIDIR with CARIDIR2) and the screen-saver settings
 * (ISISAVER). Each one opens its tables, saves the screen, reads a form, writes changed rows under
 * record locks, and copies the values into the run state from data::g(). Each one closes all
 * tables on every way out. Company values live in SETUP rows whose keys end in a two-digit slot
 * number. slot_of and put_family map between those rows and a slot array.
 */
#include "shell/setup_editors.h"

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "screen/box.h"
#include "screen/colour.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace shell {

namespace {

using screen::scr;

// Widths of the company form's slots 1..13 (index 0 unused).
constexpr std::array<int, 14> kSlotWidth = {0, 35, 35, 35, 35, 15, 15, 10, 10, 50, 50, 10, 2, 50};
// Prefix of the SETUP rows holding the processing date, which the company form keeps as slot14.
const std::string kSet2Prefix = std::string("\xE0") + "SET2";

// The slot number in the last two characters of a trimmed key; 0 when none.
int slot_of(std::string_view key) {
    const std::string k = data::trim(key);
    if (k.size() < 2) return 0;
    // For example, a key ending in "12" gives slot 12, and one ending in "X9" gives 0.
    const char a = k[k.size() - 2], b = k[k.size() - 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    return (a - '0') * 10 + (b - '0');
}

// Rewrites the value of every SETUP row whose key begins with the prefix, each under a
// record lock. Returns the keys written.
std::vector<std::string> put_family(const std::string& prefix,
                                    const std::function<std::optional<std::string>(const std::string&)>& value_of) {
    std::vector<std::string> keys;
    storage::WorkArea& a = data::ws().area(data::kSetupAlias);
    std::vector<std::uint32_t> recs;
    // Record numbers are gathered during the scan and visited afterwards by go_to, so no row is
    // rewritten while the prefix scan is still moving.
    for (a.seek(prefix); !a.eof() && a.str("SETUP").compare(0, prefix.size(), prefix) == 0; a.skip(1))
        recs.push_back(a.recno());
    for (std::uint32_t r : recs) {
        a.go_to(r);
        const std::string key = a.str("SETUP");
        auto v = value_of(key);
        // Rows for which value_of gives nothing, or whose lock fails, are left unchanged and are
        // not in the returned keys.
        if (!v) continue;
        if (!data::LOCK_REC(a)) continue;
        a.put("KET", *v);
        a.unlock_record();
        keys.push_back(key);
    }
    return keys;
}

// The last component of a directory ("...\DATA\MASTER\" gives "MASTER").
std::string last_component(std::string_view dir) {
    // Trailing separators are removed first, so "...\MASTER\" gives "MASTER" rather than an empty
    // name.
    std::string d = data::trim(dir);
    while (!d.empty() && (d.back() == '\\' || d.back() == '/')) d.pop_back();
    const auto p = d.find_last_of("\\/");
    return p == std::string::npos ? d : d.substr(p + 1);
}

bool has_piutang(const std::string& dir) { return os::exists(os::join(dir, "Piutang.dbf")); }

// TANGGAL of the first record of the ledger in the directory; empty when unreadable.
storage::Date first_ledger_date(const std::string& dir) {
    // Any failure to open or read the ledger gives an empty date, which CARIDIR2 reports as a
    // wrong directory.
    try {
        const std::string path = os::resolve_nocase(os::join(dir, "Piutang.dbf"));
        storage::Workspace w;
        storage::WorkArea& a = w.use(path, "PIUTANG_CHK");
        a.go_top();
        if (a.eof()) return {};
        return a.date("TANGGAL");
    } catch (const std::exception&) {
        return {};
    }
}

// The lookup over LOGSETUP from the start text; the chosen directory, or empty on Esc.
// LOGSETUP stays on the chosen record.
std::string lookup_logsetup(const std::string& start) {
    data::ws().select(data::kLogsetupFile);  // BANTUAN browses the selected area
    const std::string chosen = BANTUAN(15, 20, 20, 70, {"LOGEDPATH", "LOGEDDATE"}, {"Directory", "Tg. Proses"}, 1,
                                       start, "gr+/b");
    // Esc is detected from the last key pressed, not from the text BANTUAN returns.
    if (scr().last_key() == screen::key::Esc) return {};
    return data::trim(chosen);
}

}  // namespace

// =================================================================================
// Company form

bool INPUTAN(const std::string& colour, const std::string& field_colour) {
    (void)field_colour;
    // Draws only the labels. The input fields at column 27 are drawn by the form that ENVIRONMENT
    // builds.
    auto& s = scr();
    const screen::Attr a = screen::parse_attr(colour);
    s.put(4, 38 - 3, "Set Up", a);
    s.put(6, 7, "Nama Perusahaan   :", a);
    s.put(7, 7, "Alamat            :", a);
    s.put(10, 7, "Pemeriksa         :", a);
    s.put(11, 7, "Mengetahui        :", a);
    s.put(15, 7, "Direktori Ledger  :", a);
    s.put(16, 7, "Default Direktori :", a);
    s.put(17, 7, "Tanggal Proses    :", a);
    return true;
}

void ENVIRONMENT() {
    // Requires a login first. Opens LOGSETUP and SETUP, reads the company slots and the processing
    // date, lets the user edit them until confirmed, writes them to SETUP, updates the run state,
    // and stamps the date on the matching LOGSETUP row.
    if (!LOGIN_THEN_CLOSE("S", "5")) return;
    auto& s = scr();
    const screen::SavedScreen saved(screen::SavedScreen::Colour | screen::SavedScreen::Refresh);
    auto leave = [] { data::close_all(); };

    std::array<std::string, 14> slot;
    // Each slot starts as blanks of its width, so a slot with no SETUP row still gives a field of
    // the right size.
    for (int i = 1; i <= 13; ++i) slot[static_cast<std::size_t>(i)] = std::string(static_cast<std::size_t>(kSlotWidth[static_cast<std::size_t>(i)]), ' ');
    storage::Date slot14;

    // Fifteen shadowed lines, one window.
    const screen::Attr line = screen::parse_attr("gr+/br+");
    for (int r = 4; r <= 18; ++r) s.fill(r, 5, r, 71, ' ', line);
    screen::draw_shadow(4, 5, 18, 71);
    INPUTAN("gr+/br+", "g+/br,b+/w");

    if (!data::BUKAFILE(data::kLogsetupFile, false, 5) || !data::SETINDEX(data::kLogsetupFile) || !data::OPEN_SETUP()) {
        leave();
        return;
    }
    try {
        // Keys whose last two characters are not a slot from 1 to 13 are ignored.
        for (const auto& [key, value] : data::SETUP_FAMILY(data::kSetSlotPrefix)) {
            const int n = slot_of(key);
            if (n >= 1 && n <= 13)
                slot[static_cast<std::size_t>(n)] = data::pad_min(data::trim(value), static_cast<std::size_t>(kSlotWidth[static_cast<std::size_t>(n)]));
        }
        // When several date rows exist, the last one read wins. A text that does not parse gives
        // an empty date.
        for (const auto& row : data::SETUP_FAMILY(kSet2Prefix)) {
            auto d = storage::Date::parse_dmy(data::trim(row.second));
            slot14 = d ? *d : storage::Date{};
        }

        screen::Form f("g+/br,b+/w");
        // Slots 1 to 6 go on rows 6 to 11 and are fields 0 to 5. Slots 9 and 13 are fields 6 and
        // 7, and the date is field 8. Slots 7, 8, 10, 11 and 12 are not on the form, so they are
        // written back as loaded.
        for (int n = 1; n <= 6; ++n) f.text(5 + n, 27, slot[static_cast<std::size_t>(n)]);
        f.text(15, 27, slot[9], "@S35!");
        f.text(16, 27, slot[13], "@S35!");
        f.date(17, 27, slot14);
        // The form is read again until the answer is yes. Esc at any point closes the tables
        // without writing anything.
        for (;;) {
            const screen::ReadResult r = f.read();
            if (r.escaped) {
                leave();
                return;
            }
            if (TANYA("Apakah data sudah benar (Y/T) :", "gr+/r")) break;
        }
        for (int n = 1; n <= 6; ++n) slot[static_cast<std::size_t>(n)] = f.field(static_cast<std::size_t>(n - 1)).str();
        slot[9] = f.field(6).str();
        slot[13] = f.field(7).str();
        slot14 = f.field(8).date();

        // Each slot row takes its slot; a slot without a row gets one, so that no value
        // typed is lost.
        std::array<bool, 14> stored{};
        for (const auto& key : put_family(data::kSetSlotPrefix, [&](const std::string& key) -> std::optional<std::string> {
                 const int n = slot_of(key);
                 if (n < 1 || n > 13) return std::nullopt;
                 return slot[static_cast<std::size_t>(n)];
             }))
            stored[static_cast<std::size_t>(slot_of(key))] = true;
        for (int n = 1; n <= 13; ++n) {
            if (stored[static_cast<std::size_t>(n)]) continue;
            // Builds the two-digit suffix, for example "09" for slot 9.
            char two[3] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
            data::SETUP_PUT(data::kSetSlotPrefix + two, slot[static_cast<std::size_t>(n)]);
        }
        // Every existing date row gets the new date. Only when there is none is a new row written
        // under kSetMasterDate.
        if (put_family(kSet2Prefix, [&](const std::string&) { return std::optional<std::string>(slot14.dmy()); })
                .empty())
            data::SETUP_PUT(data::kSetMasterDate, slot14.dmy());

        // The run takes the new values.
        data::RunState& st = data::g();
        // Slots 1 to 12 are padded to the run state's widths. Slot 13, the default directory, is
        // stored with the data drive in front.
        for (int n = 1; n <= 12; ++n)
            st.STP[static_cast<std::size_t>(n)] = data::pad_min(data::trim(slot[static_cast<std::size_t>(n)]), static_cast<std::size_t>(data::kStpWidth[n]));
        st.STP[13] = st.DRVDATA + data::pad_min(data::trim(slot[13]), static_cast<std::size_t>(data::kStpWidth[13]));
        st.STP14 = slot14;
        // The table path is the data drive, the default directory and the search path, joined with
        // ';'.
        st.TABLEPATH = st.DRVDATA + ";" + data::trim(st.STP[13]) + ";" + st.SEARCHPATH;

        storage::WorkArea& log = data::ws().area(data::kLogsetupFile);
        // The LOGSETUP row keyed by the default directory, padded to 35, gets the new date. No row
        // means no change there.
        if (log.seek(data::pad_min(data::trim(slot[13]), 35))) {
            if (data::LOCK_REC(log)) {
                log.put("LOGEDDATE", slot14);
                log.unlock_record();
            }
        }
    } catch (const std::exception& e) {
        PESAN(data::fault_message("Setup", e));
    }
    leave();
}

// =================================================================================
// Change of directory

bool CARITANGGAL(storage::Date date) {
    // True when the date falls in the same year and month as the processing date. An empty date on
    // either side gives false.
    const storage::Date p = data::g().STP14;
    if (date.empty() || p.empty()) return false;
    return date.year() == p.year() && date.month() == p.month();
}

bool CARIDIR2(std::string& dir, storage::Date& date) {
    // Accepts the directory in three ways. Text with '?' opens the LOGSETUP lookup from the text
    // before it, so "DAT?" starts at "DAT". A name found in LOGSETUP takes that row's date. Any
    // other existing directory takes the date of its ledger's first record, or keeps the date
    // unchanged when it has no Piutang.dbf.
    const std::string drv = data::g().DRVDATA;
    storage::WorkArea& log = data::ws().area(data::kLogsetupFile);
    const auto q = dir.find('?');
    if (q != std::string::npos) {
        const std::string chosen = lookup_logsetup(data::trim(dir.substr(0, q)));
        if (chosen.empty()) return false;
        // dir is rewritten with the chosen name so the caller can show it in the field.
        dir = data::pad_min(chosen, 35);
        if (!has_piutang(os::join(drv, chosen))) {
            PESAN("Direktori salah (1)....");
            return false;
        }
        date = log.date("LOGEDDATE");
        return true;
    }
    const std::string t = data::trim(dir);
    if (t.empty()) return false;
    if (log.seek(data::pad_min(t, 35))) {
        if (!has_piutang(os::join(drv, t))) {
            PESAN("Direktori salah (2)....");
            return false;
        }
        date = log.date("LOGEDDATE");
        return true;
    }
    const std::string full = os::join(drv, t);
    if (!os::is_directory(full)) {
        PESAN("Direktori " + t + " tidak ada....");
        return false;
    }
    if (has_piutang(full)) {
        const storage::Date d = first_ledger_date(full);
        if (d.empty()) {
            PESAN("Direktori salah (3)....");
            return false;
        }
        date = d;
    }
    return true;
}

bool GANTIDIR() {
    // A failure to open LOGSETUP closes the tables and still returns true, as every path of
    // GANTIDIR does.
    if (!data::BUKAFILE(data::kLogsetupFile, false, 5) || !data::SETINDEX(data::kLogsetupFile)) {
        data::close_all();
        return true;
    }
    auto& s = scr();
    const screen::SavedScreen saved(screen::SavedScreen::Colour | screen::SavedScreen::Refresh);
    data::RunState& st = data::g();
    try {
        ISHADOW(10, 19, 17, 59, "W+/br", true);
        ISHADOW(11, 20, 13, 58, "Gr+/br", false, true);
        const std::string title = " GANTI DIREKTORI ";
        s.put(12, 39 - static_cast<int>(title.size() / 2), title, screen::parse_attr("Gr+/br"));
        ISHADOW(14, 20, 16, 58, "W+/br", false, true);

        storage::Date date = st.STP14;
        screen::Form f("Gr+/br,R/w");
        // CARIDIR2 may replace the typed text with the name chosen in the lookup, so the field is
        // reset to it. It also sets date, which becomes the processing date once the form ends
        // without Esc.
        f.text(15, 22, data::pad_min(last_component(st.STP[13]), 35), "@S35!K").valid([&](screen::Form&, screen::Field& fld) {
            std::string d = fld.str();
            const bool ok = CARIDIR2(d, date);
            if (d != fld.str()) fld.set_str(data::pad_min(d, 35));
            return ok;
        });
        const screen::ReadResult r = f.read();
        if (!r.escaped) {
            // The new ledger directory is the data drive followed by the accepted name.
            st.STP[13] = st.DRVDATA + data::trim(f.field(0).str());
            st.STP14 = date;
            st.TABLEPATH = data::trim(st.DRVDATA) + ";" + data::trim(st.STP[13]) + st.SEARCHPATH;
        }
    } catch (const std::exception& e) {
        PESAN(data::fault_message("Ganti Directory", e));
    }
    data::close_all();
    return true;
}

// =================================================================================
// Screen-saver settings

void ISISAVER() {
    // Edits the saver's text and minutes. The run state always takes the new values, so they act
    // at once in this run.
    if (!data::OPEN_SETUP()) {
        data::close_all();
        return;
    }
    auto& s = scr();
    const screen::SavedScreen saved(screen::SavedScreen::Colour | screen::SavedScreen::Refresh);
    data::RunState& st = data::g();
    try {
        SHADOW(11, 5, 14, 75, "w+/3");
        const screen::Attr a = screen::parse_attr("w+/3");
        s.put(12, 7, "Kata : ", a);
        s.put(13, 7, "Tunggu selama : ..... menit", a);
        screen::Form f("6+/3,n/w");
        f.text(12, 14, data::pad_min(st.CSAVER, 80), "@!S60");
        f.number(13, 23, storage::Decimal::from_double(st.NMENIT, 2), "99.99");
        const screen::ReadResult r = f.read();
        if (!r.escaped) {
            const std::string text = data::trim(f.field(0).str());
            // The minutes are kept with two decimals, the same as the "99.99" picture.
            const storage::Decimal minutes = f.field(1).num().rescaled(2);
            // Only this level test decides whether the values are also stored in SETUP. It is a
            // string comparison, so "7" passes and "10" does not.
            if (st.MLEVEL >= std::string("6")) {
                data::SETUP_PUT("SAVER", text);
                data::SETUP_PUT("MENIT", data::trim(minutes.to_string()));
            }
            st.CSAVER = text;
            st.NMENIT = minutes.to_double();
        }
    } catch (const std::exception& e) {
        PESAN(data::fault_message("Screen saver", e));
    }
    data::close_all();
}

}  // namespace shell
