/*
 * Copies the movements of a date range from the shared source tables into the period-export files
 * and hands them to a folder. eks_open_tables opens the sources on the indexes the walks depend
 * on. eks_export builds the files in a fresh work directory, walks each table by date with
 * walk_range, and follows each header row with its detail rows found by key prefix. Only when
 * every append succeeded are the files passed to place_period_files. EKS is the menu front: it
 * reads the dates and folder on a form, asks for confirmation and runs one export. Every path ends
 * in data::close_all, so the tables must be reopened for another run.
 */
#include "exchange/period_export.h"

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

#include "books/areas.h"
#include "books/exchange_files.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "os/paths.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"

namespace exchange {

using namespace books;

namespace {

namespace fs = std::filesystem;
using data::pad_min;
using data::trim;

// Where the rows of the range are: the first row of the controlling date index at or
// after the first date; then rows are taken while their date is not after the last.
void walk_range(storage::WorkArea& a, std::string_view date_field, storage::Date first, storage::Date last,
                const std::function<bool(storage::WorkArea&)>& each) {
    // The walk only works when the area's controlling index is on this date field, because it
    // stops at the first row dated after last. A callback returning false ends the walk early.
    const int fd = a.field(date_field);
    a.seek(first.dtos(), true);
    for (; !a.eof() && a.date(fd) <= last; a.skip())
        if (!each(a)) return;
}

}  // namespace

std::optional<EksTables> eks_open_tables() {
    storage::WorkArea *pott_bpt = nullptr, *pott_hdr = nullptr, *pott_dtl = nullptr, *giro_pi = nullptr,
                      *giro_rl = nullptr, *tt_hdr = nullptr, *tt_dtl = nullptr, *tt_tn = nullptr, *giro = nullptr,
                      *piutang = nullptr, *freech1 = nullptr, *freech2 = nullptr;
    // The && chain stops at the first table that cannot be opened, leaving the later pointers
    // null. The mastcos table (alias center) and SETUP are opened here but are not part of
    // EksTables.
    const bool ok = (pott_bpt = open_area("POTT_BPT", {"POTT_BPT3"}, 0)) &&
                    (pott_hdr = open_area("POTT_HDR", {"POTT_HDR2"}, 0)) &&
                    (pott_dtl = open_area("POTT_DTL", {"POTT_DTL1"}, 0)) &&
                    (giro_pi = open_area("GIRO_PI", {"giro_pi1"}, 0)) && (giro_rl = open_area("GIRO_RL", {"giro_rl1"}, 0)) &&
                    (tt_hdr = open_area("TT_HDR", {"TT_HDR2"}, 0)) && (tt_dtl = open_area("TT_DTL", {"TT_DTL1"}, 0)) &&
                    (tt_tn = open_area("TT_TN", {"TT_TN4"}, 0)) && (giro = open_area("GIRO", {"Giro4"}, 0)) &&
                    (piutang = open_area("PIUTANG", {"PIUTANG6"}, 0)) && books::open_table("mastcos", {}, 0, "center") &&
                    (freech1 = open_area("FREECH1", {"FREECH12"}, 0)) &&
                    (freech2 = open_area("FREECH2", {"FREECH21"}, 0)) && data::OPEN_SETUP();
    if (!ok) {
        data::close_all();
        return std::nullopt;
    }
    return EksTables{*pott_bpt, *pott_hdr, *pott_dtl, *giro_pi, *giro_rl, *tt_hdr,
                     *tt_dtl,   *tt_tn,    *giro,     *piutang, *freech1, *freech2};
}

bool eks_export(const EksTables& t, storage::Date first, storage::Date last, std::string_view folder_text) {
    // Reversed dates are refused before any directory or file is touched.
    if (first > last) {
        shell::PESAN(kEksDatesReversed);
        return false;
    }
    shell::WARNING(kEksWorking);
    const std::string folder = trim(folder_text);

    // The twelve files, new, in a work directory of this program, each open exclusive
    // under its own name: nothing of the run (its journal among them) is seen in the
    // folder, which gets the files only once they are whole.
    std::string work;
    // The work directory is removed and made again, so files left by an earlier run cannot reach
    // the folder. work takes the local form only once both calls succeed.
    try {
        work = os::join(data::report_dir(), "EKSPOR");
        const std::string local = os::to_local(work);
        fs::remove_all(local);
        fs::create_directories(local);
        work = local;
        for (const auto& f : period_files()) create_exchange_file(work, f.name, f.fields);
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("File eksport tidak dapat dibuat", e));
        data::close_all();
        return false;
    }
    // The export files by name, in the order of period_files().
    std::vector<storage::WorkArea*> files;
    for (const auto& f : period_files()) {
        // Each file is opened exclusive with its name as alias. files[i] belongs to
        // period_files()[i], and put_row relies on that order.
        storage::WorkArea* a = open_unindexed_area(f.name, books::Access::Exclusive, f.name, work);
        if (!a) {
            data::close_all();
            return false;
        }
        files.push_back(a);
    }
    // Appends the current row of `from` to the export file, showing the file and the
    // source record on row 24.
    auto put_row = [&](storage::WorkArea& from, std::string_view file) {
        shell::WARNING(std::string(file) + " : " + std::to_string(from.recno()));
        // The lookup is linear by name. An unknown name throws, and the catch below reports that
        // as a failed export.
        for (std::size_t i = 0; i < files.size(); ++i)
            if (period_files()[i].name == file) return append_row(from, *files[i]);
        throw std::logic_error("no export file " + std::string(file));
    };

    // ok holds the result of every append. Each later walk runs only while ok is still true, so
    // the first failure ends the export.
    bool ok = true;
    try {
        // The rows of a detail table whose controlling key begins with `key`.
        auto details = [&](storage::WorkArea& d, const std::string& key, std::string_view file) {
            // A key with no detail rows copies nothing and counts as success.
            if (!d.seek(key)) return true;
            const storage::Expr k = d.compile(d.index(d.order()).header().key_expr);
            // The evaluated index key is compared by prefix. With key "A1", keys "A1..." are
            // copied and the loop stops at the first key that begins otherwise.
            for (; !d.eof() && k.eval_key().compare(0, key.size(), key) == 0; d.skip())
                if (!put_row(d, file)) return false;
            return true;
        };

        // Payment lines and reversing journals with a receipt number.
        storage::WorkArea& piut = t.piutang;
        const int ptt = piut.field("TT"), pform = piut.field("FORM");
        walk_range(piut, "TANGGAL", first, last, [&](storage::WorkArea& a) {
            const std::string form(a.raw(pform));
            // Only rows with a receipt number and one of the two forms go to Ekp01. Other rows are
            // skipped, but the walk goes on.
            if (trim(a.raw(ptt)).empty() || (form != books::kPiutMinus && form != books::kPiutZero)) return true;
            return ok = put_row(a, "Ekp01");
        });

        // Giro rows by the date received, with the splits of each received instrument.
        // A number's splits go once, however many of its "GIRO+" rows are in the range.
        storage::WorkArea& giro = t.giro;
        const int gform = giro.field("FORM"), gnomor = giro.field("NOMOR");
        // Holds the giro numbers whose splits are already written. insert().second is false on a
        // repeat, so a number's Ekp07 and Ekp08 rows are written once.
        std::set<std::string> split_sent;
        if (ok)
            walk_range(giro, "TG_TERIMA", first, last, [&](storage::WorkArea& a) {
                if (!(ok = put_row(a, "Ekp02"))) return false;
                // Rows of any other form are exported but bring no splits.
                if (a.raw(gform) != books::kGiroPlus) return true;
                const std::string nomor(a.raw(gnomor));
                if (!split_sent.insert(nomor).second) return true;
                return ok = details(t.giro_pi, nomor, "Ekp07") && details(t.giro_rl, nomor, "Ekp08");
            });

        if (ok)
            walk_range(t.tt_tn, "TANGGAL", first, last,
                       [&](storage::WorkArea& a) { return ok = put_row(a, "Ekp03"); });

        storage::WorkArea& hdr = t.tt_hdr;
        const int hk = hdr.field("KDCB"), ht = hdr.field("TT");
        if (ok)
            walk_range(hdr, "TANGGAL", first, last, [&](storage::WorkArea& a) {
                if (!(ok = put_row(a, "Ekp04"))) return false;
                // The detail key is the raw KDCB followed by the raw TT, padding kept, so it lines
                // up with the prefix compared in details.
                return ok = details(t.tt_dtl, std::string(a.raw(hk)) + std::string(a.raw(ht)), "Ekp05");
            });

        storage::WorkArea& fc = t.freech1;
        if (ok)
            walk_range(fc, "TANGGAL", first, last, [&](storage::WorkArea& a) {
                if (!(ok = put_row(a, "Ekp061"))) return false;
                // FREECH2 rows are found by the raw value of FREECH1's first field.
                return ok = details(t.freech2, std::string(a.raw(0)), "Ekp062");
            });

        storage::WorkArea& ph = t.pott_hdr;
        const int pn = ph.field("NOMOR");
        if (ok)
            walk_range(ph, "TANGGAL", first, last, [&](storage::WorkArea& a) {
                if (!(ok = put_row(a, "Ekp09"))) return false;
                return ok = details(t.pott_dtl, std::string(a.raw(pn)), "Ekp10");
            });

        if (ok)
            walk_range(t.pott_bpt, "TANGGAL", first, last,
                       [&](storage::WorkArea& a) { return ok = put_row(a, "Ekp11"); });
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Eksport gagal", e));
        ok = false;
    }
    // The source tables and export files are closed before the files are moved, on success and on
    // failure alike.
    data::close_all();
    if (ok) {
        try {
            // The folder receives files only after every walk succeeded. A failed move is reported
            // and turns the result to false.
            place_period_files(work, folder);
        } catch (const std::exception& e) {
            shell::PESAN(data::fault_message("Eksport gagal", e));
            ok = false;
        }
    }
    std::error_code ec;
    // The error_code overload keeps a cleanup failure from throwing, so the result depends only on
    // the export.
    fs::remove_all(work, ec);
    return ok;
}

void EKS() {
    const std::optional<EksTables> t = eks_open_tables();
    if (!t) return;
    auto& s = screen::scr();
    const screen::SavedScreen saved(screen::SavedScreen::Colour);

    std::optional<std::string> stored = data::SETUP_RAW(kDirExport);
    // The folder is padded to at least 35 characters for the form. It is the stored SETUP value
    // when there is one, otherwise the default.
    const std::string folder0 = pad_min(stored ? trim(*stored) : std::string(kDefaultExportDir), 35);
    storage::Date first = data::today(), last = data::today();
    std::string folder = folder0;

    for (;;) {
        shell::ISHADOW(9, 14, 15, 65, "b+/b", true);
        s.put(9, 40 - static_cast<int>(kEksTitle.size()) / 2, kEksTitle, screen::parse_colour("W+/b").standard());
        const screen::Attr text = screen::parse_colour("W+/b").standard();
        s.put(11, 17, "    Tanggal : ..........", text);
        s.put(12, 17, "s/d Tanggal : ..........", text);
        s.put(13, 17, "  Ke Folder :", text);

        screen::Form f("Gr+/b,Gr+/r");
        f.date(11, 31, first);
        f.date(12, 31, last);
        f.text(13, 31, folder, "@s30");
        // The entered values are read back before the checks, so a redraw after reversed dates
        // shows what the user typed.
        const screen::ReadResult r = f.read();
        first = f.field(0).date();
        last = f.field(1).date();
        folder = f.field(2).str();
        if (r.escaped) break;
        if (first > last) {
            shell::PESAN(kEksDatesReversed);
            continue;
        }
        // Answering no ends the menu item without exporting. Answering yes runs exactly one
        // export, whatever its result.
        if (!shell::TANYA(kEksQuestion)) break;
        eks_export(*t, first, last, folder);
        break;
    }
    // Needed when the user escapes or declines, since eks_export closes everything only when it
    // runs.
    data::close_all();
}

}  // namespace exchange
