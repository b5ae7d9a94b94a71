#include "data/table_access.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include <unistd.h>

#include "data/frame.h"
#include "data/index_table.h"
#include "data/run_state.h"
#include "data/text.h"
#include "os/files.h"
#include "os/host.h"
#include "os/paths.h"
#include "storage/error.h"
#include "storage/file.h"
#include "storage/journal.h"

namespace data {

namespace {

std::unique_ptr<storage::Workspace>& ws_holder() {
    static std::unique_ptr<storage::Workspace> w = std::make_unique<storage::Workspace>();
    return w;
}

// The file name of an index without its folder and extension ("PIUTANG3").
std::string index_stem(const std::string& path) {
    std::string stem = std::filesystem::path(path).filename().string();
    if (stem.size() > 4 && upper(stem.substr(stem.size() - 4)) == ".NTX") stem.resize(stem.size() - 4);
    return stem;
}

// Two key expressions alike but for case, blanks and "field->" before a name.
bool same_key(std::string_view a, std::string_view b) {
    auto plain = [](std::string_view e) {
        std::string t;
        for (char c : e)
            if (c != ' ') t += c;
        t = upper(t);
        for (std::size_t at; (at = t.find("FIELD->")) != std::string::npos;) t.erase(at, 7);
        return t;
    };
    return plain(a) == plain(b);
}

bool has_directory(std::string_view name) {
    if (name.find('\\') != std::string_view::npos || name.find('/') != std::string_view::npos) return true;
    return name.size() >= 2 && name[1] == ':';
}

// The file name part of a path (after the last separator).
std::string_view base_name(std::string_view path) {
    auto p = path.find_last_of("\\/");
    return p == std::string_view::npos ? path : path.substr(p + 1);
}

std::string with_ext(std::string_view name, std::string_view ext) {
    std::string s(name);
    if (base_name(name).find('.') == std::string_view::npos) s += ext;
    return s;
}

std::vector<std::string> split_path(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto semi = text.find(';', start);
        std::string_view part =
            text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        part = trim_view(part);
        if (!part.empty()) out.emplace_back(part);
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return out;
}

// The frame's screen kept until the result goes (nothing without a frame).
std::unique_ptr<KeptScreen> keep_screen(bool whole) {
    Frame* f = frame();
    return f ? f->keep(whole) : nullptr;
}

void status(std::string_view text, std::string_view colour) {
    if (Frame* f = frame()) f->status(text, colour);
}

// The next key within the time; without a frame the time passes with none.
int read_key(std::chrono::milliseconds timeout) {
    if (Frame* f = frame()) return f->read_key(timeout);
    if (timeout.count() > 0) std::this_thread::sleep_for(timeout);
    return 0;
}

std::chrono::milliseconds now() {
    if (Frame* f = frame()) return f->now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

std::string fit_row(std::string text) { return text; }

// The width of the message row.
constexpr std::size_t kMessageRow = 80;

std::string fault_message(std::string_view head, const std::exception& e) {
    const auto* se = dynamic_cast<const storage::Error*>(&e);
    if (se && se->kind() == storage::ErrorKind::Sharing && storage::in_transaction()) return std::string(kSaveBusy);
    if (!se || se->path().empty()) return fit_row(std::string(head) + ": " + e.what());
    // About one file: the cause first and the path shortened, so that the row holds both;
    // failing that, the cause without the system's own words (the box shows a longer one).
    const auto line = [&](const std::string& cause) {
        const std::string lead = std::string(head) + ": " + cause + ". " + se->action() + " ";
        const std::size_t cols = kMessageRow;
        return lead + os::fit_path(se->path(), cols > lead.size() ? cols - lead.size() : 0);
    };
    const std::string whole = line(se->cause());
    const std::size_t bracket = se->cause().find(" (");
    if (whole.size() <= kMessageRow || bracket == std::string::npos) return whole;
    const std::string brief = line(se->cause().substr(0, bracket));
    return brief.size() <= kMessageRow ? brief : whole;
}

storage::Workspace& ws() { return *ws_holder(); }

void reset_workspace() {
    try {
        ws_holder()->close_all();
    } catch (...) {
    }
    ws_holder() = std::make_unique<storage::Workspace>();
}

void close_all() {
    try {
        ws().close_all();
    } catch (const std::exception& e) {
        tell(fault_message("Gagal menutup file", e));
    }
}

std::string data_relative(std::string_view path) {
    const std::string_view p = trim_view(path);
    const bool absolute = p.empty() || p[0] == '\\' || p[0] == '/' || (p.size() >= 2 && p[1] == ':');
    if (absolute || g().DRVDATA.empty()) return std::string(p);
    return os::join(g().DRVDATA, p);
}

std::optional<std::string> find_table_file(std::string_view name_in, std::string_view ext) {
    std::string_view name = trim_view(name_in);
    if (name.empty()) return std::nullopt;
    std::string file = with_ext(name, ext);
    if (has_directory(name)) {
        std::string local = os::resolve_nocase(data_relative(file));
        if (os::exists(local) && !os::is_directory(local)) return local;
        return std::nullopt;
    }
    if (auto hit = os::find_nocase(".", file); hit && !os::is_directory(*hit)) return hit;
    // The search path's folders, resolved once for the text it has; a table in one of
    // them found by the folder's listing (kept while nobody changes its files).
    static std::string resolved_for;
    static std::vector<std::string> dirs;
    if (dirs.empty() || resolved_for != g().TABLEPATH) {
        dirs.clear();
        for (auto& d : split_path(g().TABLEPATH)) dirs.push_back(os::resolve_nocase(d));
        resolved_for = g().TABLEPATH;
    }
    // Not found in any: each folder listed again (a file copied in is not announced). The
    // open that follows checks that the listing stands.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& d : dirs) {
            if (pass == 1) storage::forget_listing(d);
            std::string hit = storage::find_file_listed((std::filesystem::path(d) / file).string(), pass == 1);
            if (!hit.empty()) return hit;
        }
    }
    return std::nullopt;
}

bool BUKAFILE(std::string_view table, bool exclusive, double wait_seconds, std::string_view alias,
              std::string_view directory) {
    std::unique_ptr<KeptScreen> saved = keep_screen(true);
    const std::string shown =
        trim_view(directory).empty() ? std::string(trim_view(table)) : os::join(trim_view(directory), trim_view(table));

    const storage::OpenBatch batch;  // its directory looked up once
    std::optional<std::string> path = find_table_file(shown, ".dbf");
    if (!path) {
        saved.reset();
        tell("File " + shown + " tidak ditemukan");
        return false;
    }
    bool first = true;
    for (;;) {
        try {
            ws().use(*path, trim_view(alias), exclusive);
            saved.reset();
            return true;
        } catch (const storage::Error& e) {
            if (e.kind() != storage::ErrorKind::Sharing) {
                saved.reset();
                if (e.kind() == storage::ErrorKind::NotFound)
                    tell("File " + shown + " tidak ditemukan");
                else
                    tell(fault_message("File " + shown + " tidak dapat dibuka", e));
                return false;
            }
        } catch (const std::exception& e) {
            saved.reset();
            tell(fault_message("File " + shown + " tidak dapat dibuka", e));
            return false;
        }
        if (first) {
            if (Frame* f = frame()) f->status_left("Mencoba membuka file, tekan [Esc]=batal....");
            first = false;
        }
        const auto wait = wait_seconds > 0 ? std::chrono::milliseconds(static_cast<long>(wait_seconds * 1000))
                                           : std::chrono::milliseconds(-1);  // 0: until a key
        if (read_key(wait) == kKeyEsc) {
            saved.reset();
            return false;
        }
    }
}

bool SETINDEX(const std::vector<std::string>& names) {
    // The area BUKAFILE just opened and left selected (the log-in's and setup's tables).
    storage::WorkArea* area = ws().current();
    return area && SETINDEX(*area, names);
}

bool SETINDEX(storage::WorkArea& area, const std::vector<std::string>& names) {
    const storage::OpenBatch batch;  // their directories looked up once
    // Every index attached first, then the area to the top once.
    bool attached = false;
    const auto to_top = [&](std::string_view n) {
        if (!attached) return true;
        try {
            area.go_top();
        } catch (const std::exception& e) {
            tell(fault_message("File " + std::string(trim_view(n)) + " tidak dapat dibuka", e));
            return false;
        }
        return true;
    };
    for (const auto& n : names) {
        std::optional<std::string> path = find_table_file(n, ".ntx");
        if (!path) {
            to_top(n);
            tell("File " + std::string(trim_view(n)) + " tidak ditemukan");
            return false;
        }
        int ordinal = 0;
        try {
            ordinal = area.set_index(*path, false);
            attached = true;
        } catch (const std::exception& e) {
            to_top(n);
            tell(fault_message("File " + std::string(trim_view(n)) + " tidak dapat dibuka", e));
            return false;
        }
        // An index of a known name holds the key the table's layout gives that name;
        // one of another key would order, seek and update the table wrongly.
        const std::string stem = index_stem(*path);
        const std::string_view want = index_table::key_of_file(stem);
        if (!want.empty() && !same_key(area.index(ordinal).header().key_expr, want)) {
            to_top(n);
            tell("Index " + upper(stem) + ".NTX bukan untuk kunci " + std::string(want) + ", jalankan Proses > Index");
            return false;
        }
    }
    return names.empty() || to_top(names.back());
}

bool SETINDEX(std::string_view name) { return SETINDEX(std::vector<std::string>{std::string(name)}); }

bool LOCK_REC(storage::WorkArea& area) {
    if (area.eof() || area.recno() == 0) return false;
    const auto start = now();
    // Inside a save the locks already taken are held meanwhile: the wait is bounded, and
    // giving up rolls the whole save back.
    const bool in_save = storage::in_transaction();
    const auto real_start = std::chrono::steady_clock::now();
    const auto until = real_start + std::chrono::milliseconds(storage::tx_lock_wait_ms());
    std::unique_ptr<KeptScreen> row24;
    auto put_back = [&] { row24.reset(); };
    for (;;) {
        bool locked = false;
        try {
            locked = area.try_lock_record();
        } catch (const std::exception& e) {
            put_back();
            tell(fault_message("Record tidak dapat dikunci", e));
            return false;
        }
        if (locked) {
            put_back();
            return true;
        }
        if (in_save && std::chrono::steady_clock::now() >= until) {
            put_back();
            storage::File::note_given_up();
            throw storage::Error(storage::ErrorKind::Sharing, "File sedang dipakai: " + area.alias());
        }
        const auto notice_after = std::chrono::milliseconds(static_cast<long>(kLockNoticeSeconds * 1000));
        const bool notice_due = in_save ? std::chrono::steady_clock::now() - real_start >= notice_after
                                        : now() - start >= notice_after;
        if (!row24 && notice_due) {
            row24 = keep_screen(false);
            status(kLockNotice, "gr+/r");
        }
        if (in_save) {
            // Keys typed meanwhile are left for the screen that follows the save.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // Outside a save Esc gives the wait up once row 24 tells of it.
        if (read_key(std::chrono::milliseconds(100)) == kKeyEsc && row24) {
            put_back();
            return false;
        }
    }
}

bool APP_REC(storage::WorkArea& area) {
    try {
        area.append_blank();
        return true;
    } catch (const storage::Error& e) {
        // A lock not had within the bound: inside a save the save rolls back whole.
        if (e.kind() == storage::ErrorKind::Sharing && storage::in_transaction()) throw;
        tell(fault_message("Gagal menambah record " + area.alias(), e));
        return false;
    } catch (const std::exception& e) {
        tell(fault_message("Gagal menambah record " + area.alias(), e));
        return false;
    }
}

bool COPYDATA(std::string_view source_dir, std::string_view target_dir, const std::vector<std::string>& files,
              std::string_view index_flag) {
    std::unique_ptr<KeptScreen> row24 = keep_screen(false);
    const std::string src(trim_view(source_dir)), dst(trim_view(target_dir));
    bool ok = true;
    for (const auto& name : files) {
        if (name.size() < 4) continue;
        std::string ext = name.substr(name.size() - 4);
        bool dbf = os::equal_nocase(ext, ".DBF");
        bool ntx = os::equal_nocase(ext, ".NTX");
        if (!dbf && !(ntx && index_flag == "Y")) continue;
        std::string from = os::join(src, name);
        if (!os::exists(from) || os::is_directory(from)) continue;
        status(fit_row("Sedang Copy file " + name + " dari " + src + " ke " + dst), "gr+/b");
        os::Status st = os::copy_file(from, os::join(dst, name));
        if (!st) {
            row24.reset();
            tell(fit_row("Gagal copy file " + name + ": " + st.message));
            ok = false;
            break;
        }
    }
    row24.reset();
    return ok;
}

namespace {

// The directory this process made and the open lock file that holds it.
struct OwnReportDir {
    std::string dir;    // original style
    std::string local;  // where it was made
    long pid = 0;
    std::unique_ptr<storage::File> lock;
};

OwnReportDir& own_report_dir() {
    static OwnReportDir d;
    return d;
}

// True when the directory holds a lock file that no open file description holds.
bool unheld(const std::filesystem::path& dir) {
    const std::filesystem::path lock = dir / std::string(kReportLockFile);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(lock, ec)) return false;  // being made, or not ours
    try {
        storage::File f(lock.string());
        return f.try_lock(0, 1, true);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int remove_unheld_report_dirs() {
    const std::filesystem::path root = os::resolve_nocase(kReportRoot);
    std::error_code ec;
    int removed = 0;
    for (const auto& e : std::filesystem::directory_iterator(root, ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.' || !e.is_directory(ec)) continue;
        if (e.path() == own_report_dir().local) continue;
        if (!unheld(e.path())) continue;
        std::error_code rm;
        std::filesystem::remove_all(e.path(), rm);
        if (!rm) ++removed;
    }
    return removed;
}

std::string report_dir() {
    OwnReportDir& own = own_report_dir();
    const long pid = static_cast<long>(::getpid());
    const std::string name = os::workstation_name() + "-" + std::to_string(pid);
    const std::string dir = os::join(kReportRoot, name);
    const std::string local = os::to_local(dir);
    std::error_code ec;
    if (own.pid == pid && own.local == local && std::filesystem::is_directory(local, ec)) return own.dir;
    // A forked child has its own directory; the parent's lock stays with the parent.
    own = OwnReportDir{};
    remove_unheld_report_dirs();
    // Made under a hidden name with its lock taken, then renamed into place, so that
    // no clean-up ever sees it unlocked.
    const std::string root = os::to_local(kReportRoot);
    std::filesystem::create_directories(root, ec);
    const std::string fresh = root + "/.baru-" + name;
    std::filesystem::remove_all(fresh, ec);
    std::filesystem::create_directories(fresh, ec);
    try {
        auto lock = std::make_unique<storage::File>(fresh + "/" + std::string(kReportLockFile),
                                                    storage::File::Mode::CreateTruncate);
        if (lock->try_lock(0, 1, true)) {
            std::filesystem::remove_all(local, ec);  // a dead program's under the same name
            std::filesystem::rename(fresh, local, ec);
            if (!ec) {
                lock->renamed(local + "/" + std::string(kReportLockFile));
                own.lock = std::move(lock);
                storage::set_private_directory(local);
            }
        }
    } catch (const std::exception&) {
    }
    std::filesystem::remove_all(fresh, ec);
    if (!own.lock) std::filesystem::create_directories(local, ec);  // unlocked, but usable
    own.dir = dir;
    own.local = local;
    own.pid = pid;
    return dir;
}

std::string BUATFILE() {
    const std::string dir = report_dir();
    os::make_dirs(dir);
    for (int n = 1;; ++n) {
        std::string num = std::to_string(n);
        if (num.size() < 2) num = "0" + num;
        std::string name = os::join(dir, "lap" + num);
        if (!os::exists(name + ".dbf")) return name;
    }
}

}  // namespace data
