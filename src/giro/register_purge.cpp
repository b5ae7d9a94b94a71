// The purge of settled giros and returns: GIRO rewritten with carried-forward balances.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "giro/register_cleanup.h"
#include "books/areas.h"
#include "books/giro_register.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/dbf.h"
#include "storage/error.h"
#include "storage/file.h"
#include "storage/replace.h"

namespace giro {

using namespace books;

namespace {

namespace fs = std::filesystem;
using storage::Date;
using storage::Decimal;

constexpr const char* kWorkDir = "GBARU";  // beside GIRO: the new table and its indexes
constexpr const char* kBoxColour = "W+/b,Gr+/r";

struct RowRef {
    std::string key;  // NOMOR + FORM
    std::uint32_t recno;
};

// Keeps a copy of the register as it was: a second name for the same file, or a copy
// where the file system has no such names.
void keep_old_table(const std::string& giro_path, const std::string& dir) {
    const std::string old = storage::find_case_insensitive((fs::path(dir) / std::string(kOldGiroFile)).string());
    const std::string tmp = (fs::path(dir) / "OLDGIRO.TMP").string();
    fs::remove(tmp);
    std::error_code ec;
    fs::create_hard_link(giro_path, tmp, ec);
    if (ec) fs::copy_file(giro_path, tmp, fs::copy_options::overwrite_existing);
    fs::remove(old);
    storage::replace_file(tmp, (fs::path(dir) / std::string(kOldGiroFile)).string());
}

// Writes the purged register into `path` (a new table of the old one's layout) with
// every index file of GIRO in `dir`. Returns the number of rows written.
std::uint32_t write_purged(storage::WorkArea& old, const std::vector<RowRef>& rows, Date cutoff,
                           const std::string& dir) {
    const std::string path = old.copy_structure((fs::path(dir) / "GIRO.DBF").string());
    storage::Workspace w;
    storage::WorkArea& b = w.use(path, "GBARU", true);
    const int nf = old.table().field_count();
    const int fd = old.field("TANGGAL"), fdeb = old.field("DEBET"), fkre = old.field("KREDIT");
    const int fform = old.field("FORM");
    std::uint32_t written = 0;

    auto copy_row = [&] {
        b.append_blank();
        for (int fi = 0; fi < nf; ++fi) b.put(fi, old.value(fi));
        b.flush();
        ++written;
    };

    for (std::size_t i = 0; i < rows.size();) {
        // One number: rows[i, end).
        std::size_t end = i;
        const std::string number = rows[i].key.substr(0, books::kNomorWidth);
        while (end < rows.size() && rows[end].key.compare(0, books::kNomorWidth, number) == 0) ++end;

        // Its leading rows dated before the cut-off become one balance.
        Decimal sum(0, 2);
        std::size_t j = i;
        for (; j < end; ++j) {
            old.go_to(rows[j].recno);
            if (!(old.date(fd) < cutoff)) break;
            sum = sum + old.num(fdeb) - old.num(fkre);
        }
        if (j > i && sum.int_part() != 0) {
            old.go_to(rows[i].recno);
            const bool retur = is_return_kind(old.raw(fform));
            b.append_blank();
            b.put("FORM", retur ? kRetrCarried : kGiroCarried);
            // KET keeps the first row's class (GIRO, TRSO, CSHO, a return code): receipts
            // check it before they take the number.
            for (const char* f : {"NOMOR", "KDCB", "RELASI", "ACCOUNT", "TANGGAL", "TG_TERIMA", "KET", "CODE_ID",
                                  "OPERATOR", "REALISASI", "JURNAL", "TG_JURNAL"})
                b.put(f, old.value(f));
            b.put("TT", "");
            // A remainder used beyond its amount stays a credit, so the number keeps its balance.
            b.put("DEBET", sum.int_part() > 0 ? sum : Decimal(0, 2));
            b.put("KREDIT", sum.int_part() > 0 ? Decimal(0, 2) : -sum);
            b.put("AUDIT", cutoff);
            b.flush();
            ++written;
        }
        // The later rows as they are, without the empty ones.
        for (; j < end; ++j) {
            old.go_to(rows[j].recno);
            if ((old.num(fdeb) + old.num(fkre)).is_zero()) continue;
            copy_row();
        }
        i = end;
    }
    for (const auto& ix : giro_layout().indexes)
        b.create_index((fs::path(dir) / (data::upper(ix.file) + ".NTX")).string(), ix.key);
    w.close_all();
    return written;
}

}  // namespace

PurgeResult PURGE_GIRO(Date cutoff) {
    PurgeResult res;
    storage::WorkArea* opened = books::open_unindexed_area("GIRO", books::Access::Exclusive, "GIRO");
    if (!opened) return res;
    storage::WorkArea& old = *opened;
    const std::string giro_path = old.table().path();
    const std::string dir = fs::path(giro_path).parent_path().string();
    const std::string work = (fs::path(dir) / kWorkDir).string();
    std::error_code ec;

    std::string new_dbf;
    try {
        fs::remove_all(work);
        fs::create_directories(work);
        // Every live row, in number and kind order (record order within equal keys).
        std::vector<RowRef> rows;
        const int fn = old.field("NOMOR"), ff = old.field("FORM");
        old.set_order(0);
        for (old.go_top(); !old.eof(); old.skip())
            rows.push_back({std::string(old.raw(fn)) + std::string(old.raw(ff)), old.recno()});
        std::stable_sort(rows.begin(), rows.end(), [](const RowRef& x, const RowRef& y) { return x.key < y.key; });
        res.rows_before = static_cast<std::uint32_t>(rows.size());
        shell::WARNING("Proses ...");
        res.rows_after = write_purged(old, rows, cutoff, work);
        keep_old_table(giro_path, dir);
        new_dbf = (fs::path(work) / "GIRO.DBF").string();
    } catch (const std::exception& e) {
        data::close_all();
        fs::remove_all(work, ec);
        shell::PESAN(data::fault_message(kPurgeFailed, e));
        return res;
    }

    // The new table and its index files take the old ones' names together, under one
    // intent record: whoever opens a table here meanwhile waits for the renames, and a
    // run killed among them is finished by the next program that opens one.
    try {
        storage::Replacement swap(dir, "TTPGR");
        swap.rename(new_dbf, giro_path);
        for (const auto& ix : giro_layout().indexes) {
            const std::string name = data::upper(ix.file) + ".NTX";
            swap.rename((fs::path(work) / name).string(),
                        storage::find_case_insensitive((fs::path(dir) / name).string()));
        }
        swap.run();
    } catch (const std::exception& e) {
        data::close_all();
        shell::PESAN(data::fault_message(kPurgeFailed, e));
        return res;  // the work directory stays for an unfinished swap
    }
    data::close_all();
    fs::remove_all(work, ec);
    res.ok = true;
    return res;
}

void TTPGR() {
    if (!shell::LOGIN_OK(shell::KUNCI("\\EDP", "8"))) {
        data::close_all();
        return;
    }
    data::close_all();
    auto& s = screen::scr();
    const screen::SavedScreen saved(screen::SavedScreen::Colour);
    const Date today = data::today();
    Date cutoff = *Date::from_ymd(today.year(), 1, 1);

    shell::ISHADOW(8, 14, 15, 65, kBoxColour, true);
    s.set_colour(kBoxColour);
    shell::TENGAH(9, kPurgeTitle);
    shell::TENGAH(11, "Data yang dihapus sebelum Tanggal");
    shell::CETAK(13, 26, "Isi Tanggal :");
    screen::Form f(kBoxColour);
    f.date(13, 40, cutoff);
    const screen::ReadResult r = f.read();
    cutoff = f.field(0).date();
    if (!r.escaped && !cutoff.empty() && shell::TANYA(kPurgeQuestion)) PURGE_GIRO(cutoff);
}

}  // namespace giro
