/*
 * Logs users in and maintains the user table, working over TRANSAK (user rows with level, program
 * codes and password code), KARYAWAN (employees) and mastcos opened under the alias "center"
 * (departments). login opens the tables and, when TRANSAK is empty, first runs PASS so an
 * administrator can be created. It then reads a NIK, requires it in both tables, checks the rights
 * with HAK and allows three password attempts compared through PASSWORD_CODE. PASS chooses
 * admin_mode for a level-9 caller holding the admin token, else own_mode, which only changes the
 * caller's own password. Levels are one character and are compared as strings, and every seek runs
 * on the area selected just before it.
 */
#include "shell/login.h"

#include <cctype>
#include <cstdint>
#include <exception>
#include <optional>

#include "screen/browse.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "shell/menu.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace shell {

namespace {

using screen::scr;

constexpr std::string_view kLoginColour = "w+/5";
constexpr std::string_view kLoginValue = "6+/5";
constexpr std::string_view kLoginField = "6+/5,n/w";
constexpr std::string_view kUserColour = "W+/Bg+";
constexpr std::string_view kUserField = "Gr+/Bg+,Gr+/r";
constexpr std::string_view kUserLabel = "w+/bg+";
// Administrator means codes containing these two characters (a backslash and M) and a trimmed
// level of "9".
constexpr std::string_view kAdminToken = "\\M";
constexpr std::string_view kAdminLevel = "9";

// Pads with spaces or truncates to the given width. Keys are seeked at their field width, for
// example a NIK at 10.
std::string fit(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

// Only ASCII a..z are changed; function keys and other codes pass through unchanged.
int upper_key(int k) { return (k >= 'a' && k <= 'z') ? k - 'a' + 'A' : k; }

// One text field read in place; nullopt when left with Esc.
std::optional<std::string> read_text(int row, int col, const std::string& value, std::string_view picture,
                                     std::string_view colour, screen::Field::Valid valid = {}) {
    screen::Form f(colour);
    auto& fld = f.text(row, col, value, picture);
    if (valid) fld.valid(std::move(valid));
    screen::ReadResult r = f.read();
    if (r.escaped) return std::nullopt;
    return f.field(0).str();
}

// Browse source over a work area in its controlling order, columns given by field names.
class AreaSource : public screen::BrowseSource {
public:
    AreaSource(storage::WorkArea& a, std::vector<std::string> fields) : a_(a), fields_(std::move(fields)) {}
    void go_top() override { a_.go_top(); }
    void go_bottom() override { a_.go_bottom(); }
    // Moves one record at a time and returns how far it really went. With two records after the
    // current one, skip(5) returns 2 and leaves the area on the last record rather than at eof.
    // Going back stops at bof or when the record number stops changing.
    long skip(long n) override {
        long moved = 0;
        while (moved < n) {
            a_.skip(1);
            if (a_.eof()) {
                a_.go_bottom();
                break;
            }
            ++moved;
        }
        while (moved > n) {
            std::uint32_t before = a_.recno();
            a_.skip(-1);
            if (a_.bof() || a_.recno() == before) {
                if (a_.eof()) a_.go_top();
                break;
            }
            --moved;
        }
        return moved;
    }
    bool seek(std::string_view key, bool soft) override { return a_.seek(key, soft); }
    bool eof() const override { return a_.eof(); }
    std::string cell(int col) const override { return a_.str(fields_[static_cast<std::size_t>(col)]); }
    std::uint64_t bookmark() const override { return a_.recno(); }
    void go_to(std::uint64_t bm) override { a_.go_to(static_cast<std::uint32_t>(bm)); }

private:
    storage::WorkArea& a_;
    std::vector<std::string> fields_;
};

// The lookup browse over the selected area: a raised window around the area, the
// incremental search, positioned at the start text (the last row when it is not found).
// Returns the first field of the chosen row, nullopt on Esc.
std::optional<std::string> lookup(int top, int left, int bottom, int right, const std::vector<std::string>& fields,
                                  const std::vector<std::string>& headings, std::string_view start,
                                  std::string_view colour) {
    // Works on whichever area is selected; with none selected there is nothing to browse.
    storage::WorkArea* a = data::ws().current();
    if (!a) return std::nullopt;
    const screen::SavedScreen saved(screen::SavedScreen::Colour);
    ISHADOW(top - 1, left - 1, bottom + 2, right + 2, colour, true);
    // The search text is trimmed before seeking. When it is not found, the browse opens on the
    // last row.
    if (!a->seek(data::trim(start))) a->go_bottom();
    AreaSource src(*a, fields);
    std::vector<screen::BrowseColumn> cols;
    for (const auto& h : headings) cols.push_back({h, 0});
    screen::Browse b(top, left, bottom, right, cols, src, colour);
    b.search = true;
    screen::Browse::Result r = b.run();
    // Ending the browse at eof counts as no choice.
    if (!r.picked || a->eof()) return std::nullopt;
    return a->str(fields.front());
}

bool is_admin(std::string_view level, std::string_view codes) {
    return contains(codes, kAdminToken) && data::trim(level) == kAdminLevel;
}

// Administrators in TRANSAK other than the record numbered `except` (the area's
// position is kept).
int other_admins(storage::WorkArea& t, std::uint32_t except) {
    // Scans the whole table and then returns to the record it started on. It is used to refuse
    // deleting or demoting the last administrator.
    const std::uint32_t here = t.recno();
    int n = 0;
    for (t.go_top(); !t.eof(); t.skip(1))
        if (t.recno() != except && is_admin(t.str("LEVEL"), t.str("KODEPROG"))) ++n;
    t.go_to(here);
    return n;
}

// ---------------------------------------------------------------------------------
// Login

void draw_login(std::string_view code, std::string_view level) {
    TAMPIL();
    CETAK(8, 36, code, kLoginValue);
    CETAK(9, 36, level, kLoginValue);
}

struct LoginResult {
    std::string name = kNoUser;
    std::string nik = kNoUser;
    bool ok = false;
};

// Returns a LoginResult with ok set only after a correct password. Every refusal returns the
// defaults.
LoginResult login(std::string_view code, std::string_view min_level) {
    const screen::SavedScreen saved(screen::SavedScreen::Colour);
    auto refuse = [] { return LoginResult{}; };
    if (!data::BUKAFILE("Transak", false, 5) || !data::SETINDEX("transak")) {
        data::close_all();
        return refuse();
    }
    // The log-in works on the selection by design: each table it opens is the selected
    // one, and it leaves the user's TRANSAK row selected for its caller.
    storage::WorkArea* t = data::ws().current();
    t->go_top();
    // With an empty TRANSAK the area is closed and PASS runs with NIK "ooooo", level "9" and the
    // admin token, so admin_mode runs. All tables are then closed and TRANSAK is reopened.
    if (t->eof()) {
        // No user yet: the first one is created by the administrator form.
        data::ws().close(t->alias());
        PASS("ooooo", "9", "\\M");
        data::close_all();
        if (!data::BUKAFILE("Transak", false, 5) || !data::SETINDEX("transak")) {
            data::close_all();
            return refuse();
        }
    }
    // Aliases are kept so each pass of the loop can reselect the right table before seeking.
    const std::string transak = data::ws().current()->alias();
    if (!data::BUKAFILE("KARYAWAN", false, 5) || !data::SETINDEX("Karyawan")) {
        data::close_all();
        return refuse();
    }
    const std::string karyawan = data::ws().current()->alias();

    for (;;) {
        draw_login(code, min_level);
        auto nik = read_text(11, 36, std::string(10, ' '), "@!", kLoginField);
        if (!nik || data::trim(*nik).empty()) return refuse();
        storage::WorkArea& k = data::ws().select(karyawan);
        bool known = k.seek(fit(*nik, 10));
        storage::WorkArea& u = data::ws().select(transak);
        // The NIK must exist both as an employee and as a user. Otherwise the prompt is shown
        // again.
        if (!known || !u.seek(fit(*nik, 10))) {
            PESAN("Karyawan tidak terdaftar....");
            continue;
        }
        CETAK(12, 36, u.str("NAMA"), kLoginValue);
        CETAK(13, 36, u.str("CABANG"), kLoginValue);
        CETAK(14, 36, u.str("DEPT"), kLoginValue);
        CETAK(15, 36, u.str("LEVEL"), kLoginValue);
        // Missing rights end the log-in at once, without a password prompt.
        if (!HAK(u.str("LEVEL"), u.str("KODEPROG"), code, min_level)) {
            PESAN("Anda tidak berhak menjalankan program ini...");
            return refuse();
        }
        // Three attempts are allowed. An empty entry (Esc, or Enter with nothing typed) refuses at
        // once.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::string typed = GETPASS(16, 36, kLoginValue);
            if (typed.empty()) return refuse();
            if (data::trim(PASSWORD_CODE(typed)) == data::trim(u.str("PASS"))) {
                LoginResult r;
                r.name = u.str("NAMA");
                r.nik = u.str("NIK");
                r.ok = true;
                return r;
            }
            const int k = PESAN("Password salah....", "gr+/B");
            // A character typed over the message begins the next attempt.
            if (attempt < 2 && k >= 32 && k <= 255 && k != 127) scr().stuff_keys({k});
        }
        return refuse();
    }
}

// ---------------------------------------------------------------------------------
// Users

struct UserEdit {
    std::string nik, nama, cabang, dept, level, kodeprog, pass;
    bool existing = false;
    // Record number of the existing TRANSAK row. existing and recno let saves and deletes return
    // to that row after other scans.
    std::uint32_t recno = 0;
};

void show_dept(const std::string& code) {
    CETAK(15, 36, fit(code + " - " + CARIDEPT(code), 25), kUserField);
}

void show_user(const UserEdit& e) {
    CETAK(12, 36, fit(e.nik, 10), kUserField);
    CETAK(13, 36, fit(e.nama, 20), kUserField);
    CETAK(14, 36, fit(e.cabang, 1), kUserField);
    show_dept(fit(e.dept, 6));
    CETAK(16, 36, fit(e.level, 1), kUserField);
    CETAK(8, 36, "M", kUserField);
    CETAK(9, 36, "1", kUserField);
}

// Branch, department and level; false on Esc.
bool edit_details(UserEdit& e, std::string_view caller_level) {
    screen::Form f(kUserField);
    f.text(14, 36, fit(e.cabang, 1), "@!");
    f.text(15, 36, fit(e.dept, 6), "@!").valid([](screen::Form&, screen::Field& fld) {
        std::string code = fld.str();
        bool ok = DEPARTEMEN(code, 15, 36, kUserField);
        fld.set_str(fit(code, 6));
        return ok;
    });
    std::string max(caller_level);
    f.text(16, 36, fit(e.level, 1), "9").valid(
        [max](screen::Form&, screen::Field& fld) { return CLEVEL(fld.str(), max); });
    screen::ReadResult r = f.read();
    if (r.escaped) return false;
    e.cabang = f.field(0).str();
    e.dept = f.field(1).str();
    e.level = f.field(2).str();
    return true;
}

// The new password typed twice; false when given up with Esc.
bool ask_new_password(UserEdit& e, std::string_view first_label) {
    for (;;) {
        CETAK(17, 20, first_label, kUserLabel);
        std::string p1 = GETPASS(17, 36, kUserField);
        if (p1.empty() && scr().last_key() == screen::key::Esc) return false;
        CETAK(17, 20, "Yakinkan Pass :", kUserLabel);
        std::string p2 = GETPASS(17, 36, kUserField);
        if (p2.empty() && scr().last_key() == screen::key::Esc) return false;
        if (p1.empty() || p1 != p2) {
            PESAN("Ulangi, Password tidak sama....");
            continue;
        }
        e.pass = p1;
        return true;
    }
}

// Program codes at row 8 (50 characters in 25 columns); false on Esc.
bool edit_codes(UserEdit& e, std::string_view colour) {
    auto v = read_text(8, 36, fit(e.kodeprog, 50), "@S25", colour);
    if (!v) return false;
    e.kodeprog = *v;
    return true;
}

// An empty password gives an empty code, because PASSWORD_CODE keeps the length, and then nothing
// is written. An existing row is found again by record number and locked. A new row is appended
// and receives its NIK only then.
void save_user(storage::WorkArea& t, const UserEdit& e) {
    std::string code = PASSWORD_CODE(e.pass);
    if (data::trim(code).empty()) return;
    data::ws().select(t.alias());
    try {
        if (e.existing) {
            t.go_to(e.recno);
            if (!data::LOCK_REC(t)) return;
        } else {
            if (!data::APP_REC(t)) return;
            t.put("NIK", e.nik);
        }
        t.put("PASS", code);
        t.put("LEVEL", e.level);
        t.put("KODEPROG", e.kodeprog);
        t.put("NAMA", e.nama);
        t.put("DEPT", e.dept);
        t.put("CABANG", e.cabang);
        t.unlock_record();
    } catch (const std::exception& ex) {
        PESAN(data::fault_message("Gagal menyimpan user", ex));
    }
}

// Each pass redraws the form and reads a NIK; an empty NIK or Esc ends the mode. A NIK that is not
// an employee is refused.
void admin_mode(std::string_view caller_nik, std::string_view caller_level, storage::WorkArea& t,
                storage::WorkArea& k) {
    for (;;) {
        TAMPILUSER();
        auto nik = read_text(12, 36, std::string(10, ' '), "@!", kUserField);
        if (!nik || data::trim(*nik).empty()) return;
        UserEdit e;
        e.nik = fit(data::upper(*nik), 10);
        data::ws().select(k.alias());
        if (!k.seek(e.nik)) {
            PESAN("Karyawan tidak terdaftar...");
            continue;
        }
        e.nama = k.str("NAMA");
        data::ws().select(t.alias());
        e.existing = t.seek(e.nik);
        bool deleted = false;
        if (e.existing) {
            e.recno = t.recno();
            e.cabang = t.str("CABANG");
            e.dept = t.str("DEPT");
            e.level = t.str("LEVEL");
            e.kodeprog = t.str("KODEPROG");
            const bool self = data::trim(e.nik) == data::trim(caller_nik);
            // Another user whose level is not below the caller's and whose codes hold the admin
            // token is skipped without a message. With caller "9", a level-9 administrator is
            // skipped, while a level-5 user can be edited.
            if (!self && !(e.level < caller_level) && contains(e.kodeprog, kAdminToken)) continue;
            show_user(e);
            // Keys other than K, H and B go straight to the save prompt. There save_user writes
            // nothing, because no password was typed.
            int key = upper_key(PESAN(" K)oreksi, H)apus, B)atal"));
            if (key == 'B') continue;
            if (key == 'H') {
                if (self) {
                    PESAN("User yang sedang dipakai tidak dapat dihapus....");
                    continue;
                }
                if (is_admin(e.level, e.kodeprog) && other_admins(t, e.recno) == 0) {
                    PESAN("Administrator terakhir tidak dapat dihapus....");
                    continue;
                }
                if (!TANYA("Yakin user " + data::trim(e.nik) + " akan dihapus (Y/T)")) continue;
                t.go_to(e.recno);
                // The row is deleted only under a lock, but it is marked deleted even if the lock
                // fails, so the save prompt that follows never writes it.
                if (data::LOCK_REC(t)) {
                    t.delete_record();
                    t.unlock_record();
                }
                deleted = true;
            } else if (key == 'K') {
                if (!edit_details(e, caller_level)) continue;
                if (!ask_new_password(e, "Password Baru :")) continue;
                if (!edit_codes(e, kUserField)) continue;
            }
        } else {
            CETAK(12, 36, e.nik, kUserField);
            CETAK(13, 36, e.nama, kUserField);
            e.cabang = std::string(1, ' ');
            e.dept = std::string(6, ' ');
            e.level = std::string(1, ' ');
            e.kodeprog = std::string(50, ' ');
            if (!edit_details(e, caller_level)) continue;
            if (!ask_new_password(e, "Password      :")) continue;
            if (!edit_codes(e, kLoginField)) continue;
        }
        if (upper_key(PESAN(" S)impan, B)atal")) != 'S') continue;
        if (deleted) continue;
        // Demotion check against the stored row. If that row is currently an administrator and no
        // other administrator exists, the edit is refused.
        if (e.existing && !is_admin(e.level, e.kodeprog)) {
            t.go_to(e.recno);
            if (is_admin(t.str("LEVEL"), t.str("KODEPROG")) && other_admins(t, e.recno) == 0) {
                PESAN("Administrator terakhir harus tetap level 9 dengan kode \\M....");
                continue;
            }
        }
        save_user(t, e);
    }
}

// A user without the admin rights may change only their own password, and only after typing the
// current one correctly. A wrong old password ends the mode. Different new entries restart from
// the old-password prompt.
void own_mode(std::string_view caller_nik, storage::WorkArea& t) {
    data::ws().select(t.alias());
    if (!t.seek(fit(std::string(caller_nik), 10))) {
        PESAN("Karyawan tidak terdaftar....");
        return;
    }
    UserEdit e;
    e.nik = t.str("NIK");
    e.nama = t.str("NAMA");
    e.cabang = t.str("CABANG");
    e.dept = t.str("DEPT");
    e.level = t.str("LEVEL");
    e.kodeprog = t.str("KODEPROG");
    e.recno = t.recno();
    TAMPILUSER();
    show_user(e);
    std::string fresh;
    for (;;) {
        CETAK(17, 20, "Password Lama :", kUserLabel);
        std::string old = GETPASS(17, 36, kUserField);
        if (data::trim(PASSWORD_CODE(old)) != data::trim(t.str("PASS"))) {
            PESAN("Anda tidak berhak mengubah password user tersebut", "Gr+/R");
            return;
        }
        CETAK(17, 20, "Password Baru :", kUserLabel);
        std::string p1 = GETPASS(17, 36, kUserField);
        CETAK(17, 20, "Yakinkan Pass :", kUserLabel);
        std::string p2 = GETPASS(17, 36, kUserField);
        if (p1 != p2) {
            PESAN("Ulangi, Password tidak sama....");
            continue;
        }
        fresh = p1;
        break;
    }
    if (upper_key(PESAN(" S)impan, B)atal")) != 'S') return;
    std::string code = PASSWORD_CODE(fresh);
    // An empty new password gives an empty code and nothing is saved.
    if (data::trim(code).empty()) return;
    t.go_to(e.recno);
    if (!data::LOCK_REC(t)) return;
    try {
        t.put("PASS", code);
        t.unlock_record();
    } catch (const std::exception& ex) {
        PESAN(data::fault_message("Gagal menyimpan password", ex));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------

std::vector<storage::FieldDef> transak_fields() {
    // PASS is 10 wide. That matches GETPASS's limit of 10 characters, since PASSWORD_CODE returns
    // one byte per character typed.
    return {{"NIK", 'C', 10, 0},     {"NAMA", 'C', 20, 0},     {"CABANG", 'C', 1, 0}, {"DEPT", 'C', 6, 0},
            {"LEVEL", 'C', 1, 0},    {"KODEPROG", 'C', 50, 0}, {"PASS", 'C', 10, 0}};
}

std::vector<storage::FieldDef> karyawan_fields() { return {{"NIK", 'C', 10, 0}, {"NAMA", 'C', 20, 0}}; }

std::vector<storage::FieldDef> mastcos_fields() { return {{"KODE", 'C', 6, 0}, {"NAMA", 'C', 30, 0}}; }

// Each output byte comes from the character, its predecessor (the first character pairs with
// itself) and its 1-based position i. For "AB": i = 1 gives (2*1*130*3 - 1 + 4)/2 = 391, and 391
// mod 256 = 135. i = 2 gives (2*2*131*4 - 4 + 4)/4 = 524, and 524 mod 256 = 12.
std::string PASSWORD_CODE(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t n = 1; n <= t.size(); ++n) {
        const std::int64_t i = static_cast<std::int64_t>(n);
        const std::int64_t cur = static_cast<unsigned char>(t[n - 1]);
        const std::int64_t prev = static_cast<unsigned char>(t[n == 1 ? 0 : n - 2]);
        // (sum * (2 + i) - i / 2 + 2 / i) taken exactly over the common denominator 2i.
        const std::int64_t num = 2 * i * (cur + prev) * (2 + i) - i * i + 4;
        const std::int64_t den = 2 * i;
        // The division truncates toward zero even when num is negative. For example, i = 3 with
        // both bytes 0 gives num = -5, and -5/6 is 0. A negative remainder is moved into 0..255.
        std::int64_t whole = num >= 0 ? num / den : -((-num) / den);  // integer part
        std::int64_t c = whole % 256;
        if (c < 0) c += 256;
        out += static_cast<char>(static_cast<unsigned char>(c));
    }
    return out;
}

bool HAK(std::string_view user_level, std::string_view user_codes, std::string_view code,
         std::string_view min_level) {
    // With user level "5", a minimum of "3" passes, provided the user's codes contain the program
    // code.
    return !(user_level < min_level) && contains(user_codes, code);
}

bool HAS_TOKEN(std::string_view token) {
    const data::RunState& s = data::g();
    return contains(s.PROGKODE, token) || contains(s.MKODEP, token);
}

bool CLEVEL(std::string_view level, std::string_view max) { return !(level > max); }

std::string KUNCI(std::string_view code, std::string_view min_level) { return login(code, min_level).name; }

std::pair<std::string, std::string> KUNCI_NIK(std::string_view code, std::string_view min_level) {
    LoginResult r = login(code, min_level);
    return {r.name, r.nik};
}

// A log-in counts as passed when the returned name is not blank.
bool LOGIN_OK(std::string_view result) { return !data::trim(result).empty(); }

bool LOGIN_THEN_CLOSE(std::string_view code, std::string_view min_level) {
    const bool ok = LOGIN_OK(KUNCI(code, min_level));
    data::close_all();
    return ok;
}

// Copies the user row into the run state. PNIK receives the stored password code.
void TAKE_USER(const storage::WorkArea& user) {
    data::RunState& st = data::g();
    st.MNIK = user.str("NIK");
    st.MNAMAK = user.str("NAMA");
    st.MDEPT = user.str("DEPT");
    st.MKODEP = user.str("KODEPROG");
    st.MLEVEL = user.str("LEVEL");
    st.PNIK = user.str("PASS");
    st.MCAB = user.str("CABANG");
    // A user without a branch has an empty branch, not a blank one.
    std::string cb = st.MCAB;
    // An all-blank branch makes find_last_not_of return npos, and npos + 1 is 0, so the whole
    // string is erased.
    cb.erase(cb.find_last_not_of(' ') + 1);
    st.PERWAKILAN = cb;
    st.PROGKODE = user.str("KODEPROG");
}

// Masked entry of up to 10 printable ASCII characters. A marker after the stars shows where the
// next character goes. Reaching 10 characters ends entry without Enter, and Esc returns an empty
// string. The final redraw leaves only the stars.
std::string GETPASS(int row, int col, std::string_view colour) {
    auto& s = scr();
    const screen::Attr a = screen::parse_colour(colour).standard();
    s.put(row, col, std::string(10, ' '), a);
    s.cursor_shape(screen::CursorShape::Hidden);
    std::string text;
    for (;;) {
        s.put(row, col + static_cast<int>(text.size()), "\xFE", a);
        const int k = s.read_key();
        bool changed = false;
        if (k == screen::key::Enter) break;
        if (k == screen::key::Esc) {
            text.clear();
            break;
        }
        if (k == screen::key::Backspace) {
            if (!text.empty()) {
                text.pop_back();
                changed = true;
            }
        } else if (k >= 32 && k <= 126) {
            text += static_cast<char>(k);
            changed = true;
        }
        if (changed) s.put(row, col, fit(std::string(text.size(), '*'), 10), a);
        if (text.size() >= 10) break;
    }
    s.put(row, col, fit(std::string(text.size(), '*'), 10), a);
    s.cursor_shape(screen::CursorShape::Normal);
    return text;
}

int TAMPIL() {
    auto& s = scr();
    ISHADOW(6, 18, 17, 61, kLoginColour, true);
    s.set_colour(kLoginColour);
    TENGAH(7, "OPERATOR YANG DIIJINKAN");
    const screen::Attr a = screen::parse_colour(kLoginColour).standard();
    s.fill(10, 19, 10, 60, 0xC4, a);
    static const char* const kLines[] = {"Kode Program  :",
                                         "Minimal Level :",
                                         "",
                                         "NIK           :            Enter = End",
                                         "Nama          :",
                                         "Kode Cabang   :",
                                         "Departemen    :",
                                         "Level         :",
                                         "Password      :"};
    int row = 8;
    for (const char* l : kLines) {
        // The empty label leaves row 10 untouched, so the filled row stays visible between the
        // header lines and the entry lines.
        if (*l) s.put(row, 20, l, a);
        ++row;
    }
    return 15;
}

int TAMPILUSER() {
    auto& s = scr();
    // The box is 47 columns wide and centred: left = 40 - 23 = 17, right = 63.
    const int left = 40 - 47 / 2, right = left + 46;
    ISHADOW(3, left, 19, right, kUserColour, true);
    ISHADOW(4, left + 1, 6, right - 1, kUserColour, false, true);
    CENTER(5, " ISI/KREKSI PASSWORD ", kUserColour);
    ISHADOW(7, left + 1, 10, right - 1, kUserColour, false, true);
    const screen::Attr a = screen::parse_colour(kUserColour).standard();
    s.put(8, left + 2, "  Kode Program  :", a);
    s.put(9, left + 2, "  Minimal Level :", a);
    ISHADOW(11, left + 1, 18, right - 1, kUserColour, false, true);
    static const char* const kLines[] = {"NIK           :            Enter = End",
                                         "Nama          :",
                                         "Kode Cabang   :",
                                         "Departemen    :",
                                         "Level         :",
                                         "Password      :"};
    int row = 12;
    for (const char* l : kLines) s.put(row++, 20, l, a);
    return 36;
}

void PASS(std::string_view caller_nik, std::string_view caller_level, std::string_view caller_codes) {
    const screen::SavedScreen saved(screen::SavedScreen::Colour);
    auto leave = [] { data::close_all(); };
    // KARYAWAN, mastcos (as "center", which DEPARTEMEN and CARIDEPT look up) and TRANSAK must all
    // open, or every table is closed and nothing runs.
    if (!data::BUKAFILE("KARYAWAN", false, 5) || !data::SETINDEX("Karyawan")) return leave();
    storage::WorkArea& k = *data::ws().current();
    if (!data::BUKAFILE("mastcos", false, 5, "center") || !data::SETINDEX("mastcos")) return leave();
    if (!data::BUKAFILE("Transak", false, 5) || !data::SETINDEX("transak")) return leave();
    storage::WorkArea& t = *data::ws().current();
    try {
        if (contains(caller_codes, kAdminToken) && data::trim(caller_level) == kAdminLevel)
            admin_mode(caller_nik, data::trim(caller_level), t, k);
        else
            own_mode(caller_nik, t);
    } catch (const std::exception& e) {
        PESAN(data::fault_message("Gagal", e));
    }
    leave();
}

// A blank code, or one containing '?', opens the department lookup starting from the text before
// the '?'. For example, "AC?" starts the browse at "AC". The chosen or typed code must exist in
// "center", and code then holds it.
bool DEPARTEMEN(std::string& code, int row, int col, std::string_view colour) {
    storage::WorkArea* d = data::ws().find("center");
    if (!d) return false;
    storage::KeepSelection keep(*d);
    auto q = code.find('?');
    if (data::trim(code).empty() || q != std::string::npos) {
        std::string start = q == std::string::npos ? std::string() : code.substr(0, q);
        auto chosen = lookup(10, 10, 20, 69, {"KODE", "NAMA"}, {"Kode Dept", "Nama Departemen"}, data::upper(data::trim(start)),
                             "Gr+/b");
        if (!chosen) return false;
        code = *chosen;
    }
    if (!d->seek(fit(code, 6))) {
        PESAN("Data tidak ada....");
        return false;
    }
    CETAK(row, col, fit(fit(code, 6) + " - " + data::trim(d->str("NAMA")), 20), colour);
    return true;
}

// Returns an empty name when "center" is not open or the code is not found.
std::string CARIDEPT(std::string_view code) {
    storage::WorkArea* d = data::ws().find("center");
    if (!d) return {};
    if (!d->seek(fit(std::string(code), 6))) return {};
    return d->str("NAMA");
}

void APASS(std::string_view) {}

// Installs the rights check: a full log-in for the code and level, after which every table is
// closed.
void install_rights() {
    set_right_check([](const std::string& code, const std::string& level) {
        const bool ok = LOGIN_OK(KUNCI(code, level));
        data::close_all();
        return ok;
    });
}

}  // namespace shell
