/*
 * Handles a received giro after intake: the receipt print, the clearing date with its bounced
 * mark, and the active flag. GETGIRO finds a row by kind plus padded number and can fill the
 * clearing date, the bounced flag and the amount shown on screen. GIROTT prints receipts, ITC and
 * ITC2 write TG_JURNAL (ITC also writes JURNAL), and GRAKTIF and GRNONAKTIF write REALISASI. Every
 * row change goes through change_row, which locks, writes, flushes and unlocks. Each entry routine
 * ends with data::close_all, so nothing stays open between them.
 */
#include "giro/received_giro_followup.h"

#include <exception>
#include <optional>

#include "giro/register_entry.h"
#include "books/areas.h"
#include "books/exchange_files.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "os/files.h"
#include "os/paths.h"
#include "reports/kernel/picture.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/spreadsheets.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "shell/calendar_words.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace giro {

using namespace books;

namespace {

using data::pad;
using data::trim;
using storage::Date;
using storage::Decimal;

// Setup key whose value, trimmed, becomes the directory GRAKTIF offers; kGiroDirDefault is used
// only when the key is missing.
constexpr const char* kGiroDirKey = "_DIRBG_CBL";
constexpr const char* kGiroDirDefault = "d:\\data\\piutang";
// Numbers are padded to this width before seeking, so a seek key is the kind followed by the
// number padded to kNomor.
constexpr std::size_t kNomor = books::kNomorWidth;

// A raised box with its title centred on its first inner row and labels right-aligned
// to end one column before `value_col`, from `first_row` down.
void draw_box(int top, int left, int bottom, int right, std::string_view title,
              const std::vector<std::string>& labels, int first_row, int value_col) {
    // The shadowed box is drawn first, then the title and labels over it in the standard attribute
    // of the box colour.
    shell::ISHADOW(top, left, bottom, right, kEntryBoxColour, true);
    auto& s = screen::scr();
    const screen::Attr a = screen::parse_colour(kEntryBoxColour).standard();
    // Centred on an 80-column screen, not on the box: a 25-character title starts at 40 - 25/2 =
    // 28.
    s.put(top + 1, 40 - static_cast<int>(title.size()) / 2, title, a);
    for (std::size_t i = 0; i < labels.size(); ++i)
        s.put(first_row + static_cast<int>(i), value_col - 1 - static_cast<int>(labels[i].size()), labels[i], a);
}

bool rights_ok(std::string_view code, std::string_view level) {
    // data::close_all runs whether or not the rights hold, so callers open their tables only after
    // this check.
    const bool ok = shell::LOGIN_OK(shell::KUNCI(code, level));
    data::close_all();
    return ok;
}

// Changes the current row of the area under its lock.
template <class F>
bool change_row(storage::WorkArea& a, F&& change) {
    // A row that cannot be locked is left unchanged and false is returned. ITC2, GRAKTIF and
    // GRNONAKTIF stop their loops on false.
    if (!data::LOCK_REC(a)) return false;
    change(a);
    // The write is flushed while the lock is still held, before the row is unlocked.
    a.flush();
    a.unlock_record();
    return true;
}

}  // namespace

bool GETGIRO(storage::WorkArea& g, std::string& number, std::string_view kind, Date* clearing, bool* bounced, int row,
             int col) {
    // A '?' anywhere opens the lookup, starting at the trimmed text before it; for example,
    // "AB12?" starts the lookup at "AB12".
    if (number.find('?') != std::string::npos) {
        const std::string start = trim(number.substr(0, number.find('?')));
        const shell::Lookup l{"GIRO",
                              5,
                              1,
                              20,
                              78,
                              {"FORM", "NOMOR", "RELASI", "TANGGAL", "TG_TERIMA", "DEBET", "KREDIT", "KET"},
                              {"FORM", "NOMOR", "RELASI", "TG.Tempo", "Tg. Terima", "DEBET", "KREDIT", "KET"},
                              2,
                              kEntryLookupColour,
                              std::string(kind),
                              {"", "", "", "", "", "999,999,999.99", "999,999,999.99", ""}};
        std::optional<std::string> v = shell::LOOKUP(l, start);
        // If the lookup is cancelled, the field keeps only the start text and the check fails.
        if (!v) {
            number = start;
            return false;
        }
        number = *v;
    }
    if (trim(number).empty()) return false;
    // The order and row are changed below for the seek; kept holds the place for the rest of the
    // call.
    const books::KeepPlace kept(g);
    g.set_order(GIRO1);
    // The kind is part of the key, so a number present only under another kind counts as not
    // found.
    if (!g.seek(std::string(kind) + pad(number, kNomor))) {
        shell::PESAN(kGiroNotFound);
        return false;
    }
    if (clearing) *clearing = g.date("TG_JURNAL");
    // Any JURNAL other than the bounced mark, blank included, reads as not bounced.
    if (bounced) *bounced = trim(g.str("JURNAL")) == kBounced;
    // The default row of -1 leaves the amount off screen; ITC passes row 7, column 35, beside its
    // "Nominal :" label.
    if (row >= 0) shell::CETAK(row, col, storage::Value::num(g.num("DEBET")), kEntryBoxColour, "999,999,999,999.99");
    return true;
}

std::vector<std::string> giro_receipt_lines(const storage::WorkArea& g, std::string_view account_name) {
    const Decimal amount = g.num("DEBET");
    // TERBILANG gives the amount in words as two parts, printed on two receipt lines.
    const auto words = shell::TERBILANG(amount);
    return {
        "     TANDA TERIMA GIRO/TRANFER",
        "",
        "     Nomor Giro/ Tranfer  : " + g.str("NOMOR"),
        "",
        "     Tanggal Jatuh Tempo  : " + g.date("TANGGAL").dmy(),
        "",
        "     Relasi               : " + g.str("KET"),
        "",
        "     Diterima Bank        : " + std::string(account_name),
        "",
        "     Nominal              : " + reports::figure(amount, " 999,999,999,999.99"),
        "",
        "     Terbilang            : ",
        "     " + words.first,
        "     " + words.second,
        "",
        "",
        "     Dibuat oleh                 Dicek oleh             Mengetahui",
        "",
        "",
        "",
        "    (             )            (              )     (              )",
        "       Marketing                  Accounting           Accounting   ",
        "",
        "    tgl. cetak : " + data::today().dmy(),
    };
}

void GIROTT() {
    // The register is opened only after the account table opens. If either fails, every table is
    // closed again.
    storage::WorkArea* account = books::open_area("mastacc", {"mastacc1"}, 0, "account");
    storage::WorkArea* giro = account ? books::open_area(giro_layout(), GIRO1) : nullptr;
    if (!giro) {
        data::close_all();
        return;
    }
    const screen::SavedScreen keep(screen::SavedScreen::Colour);
    storage::WorkArea& g = *giro;
    storage::WorkArea& acc = *account;
    // Relates the register to the account area by ACCOUNT. The account's DESCRIP, or an empty name
    // at acc's eof, is printed as the receiving bank.
    g.set_relation(acc, "ACCOUNT");
    for (;;) {
        draw_box(3, 20, 9, 60, "Tanda Terima Giro/Tranfer", {"Nomor :"}, 6, 34);
        screen::Form f(kEntryFormColour);
        // GETGIRO may rewrite the number, with the lookup's choice or the start text, so the field
        // is set back from n.
        f.text(6, 34, std::string(kNomor, ' '), "@!").valid([&g](screen::Form&, screen::Field& fl) {
            std::string n = fl.str();
            const bool ok = GETGIRO(g, n, kGiroPlus);
            fl.set_str(n);
            return ok;
        });
        const screen::ReadResult r = f.read();
        const std::string number = f.field(0).str();
        // Esc or an empty number ends the receipt loop.
        if (r.escaped || trim(number).empty()) break;
        g.set_order(GIRO1);
        // The row is sought again before printing; if it is missed, the form returns.
        if (!g.seek(std::string(kGiroPlus) + pad(number, kNomor))) continue;
        const std::string account_name = acc.eof() ? std::string() : acc.str("DESCRIP");
        const std::vector<std::string> lines = giro_receipt_lines(g, account_name);
        shell::LineReport rep;
        bool written = rep.new_page();
        // Writing stops at the first line that fails, and then the report is not printed.
        for (const auto& l : lines) written = written && rep.line(l, "C");
        if (written) rep.CETLAPOR(80, " CETAK FORM ");
    }
    // Relations are cleared before the tables close.
    g.clear_relations();
    data::close_all();
}

namespace {

// The clearing-date entries: the "\\ACC" right, then the register open by number (every
// table closed again when it is not); the register's area.
storage::WorkArea* open_for_clearing() {
    // Needs the "\\ACC" right at level "4"; the register is opened by GIRO1 so GETGIRO and the
    // seeks use kind plus number.
    if (!rights_ok("\\ACC", "4")) return nullptr;
    if (storage::WorkArea* g = books::open_area(giro_layout(), GIRO1)) return g;
    data::close_all();
    return nullptr;
}

// The register by number for the entries that change it (every table closed again when
// it cannot be opened).
storage::WorkArea* open_giro_by_number() {
    if (storage::WorkArea* g = books::open_area(giro_layout(), GIRO2)) return g;
    data::close_all();
    return nullptr;
}

}  // namespace

void ITC() {
    storage::WorkArea* giro = open_for_clearing();
    if (!giro) return;
    const screen::SavedScreen keep(screen::SavedScreen::Colour);
    storage::WorkArea& g = *giro;
    for (;;) {
        draw_box(3, 18, 11, 62, "Isi Tanggal Cair", {"Nomor :", "Nominal :", "Tg. Cair :", "Kosong :"}, 6, 35);
        Date clearing;
        bool bounced = false;
        screen::Form f(kEntryFormColour);
        // On success the check fills clearing and bounced from the row and copies the stored date
        // into the date field, so it can be edited.
        f.text(6, 35, std::string(kNomor, ' '), "@!").valid([&g, &clearing, &bounced](screen::Form& fm, screen::Field& fl) {
            std::string n = fl.str();
            const bool ok = GETGIRO(g, n, kGiroPlus, &clearing, &bounced, 7, 35);
            fl.set_str(n);
            if (ok) fm.field(1).set_date(clearing);
            return ok;
        });
        f.date(8, 35, Date{});
        const screen::ReadResult r = f.read();
        const std::string number = f.field(0).str();
        if (r.escaped || trim(number).empty()) break;
        // The date as typed replaces the one GETGIRO read.
        clearing = f.field(1).date();
        // The bounced flag is asked for only when the date is empty, preset from the row. If a
        // date is given, the flag keeps the value GETGIRO read.
        if (clearing.empty()) {
            screen::Form k(kEntryFormColour);
            k.logical(9, 35, bounced, "Y");
            k.read();
            bounced = k.field(0).logical();
        }
        // A "no" goes back to a fresh form without writing.
        if (!shell::TANYA(kClearingOk)) continue;
        g.set_order(GIRO1);
        if (!g.seek(std::string(kGiroPlus) + pad(number, kNomor))) continue;
        // Both fields are written under one lock: JURNAL gets the bounced mark or is blanked.
        change_row(g, [&](storage::WorkArea& a) {
            a.put("TG_JURNAL", clearing);
            a.put("JURNAL", bounced ? std::string(kBounced) : std::string());
        });
    }
    data::close_all();
}

void ITC2() {
    storage::WorkArea* giro = open_for_clearing();
    if (!giro) return;
    const screen::SavedScreen keep(screen::SavedScreen::Colour);
    storage::WorkArea& g = *giro;
    for (;;) {
        draw_box(5, 15, 9, 65, "Isi Tanggal Cair", {"File :"}, 7, 30);
        screen::Form f(kEntryFormColour);
        f.text(7, 30, std::string(100, ' '), "@!S27");
        const screen::ReadResult r = f.read();
        const std::string name = trim(f.field(0).str());
        if (r.escaped || name.empty()) break;
        // The typed name is checked after a case-insensitive resolve; a missing file or a
        // directory is reported and the form returns.
        const std::string local = os::resolve_nocase(name);
        if (!os::exists(local) || os::is_directory(local)) {
            screen::alert(name + " tidak ketemu");
            continue;
        }
        // Any answer but "Ya" leaves the entry without reading the sheet.
        if (screen::alert(kClearingSheetAsk, {"Ya", "Tidak"}) != 1) break;
        std::vector<std::vector<sheet::Cell>> rows;
        if (!shell::read_sheet_rows(name, 1, 2, rows)) break;
        g.set_order(GIRO1);
        for (const auto& row : rows) {
            // Column 0 holds the number and column 1 the clearing date. Rows whose number is empty
            // or not in the register as a received giro are skipped.
            const std::string number = trim(shell::cell_text(row[0]));
            const Date date = shell::cell_date(row[1]);
            if (number.empty() || !g.seek(std::string(kGiroPlus) + pad(number, kNomor))) continue;
            // Only TG_JURNAL is written and the bounced mark is left as it was. The first lock
            // failure stops the rest of the sheet.
            if (!change_row(g, [&](storage::WorkArea& a) { a.put("TG_JURNAL", date); })) break;
        }
        // One sheet per run: after the import the loop ends.
        break;
    }
    data::close_all();
}

void GRAKTIF() {
    if (!data::OPEN_SETUP()) {
        data::close_all();
        return;
    }
    std::optional<std::string> d = data::SETUP_RAW(kGiroDirKey);
    // A key that is present is trimmed even if that leaves it empty; only a missing key falls back
    // to the default.
    const std::string dflt = d ? trim(*d) : std::string(kGiroDirDefault);
    // Setup is closed before the form. The register and the activation table are opened only after
    // the confirmation.
    data::close_all();
    const screen::SavedScreen keep(screen::SavedScreen::Colour);
    draw_box(4, 15, 10, 65, "IMPORT DATA AKTIVASI GIRO", {"Dir :"}, 7, 29);
    screen::Form f(kEntryFormColour);
    // The field is 60 characters wide, preset with the directory from setup.
    f.text(7, 29, pad(dflt, 60), "@S30");
    const screen::ReadResult r = f.read();
    const std::string dir = trim(f.field(0).str());
    if (r.escaped || dir.empty()) return;
    if (!shell::TANYA(kActivationAsk)) return;
    storage::WorkArea* giro = open_giro_by_number();
    if (!giro) return;
    // If the activation table in the typed directory cannot be opened, every table is closed and
    // nothing changes.
    storage::WorkArea* activation = books::open_exchange_area(dir, "gr_aktif", false);
    if (!activation) {
        data::close_all();
        return;
    }
    storage::WorkArea& g = *giro;
    storage::WorkArea& a = *activation;
    try {
        for (a.go_top(); !a.eof(); a.skip()) {
            // The number is padded to the register's width and sought by number alone, so every
            // register row with it, of any kind, gets the status.
            const std::string nomor = pad(a.str("NOMOR"), kNomor);
            const bool status = a.logical("STATUS");
            // Each activation number is shown as progress.
            shell::WARNING(nomor);
            if (!g.seek(nomor)) continue;
            for (; !g.eof() && g.str("NOMOR") == nomor; g.skip())
                if (!change_row(g, [status](storage::WorkArea& x) { x.put("REALISASI", status); })) break;
        }
    } catch (const std::exception& e) {
        // A failure ends the whole import, and rows already changed stay changed.
        shell::PESAN(data::fault_message("Aktivasi giro gagal", e));
    }
    data::close_all();
}

void GRNONAKTIF() {
    const screen::SavedScreen keep(screen::SavedScreen::Colour);
    draw_box(4, 15, 10, 65, "NON AKTIFKAN GIRO", {"NO. :"}, 7, 29);
    screen::Form f(kEntryFormColour);
    f.text(7, 29, std::string(kNomor, ' '), "@!");
    const screen::ReadResult r = f.read();
    if (r.escaped) return;
    const std::string prefix = trim(f.field(0).str());
    // The question comes before the empty check, so an empty number is still asked about and then
    // does nothing.
    if (!shell::TANYA(kDeactivateAsk) || prefix.empty()) return;
    storage::WorkArea* giro = open_giro_by_number();
    if (!giro) return;
    storage::WorkArea& g = *giro;
    try {
        // Every number that begins with the one typed: 123 takes 1234 and 123A too.
        if (g.seek(prefix))
            for (; !g.eof() && g.str("NOMOR").starts_with(prefix); g.skip()) {
                // Each number is shown as it is deactivated.
                shell::WARNING(g.str("NOMOR"));
                // The first lock failure stops the deactivation; later matching numbers stay
                // active.
                if (!change_row(g, [](storage::WorkArea& x) { x.put("REALISASI", false); })) break;
            }
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Non aktif giro gagal", e));
    }
    data::close_all();
}

}  // namespace giro
