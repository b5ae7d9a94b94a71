/*
 * Moves exchange tables between offices. It looks up their directories in SETUP, holds the
 * period-file layouts and the narrower variants still accepted, and puts a finished period export
 * into a folder, writing a completion marker last. A receiver opens a file with open_exchange,
 * which checks its layout, and can test it with size_fault, date_faults and row_faults. It then
 * merges through merge_group_replace, merge_upsert or merge_append; all three copy rows by
 * position through take_row, copy_row and append_row, and report exceptions through run_merge. The
 * merges share the workspace's hide-deleted setting, which HideDeleted switches for one group
 * merge and then restores.
 */
#include "books/exchange_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>

#include "os/paths.h"
#include "data/frame.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/fields.h"
#include "data/text.h"
#include "storage/error.h"

namespace books {

namespace {

using namespace data::fields;
using data::rtrim;
using data::upper;
using storage::FieldDef;
namespace fs = std::filesystem;

// Switches the hiding of deleted rows and puts it back when it goes.
class HideDeleted {
public:
    // The previous setting is saved before switching, and the destructor restores it, so an early
    // false return or an exception from the merge body still leaves the workspace as it was.
    HideDeleted(storage::Workspace& w, bool hide) : w_(w), before_(w.hide_deleted()) { w_.set_hide_deleted(hide); }
    ~HideDeleted() { w_.set_hide_deleted(before_); }
    HideDeleted(const HideDeleted&) = delete;
    HideDeleted& operator=(const HideDeleted&) = delete;

private:
    storage::Workspace& w_;
    bool before_;
};

// Overwrites the current (locked) record of the live area with the row and writes it.
bool rewrite_current(const RowImage& row, storage::WorkArea& live) {
    storage::KeepSelection sel(live);
    // copy_row needs a locked or new record, so the lock comes first; when it fails, nothing has
    // been written.
    if (!data::LOCK_REC(live)) return false;
    copy_row(row, live);
    // The record is flushed while it is still locked, then released.
    live.flush();
    live.unlock_record();
    return true;
}

void report(std::string_view head, const std::exception& e) { data::tell(data::fault_message(head, e)); }

}  // namespace

// ---- Directories -------------------------------------------------------------------

std::string_view default_dir(std::string_view key) {
    // Only the import key has no default, so it gives an empty string; every other key, known or
    // not, falls back to kDefaultDir.
    if (key == kDirExport) return kDefaultExportDir;
    if (key == kDirImport) return "";
    return kDefaultDir;
}

std::string exchange_dir(std::string_view key) {
    std::optional<std::string> v = data::SETUP_RAW(key);
    // Only a missing key gives the default. A key that is present but blank comes back as an empty
    // string after rtrim.
    if (!v) return std::string(default_dir(key));
    return rtrim(*v);
}

// ---- Layouts -----------------------------------------------------------------------

const std::vector<ExchangeFile>& period_files() {
    // Built once, on the first call. place_period_files walks this vector, so the order here is
    // the order of the moves and of the marker lines.
    static const std::vector<ExchangeFile> files = {
        {"Ekp01",
         {C("RELASI", 9), C("TIPE", 2), D("TANGGAL"), C("NOTA", 20), C("SALES", 4), C("KDCB", 6), C("TT", 7),
          C("KTR", 20), N("DEBET", 16, 2), N("KREDIT", 16, 2), D("TEMPO"), C("NOMOR", 20), D("GIRO"), D("CECKING"),
          C("CODE_ID", 4), C("OPERATOR", 10), C("FORM", 5), C("PAJAK", 10), C("URUT", 3), C("JURNAL", 20),
          D("TG_JURNAL"), C("ACCOUNT", 10)}},
        {"Ekp02",
         {C("FORM", 5), C("NOMOR", 20), C("KDCB", 6), C("TT", 7), C("RELASI", 9), C("ACCOUNT", 10), D("TANGGAL"),
          D("TG_TERIMA"), C("KET", 20), N("DEBET", 16, 2), N("KREDIT", 16, 2), D("AUDIT"), C("CODE_ID", 4),
          C("OPERATOR", 10), L("REALISASI"), C("JURNAL", 20), D("TG_JURNAL")}},
        {"Ekp03",
         {C("RELASI", 9), D("TANGGAL"), C("NOTA", 20), C("KDCB", 6), C("TT", 7), C("KTR", 20), N("DEBET", 16, 2),
          N("KREDIT", 16, 2), C("NOMOR", 20), D("GIRO")}},
        {"Ekp04", {C("KDCB", 6), C("TT", 7), D("TANGGAL"), D("CECKING"), C("OPERATOR", 10), L("CETAK")}},
        {"Ekp05",
         {C("KDCB", 6), C("TT", 7), C("CODE_ID", 4), C("NOTA", 20), C("ID", 2), C("KTR", 20), C("NOMOR", 20),
          D("GIRO"), N("KREDIT", 16, 2), C("URUT", 3)}},
        {"Ekp061",
         {C("NOMOR", 10), C("FORM", 5), D("TANGGAL"), C("RELASI", 9), N("FREECASH", 6, 2), C("NM_SALES", 20),
          C("NM_BM", 20), C("NM_NSM", 20), L("CETAK")}},
        {"Ekp062",
         {C("NOMOR", 10), C("NO_SJ", 20), D("TG_SJ"), N("N_INCLUDE", 16, 2), N("N_RETUR", 16, 2),
          N("N_EXCLUDE", 16, 2), N("N_FREECASH", 16, 2), N("DISC1", 6, 2), N("DISC2", 6, 2), N("DISC3", 6, 2),
          N("DISC4", 6, 2), C("NO_FP", 10)}},
        {"Ekp07", {C("NOMOR", 20), C("PRO_IN", 20), C("RELASI", 9), N("NILAI_PRO", 16, 2)}},
        {"Ekp08", {C("NOMOR", 20), C("RELASI", 9), N("NILAI", 16, 2)}},
        {"Ekp09",
         {C("NOMOR", 7), C("KDCB", 6), D("TANGGAL"), L("CETAK"), L("APPROVAL"), L("REALISASI"), D("TGINPUT"),
          C("OPERATOR", 10)}},
        {"Ekp10",
         {C("NOMOR", 7), C("NOTA", 20), C("KDTT", 2), N("TARIF", 6, 2), N("POTONGAN", 12, 2), C("NOTES", 50),
          C("NO_BPT", 10), C("RELASI", 9), C("TIPE", 2), C("SALES", 4), C("CODE_ID", 4), L("SETUJU")}},
        {"Ekp11",
         {C("NOMOR", 10), C("KDCB", 6), D("TANGGAL"), C("NOTA", 20), C("KDTT", 2), N("TARIF", 6, 2),
          N("NILAI", 12, 2), C("NOTES", 50), L("CETAK"), D("TGINPUT"), C("OPERATOR", 10)}},
    };
    return files;
}

const std::vector<FieldDef>* period_layout(std::string_view name) {
    // A case-insensitive linear search. The returned pointer points into static storage and stays
    // valid for the life of the program.
    for (const auto& f : period_files())
        if (os::equal_nocase(f.name, name)) return &f.fields;
    return nullptr;
}

const std::vector<FieldDef>* period_layout_narrow(std::string_view name) {
    // Offices on the older files send "Ekp01" with JURNAL C 15 and "Ekp05" with KREDIT
    // N 14.2; everything else is as ours.
    static const std::vector<ExchangeFile> narrow = [] {
        // Built once from period_files. Only files with a narrowed field are kept, so any other
        // name gets nullptr.
        std::vector<ExchangeFile> out;
        for (const auto& f : period_files()) {
            ExchangeFile o = f;
            bool changed = false;
            for (auto& fd : o.fields) {
                if ((o.name == "Ekp01" && fd.name == "JURNAL") || (o.name == "Ekp05" && fd.name == "KREDIT")) {
                    // Ekp01 JURNAL goes from 20 to 15 and Ekp05 KREDIT from 16 to 14; the decimals
                    // stay 2, so KREDIT becomes N 14.2.
                    fd.length -= o.name == "Ekp01" ? 5 : 2;
                    changed = true;
                }
            }
            if (changed) out.push_back(std::move(o));
        }
        return out;
    }();
    for (const auto& f : narrow)
        if (os::equal_nocase(f.name, name)) return &f.fields;
    return nullptr;
}

std::string create_exchange_file(std::string_view dir, std::string_view name, const std::vector<FieldDef>& fields) {
    const std::string local_dir = os::resolve_nocase(os::to_local(data::data_relative(dir)));
    // A file of the same name in another case is the same exchange file: it goes.
    const std::string wanted = upper(name) + ".DBF";
    std::error_code ec;
    // Errors go to ec and are ignored. A missing directory just skips the cleanup.
    if (fs::is_directory(local_dir, ec)) {
        for (const auto& e : fs::directory_iterator(local_dir, ec)) {
            const std::string n = e.path().filename().string();
            if (n != wanted && os::equal_nocase(n, wanted)) fs::remove(e.path(), ec);
        }
    }
    // The table is created under `name` as given, not under the upper-case name used in the
    // cleanup.
    return storage::Table::create((fs::path(local_dir) / std::string(name)).string(), fields);
}

namespace {

// The counts of a table's header: records, header length, record length; all zero when
// the file has no header to read.
struct DbfHead {
    std::uint64_t count = 0, header = 0, record = 0;
};
// Reads the dBase header: bytes 4–7 are the little-endian record count, 8–9 the header length and
// 10–11 the record length. A file shorter than 12 bytes gives all zeros.
DbfHead read_head(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[12];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return {};
    // h[7] is widened to 64 bits before the shift by 24, so a high byte of 0x80 or more cannot
    // overflow a signed int.
    return {h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<std::uint64_t>(h[7]) << 24),
            static_cast<std::uint64_t>(h[8] | (h[9] << 8)), static_cast<std::uint64_t>(h[10] | (h[11] << 8))};
}

// Removes the files of the directory that are `name` in another case than `keep`.
void remove_other_cases(const std::string& dir, const std::string& name, const std::string& keep) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        // With keep empty, every case of the name matches, the exact one included.
        if (n != keep && os::equal_nocase(n, name)) fs::remove(e.path(), ec);
    }
}

// Puts a file in place under the name: renamed when both are on one file system, else
// copied beside the target first, so that the name never shows half a file.
void move_into(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // A plain rename is tried first. When it fails (for example across file systems), the file is
    // copied to "<to>.part" and that copy is renamed into place. The copy, rename and remove calls
    // that follow have no error_code, so they throw filesystem_error on failure.
    fs::rename(from, to, ec);
    if (!ec) return;
    const fs::path part = to.string() + ".part";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing);
    fs::rename(part, to);
    fs::remove(from);
}

}  // namespace

void place_period_files(const std::string& work_dir, std::string_view folder) {
    const std::string dir = os::resolve_nocase(os::to_local(data::data_relative(folder)));
    fs::create_directories(dir);
    // The marker is removed in every case before any file moves, so an export that stops midway
    // leaves a folder marked incomplete.
    remove_other_cases(dir, std::string(kPeriodDoneFile), "");
    std::string marker;
    for (const auto& f : period_files()) {
        const std::string file = upper(f.name) + ".DBF";
        // The count is read before the move. A missing or short work file gives 0, and move_into
        // then throws on the failed copy.
        const std::uint64_t count = read_head(fs::path(work_dir) / file).count;
        // The exact-case target is kept so the rename replaces it; other spellings of the name
        // would otherwise remain beside it.
        remove_other_cases(dir, file, file);
        move_into(fs::path(work_dir) / file, fs::path(dir) / file);
        // One line per file, using the name as written in the layout, for example "Ekp01 125".
        marker += f.name + " " + std::to_string(count) + "\n";
    }
    const fs::path done = fs::path(dir) / std::string(kPeriodDoneFile);
    const fs::path part = done.string() + ".part";
    {
        // The marker is written to a ".part" file and checked after the flush, so a failed write
        // throws before any marker appears.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << marker;
        out.flush();
        if (!out) throw storage::Error(storage::ErrorKind::Io, "File " + part.string() + " tidak dapat ditulis");
    }
    // The rename comes last: the marker shows up only after every file is in place, and it shows
    // up whole.
    fs::rename(part, done);
}

bool period_set_complete(std::string_view folder) {
    const std::string dir = os::resolve_nocase(os::to_local(data::data_relative(folder)));
    // Only the marker's presence, in any case, counts; the record counts in it are not read here.
    return os::find_nocase(dir, kPeriodDoneFile).has_value();
}

// ---- Layout check ------------------------------------------------------------------

namespace {

std::string describe(const FieldDef& f) {
    // For example "NOTA C 20" or "KREDIT N 16.2"; decimals are shown only for N fields.
    std::string s = rtrim(f.name) + " " + std::string(1, f.type) + " " + std::to_string(f.length);
    if (f.type == 'N') s += "." + std::to_string(f.decimals);
    return s;
}

}  // namespace

std::string layout_difference(const std::vector<FieldDef>& have, const std::vector<FieldDef>& want) {
    // Fields are compared by position over the shorter list, and the first mismatch is reported
    // with a 1-based number. Names are ignored, and decimals count only when the wanted field is
    // N.
    const std::size_t n = std::min(have.size(), want.size());
    for (std::size_t i = 0; i < n; ++i) {
        const FieldDef& h = have[i];
        const FieldDef& w = want[i];
        const bool same = h.type == w.type && h.length == w.length && (w.type != 'N' || h.decimals == w.decimals);
        if (!same)
            return "field ke-" + std::to_string(i + 1) + ": " + describe(h) + ", seharusnya " + describe(w);
    }
    // A count mismatch is reported only when the common prefix matches, for example "jumlah field
    // 21, seharusnya 22".
    if (have.size() != want.size())
        return "jumlah field " + std::to_string(have.size()) + ", seharusnya " + std::to_string(want.size());
    return {};
}

std::string layout_refusal(std::string_view name, std::string_view difference) {
    return "Struktur file " + std::string(name) + " tidak sesuai;" + std::string(difference);
}

bool open_exchange(std::string_view dir, std::string_view name, bool exclusive, const std::vector<FieldDef>* expected,
                   bool with_index, std::string_view alias, const std::vector<FieldDef>* also) {
    const std::string al = alias.empty() ? std::string(name) : std::string(alias);
    // Failure here returns false with nothing to close.
    if (!data::BUKAFILE(name, exclusive, 5, al, dir)) return false;
    storage::WorkArea* area = data::ws().find(al);
    // Errors from the close are swallowed, so a refusal is not replaced by an exception from
    // closing.
    auto close = [&] {
        try {
            data::ws().close(al);
        } catch (...) {
        }
    };
    if (!area) return false;
    if (expected) {
        const std::string diff = layout_difference(area->table().fields(), *expected);
        // The file passes when it matches `expected` or, failing that, `also`; the message always
        // describes the difference from `expected`.
        if (!diff.empty() && !(also && layout_difference(area->table().fields(), *also).empty())) {
            close();
            data::tell_in_box(layout_refusal(name, diff));
            return false;
        }
    }
    if (with_index) {
        // The index has the same name as the table, joined to the directory when one is given.
        const std::string index = dir.empty() ? std::string(name) : os::join(dir, name);
        if (!data::SETINDEX(*area, {index})) {
            close();
            return false;
        }
        // The area is placed on the first row in index order after the index is attached.
        area->go_top();
    }
    return true;
}

namespace {

bool real_dtos(std::string_view raw) {
    // A field of blanks only, the empty string included, is an empty date and passes.
    if (raw.find_first_not_of(' ') == std::string_view::npos) return true;
    // A value that is not exactly eight digits, such as a seven-character one, fails here before
    // from_dtos is called.
    if (raw.size() != 8 || raw.find_first_not_of("0123456789") != std::string_view::npos) return false;
    return storage::Date::from_dtos(raw).has_value();
}

// A raw value as a message shows it: bytes outside printable ASCII as "?".
std::string printable(std::string_view raw) {
    std::string out(raw);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    return out;
}

}  // namespace

std::string row_date_fault(const storage::WorkArea& a, std::string_view name) {
    const auto& fields = a.table().fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Only D fields are checked, and the first bad one ends the search.
        if (fields[i].type != 'D') continue;
        const std::string_view raw = a.raw(static_cast<int>(i));
        if (!real_dtos(raw))
            return std::string(name) + " baris " + std::to_string(a.recno()) + " field " + rtrim(fields[i].name) +
                   " '" + printable(raw) + "' bukan tanggal";
    }
    return {};
}

std::vector<std::string> date_faults(storage::WorkArea& a, std::string_view name, std::size_t limit,
                                     std::size_t* count) {
    std::vector<std::string> out;
    std::size_t bad = 0;
    {
        // The order is restored when this block ends. Order 0 walks the rows in record order, and
        // go_top then runs on the restored order.
        storage::KeepOrder kept(a);
        a.set_order(0);
        for (a.go_top(); !a.eof(); a.skip()) {
            std::string f = row_date_fault(a, name);
            if (f.empty()) continue;
            // Every faulty row is counted, but messages stop at `limit`; with a limit of 0 only
            // the count is filled.
            if (out.size() < limit) out.push_back(std::move(f));
            ++bad;
        }
    }
    a.go_top();
    if (count) *count = bad;
    return out;
}

// ---- Whole-file checks of a received file ------------------------------------------

std::string exchange_path(std::string_view dir, std::string_view name) {
    const std::string local_dir = os::resolve_nocase(os::to_local(data::data_relative(dir)));
    // "Ekp01" becomes "Ekp01.dbf"; a name that already has an extension is kept as it is.
    const std::string file = fs::path(std::string(name)).has_extension() ? std::string(name) : std::string(name) + ".dbf";
    if (auto p = os::find_nocase(local_dir, file)) return *p;
    return (fs::path(local_dir) / upper(file)).string();
}

std::string size_fault(std::string_view dir, std::string_view name) {
    const std::string path = exchange_path(dir, name);
    const auto [count, header, record] = read_head(path);
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    if (ec) return {};
    // The shifted header bytes are no more than 16 bits each, so these products fit in 64 bits.
    if (record == 0 || header < 32) return {};  // no table at all: the open says why
    // Example: header 514 and 10 records of 200 bytes need 2514 bytes; a size of 2514 or 2515
    // passes.
    const std::uint64_t need = header + count * record;
    if (size == need || size == need + 1) return {};
    // With a size of 2314 the message says 9 records are held ((2314 − 514) / 200).
    const std::uint64_t held = size > header ? (size - header) / record : 0;
    return "File rusak: " + std::string(name) + " (jumlah record di header " + std::to_string(count) +
           ", di file " + std::to_string(held) + ")";
}

std::vector<std::string> known_branches() {
    std::vector<std::string> out;
    for (const auto& [key, line] : data::SETUP_FAMILY("CABANG")) {
        const std::string t = data::trim(line);
        // The code is the first word of each trimmed line, and blank lines are skipped.
        std::string code = t.substr(0, t.find(' '));
        if (!code.empty()) out.push_back(std::move(code));
    }
    return out;
}

namespace {

// A branch code: letters and digits only, and one of the office's branches where it
// lists any.
bool is_branch_code(const std::string& code, const std::vector<std::string>& branches) {
    const bool plain = std::all_of(code.begin(), code.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) != 0;
    });
    return plain && (branches.empty() || std::find(branches.begin(), branches.end(), code) != branches.end());
}

}  // namespace

std::vector<std::string> row_faults(storage::WorkArea& a, std::string_view name, const RowRule& rule,
                                    const std::vector<std::string>& branches, std::size_t limit, std::size_t* count) {
    std::vector<std::string> out;
    std::size_t bad = 0;
    std::vector<int> required;
    // Field numbers are looked up once, before the walk.
    for (const auto& f : rule.required) required.push_back(a.field(f));
    const int fbranch = rule.branch.empty() ? -1 : a.field(rule.branch);
    // With no controlling order there is no key, so neither the unique check nor the
    // duplicate-bytes check runs.
    const std::string key_expr = a.order() > 0 ? a.index(a.order()).header().key_expr : std::string();
    const storage::Expr key = key_expr.empty() ? storage::Expr() : a.compile(key_expr);
    // The rows of the current key: a hash of each one's bytes with its record number.
    std::string group_key;
    // Rows of one key are adjacent because the walk follows the controlling index, so this group
    // only ever holds the current key's rows and is reset when the key changes.
    std::vector<std::pair<std::size_t, std::uint32_t>> group;
    std::uint32_t group_first = 0;
    auto row_text = [&](std::uint32_t recno) { return std::string(name) + " baris " + std::to_string(recno); };
    auto bytes_of = [&] {
        const auto& b = a.table().buffer();
        // The delete flag is left out, so a deleted copy of a row still compares equal to the live
        // one.
        return std::string(b.begin() + 1, b.end());  // the delete flag aside
    };
    for (a.go_top(); !a.eof(); a.skip()) {
        const std::uint32_t recno = a.recno();
        std::string fault;
        // Only the first blank required field is reported, and each row gets at most one fault.
        for (std::size_t i = 0; i < required.size() && fault.empty(); ++i)
            if (data::trim(a.raw(required[i])).empty())
                fault = row_text(recno) + " field " + rule.required[i] + " kosong";
        if (fault.empty() && fbranch >= 0) {
            const std::string code = data::trim(a.raw(fbranch));
            // A blank code is a fault only when branch_required is set; a code that is not blank
            // must pass is_branch_code.
            if (code.empty() ? rule.branch_required : !is_branch_code(code, branches))
                fault = row_text(recno) + " field " + rule.branch + " '" + printable(code) + "' " +
                        (code.empty() ? "kosong" : "bukan kode cabang");
        }
        if (fault.empty() && !key_expr.empty()) {
            const std::string k = key.eval_key();
            // group.empty() makes the first row start a group even when its key is empty, which
            // equals the initial group_key.
            if (k != group_key || group.empty()) {
                group_key = k;
                group.clear();
                group_first = recno;
            } else if (rule.unique) {
                fault = row_text(recno) + ": kunci " + key_expr + " sama dengan baris " + std::to_string(group_first);
            }
            if (fault.empty()) {
                const std::string bytes = bytes_of();
                const std::size_t h = std::hash<std::string>{}(bytes);
                for (const auto& [gh, other] : group) {
                    // An equal hash is only a hint; the bytes are compared for real.
                    if (gh != h) continue;
                    a.go_to(other);
                    const bool same = bytes_of() == bytes;
                    // Returning to recno keeps the walk's skip going from the right row. Example:
                    // rows 4 and 9 that are equal give "... baris 9 sama dengan baris 4".
                    a.go_to(recno);
                    if (same) {
                        fault = row_text(recno) + " sama dengan baris " + std::to_string(other);
                        break;
                    }
                }
                // Every row that reaches here is added, a duplicate included, so a third copy
                // still matches an earlier one.
                group.emplace_back(h, recno);
            }
        }
        if (fault.empty()) continue;
        if (out.size() < limit) out.push_back(std::move(fault));
        ++bad;
    }
    a.go_top();
    if (count) *count = bad;
    return out;
}

// ---- Positional copy ---------------------------------------------------------------

RowImage take_row(const storage::WorkArea& from) {
    RowImage r;
    // The source layout travels with the raw values so copy_row can convert them into a
    // differently shaped table.
    r.fields = from.table().fields();
    r.raw.reserve(r.fields.size());
    for (int i = 0; i < static_cast<int>(r.fields.size()); ++i) r.raw.emplace_back(from.raw(i));
    r.deleted = from.deleted();
    return r;
}

void copy_row(const RowImage& row, storage::WorkArea& to) {
    // Used to blank target fields that lie beyond the row's fields.
    static const FieldDef blank{"", 'C', 0, 0};
    for (int i = 0; i < to.table().field_count(); ++i) {
        // The area learns of the change first (its indexes keep the old key), then the
        // value is converted into the field.
        to.put(i, to.value(i));
        const auto k = static_cast<std::size_t>(i);
        // take_row fills fields and raw to the same length, so row.fields[k] is valid whenever
        // raw[k] is.
        if (k < row.raw.size())
            to.table().put_converted(i, row.fields[k], row.raw[k]);
        else
            to.table().put_converted(i, blank, "");
    }
}

void copy_row(const storage::WorkArea& from, storage::WorkArea& to) { copy_row(take_row(from), to); }

bool append_row(const RowImage& row, storage::WorkArea& to) {
    storage::KeepSelection sel(to);
    // When the append fails, nothing is copied and false comes back.
    if (!data::APP_REC(to)) return false;
    copy_row(row, to);
    to.flush();
    to.unlock_record();
    return true;
}

bool append_row(const storage::WorkArea& from, storage::WorkArea& to) { return append_row(take_row(from), to); }

// ---- Merge rules -------------------------------------------------------------------

namespace {

// Runs a merge with its counts: a failure of the tables is reported; the counts reached
// are handed back whether it went through or not.
bool run_merge(storage::WorkArea& live, MergeCounts* counts, const std::function<bool(MergeCounts&)>& body) {
    // The counts are copied out even after a failure or an exception, so the caller sees how far
    // the merge got. Only std::exception is caught and reported, under the live alias.
    MergeCounts c;
    bool ok = false;
    try {
        ok = body(c);
    } catch (const std::exception& e) {
        report("Gagal menggabung " + live.alias(), e);
    }
    if (counts) *counts = c;
    return ok;
}

}  // namespace

bool replace_group(storage::WorkArea& live, const storage::Expr& live_key, const std::string& key,
                   const std::vector<RowImage>& rows, MergeCounts& c) {
    std::vector<std::uint32_t> recs;
    // When the seek fails, recs stays empty and every row is appended. When it succeeds, the
    // consecutive rows whose live key equals `key` are collected.
    if (live.seek(key))
        for (; !live.eof() && live_key.eval_key() == key; live.skip()) recs.push_back(live.recno());
    return replace_records(live, recs, rows, c);
}

bool replace_records(storage::WorkArea& live, const std::vector<std::uint32_t>& recs, const std::vector<RowImage>& rows,
                     MergeCounts& c) {
    // Example: three live records and two rows means two rewrites and one delete; one live record
    // and three rows means one rewrite and two appends.
    const std::size_t n = std::max(recs.size(), rows.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= recs.size()) {
            if (!append_row(rows[i], live)) return false;
            ++c.appended;
            continue;
        }
        // Each record is reached by its number, because rewrites and appends can move the index
        // position.
        live.go_to(recs[i]);
        storage::KeepSelection sel(live);
        if (!data::LOCK_REC(live)) return false;
        if (i < rows.size()) {
            // A deleted record can be in recs only when deleted rows are shown; reusing one
            // recalls it.
            if (live.deleted()) {
                live.recall();
                ++c.recalled;
            }
            copy_row(rows[i], live);
            ++c.rewritten;
        } else if (!live.deleted()) {
            live.delete_record();
            ++c.deleted;
        }
        live.flush();
        live.unlock_record();
    }
    return true;
}

bool merge_group_replace(storage::WorkArea& incoming, storage::WorkArea& live, std::string_view key,
                         bool show_deleted, MergeCounts* counts) {
    return run_merge(live, counts, [&](MergeCounts& c) {
        // The incoming rows in their index order, cut into groups of one key.
        storage::Expr in_key = incoming.compile(key);
        storage::Expr live_key = live.compile(key);
        std::vector<std::pair<std::string, std::vector<RowImage>>> groups;
        for (incoming.go_top(); !incoming.eof(); incoming.skip()) {
            std::string k = in_key.eval_key();
            // The incoming key is padded with blanks or cut to the live key's width, with a
            // negative width treated as 0, so it compares with live keys; for example "A1" at
            // width 9 gets seven blanks.
            k.resize(static_cast<std::size_t>(std::max(0, live_key.width())), ' ');
            if (groups.empty() || groups.back().first != k) groups.push_back({k, {}});
            groups.back().second.push_back(take_row(incoming));
        }

        // Without show_deleted the current setting is kept; with it, deleted rows are shown until
        // the lambda ends.
        HideDeleted hiding(live.workspace(), show_deleted ? false : live.workspace().hide_deleted());
        for (const auto& [k, rows] : groups)
            if (!replace_group(live, live_key, k, rows, c)) return false;
        return true;
    });
}

bool merge_upsert(storage::WorkArea& incoming, storage::WorkArea& live, std::string_view key, MergeCounts* counts) {
    return run_merge(live, counts, [&](MergeCounts& c) {
        storage::Expr in_key = incoming.compile(key);
        storage::Expr live_key = live.compile(key);
        for (incoming.go_top(); !incoming.eof(); incoming.skip()) {
            std::string k = in_key.eval_key();
            k.resize(static_cast<std::size_t>(std::max(0, live_key.width())), ' ');
            const RowImage row = take_row(incoming);
            // Only the first live row found for the key is rewritten; other live rows with the
            // same key are left alone.
            if (live.seek(k)) {
                if (!rewrite_current(row, live)) return false;
                ++c.rewritten;
            } else {
                if (!append_row(row, live)) return false;
                ++c.appended;
            }
        }
        return true;
    });
}

bool merge_append(storage::WorkArea& incoming, storage::WorkArea& live, MergeCounts* counts) {
    return run_merge(live, counts, [&](MergeCounts& c) {
        // Rows go in the incoming area's current order, and the merge stops at the first append
        // that fails, keeping the counts reached so far.
        for (incoming.go_top(); !incoming.eof(); incoming.skip()) {
            if (!append_row(incoming, live)) return false;
            ++c.appended;
        }
        return true;
    });
}

}  // namespace books
