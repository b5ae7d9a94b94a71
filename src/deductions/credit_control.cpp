// Customer and group locks, and the list of locked customers.
#include "deductions/credit_control.h"

#include "books/areas.h"
#include "books/tables.h"
#include "shell/entry_screen.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"

namespace deductions {

// The key is "X" followed by the code padded to nine characters, so code "AB1" gives "XAB1" plus
// six spaces, ten characters in all. The lock screens and the blacklist report build the key the
// same way, so they find the same SETUP entry.
std::string lock_reason_key(std::string_view relasi) { return "X" + data::pad(relasi, 9); }

namespace {

constexpr const char* kBoxColour = "W+/b";
constexpr const char* kFormColour = "W+/b,Gr+/r";

// Returns its argument unchanged. When opening failed it first closes every open table, so callers
// that chain their opens with && leave nothing half-open behind them.
bool open_or_close(bool ok) {
    if (!ok) data::close_all();
    return ok;
}

// Sets the lock mark of the customer the RELASI area stands on.
bool mark_customer(storage::WorkArea& r, bool locked) {
    // The record lock comes first. If it fails, nothing is written and false is returned, so the
    // caller also skips writing the reason. Unlocking a customer stores an empty OPERATOR.
    if (!data::LOCK_REC(r)) return false;
    r.put("OPERATOR", locked ? std::string(kLockMark) : std::string());
    r.flush();
    r.unlock_record();
    return true;
}

// Each pass redraws the box and reads one customer. The loop ends only on Esc or when the code is
// left blank.
void customer_lock(storage::WorkArea& rel) {
    for (;;) {
        shell::ISHADOW(5, 6, 16, 74, kBoxColour, true);
        shell::CETAK(6, 8, "     KUNCI RELASI", kBoxColour);
        shell::CETAK(8, 8, "Kode   :", kBoxColour);
        shell::CETAK(13, 8, "Over   :", kBoxColour);
        shell::CETAK(13, 20, "(Y/N)", kBoxColour);
        shell::CETAK(14, 8, "Ket.   :", kBoxColour);
        screen::Form f(kFormColour);
        f.text(8, 17, std::string(9, ' '), "@!")
            .valid(shell::CODE_VALID(
                shell::Lookup{"RELASI", 8, 5, 18, 69, {"relasi", "Nama", "Kota"}, {"Kode", "Nama", "Kota"}, 1,
                              "gr+/br", "", {}},
                [&](std::string& code) {
                    // A blank code is accepted so that the read can finish and the loop end
                    // further down.
                    if (data::trim_view(code).empty()) return true;
                    if (!rel.seek(data::pad(code, 9))) return false;
                    // The typed code is replaced by the stored RELASI value, so the field shows
                    // the customer's code exactly as it is kept.
                    code = rel.str("RELASI");
                    shell::CETAK(9, 17, data::pad(rel.str("NAMA"), 40), kBoxColour);
                    shell::CETAK(10, 17, data::pad(rel.str("ALAMAT"), 40), kBoxColour);
                    shell::CETAK(11, 17, data::pad(rel.str("ALAMAT2"), 40), kBoxColour);
                    shell::CETAK(12, 17, data::pad(rel.str("KOTA"), 20), kBoxColour);
                    // Before anything is changed, the Over field is set from the current lock mark
                    // and the Ket field from the stored reason. The reason is padded to 60 to fill
                    // its field.
                    f.field(1).set_logical(data::trim(rel.str("OPERATOR")) == kLockMark);
                    f.field(2).set_str(data::pad(data::SETUP_RAW(lock_reason_key(code)).value_or(""), 60));
                    return true;
                }));
        f.logical(13, 17, false, "Y");
        f.text(14, 17, std::string(60, ' '), "@S45");
        const screen::ReadResult r = f.read();
        const std::string code = data::trim(f.field(0).str());
        if (r.escaped || code.empty()) return;
        // The customer is sought again after the read, so RELASI stands on the typed customer
        // before the mark is written. An unknown code simply restarts the form.
        if (!rel.seek(data::pad(code, 9))) continue;
        const bool over = f.field(1).logical();
        if (!mark_customer(rel, over)) continue;
        // The reason is written only when locking. Unlocking clears the mark and leaves any
        // earlier reason in SETUP.
        if (over) data::SETUP_PUT(lock_reason_key(code), f.field(2).str());
    }
}

void group_lock(storage::WorkArea& rel, storage::WorkArea& grp, storage::WorkArea& mbr) {
    // Walks the member rows of a group (OTL_MBR stands on each in turn).
    auto members = [&](const std::string& kode, const std::function<void()>& each) {
        // The code is padded to nine to match the stored KODE. The walk stops at the first row
        // with another KODE, so each call positions OTL_MBR afresh.
        const std::string key = data::pad(kode, 9);
        for (bool ok = mbr.seek(key); ok && !mbr.eof() && mbr.str("KODE") == key; mbr.skip()) each();
    };
    for (;;) {
        shell::ISHADOW(5, 6, 13, 74, kBoxColour, true);
        shell::CETAK(6, 8, "     KUNCI GROUP RELASI", kBoxColour);
        shell::CETAK(8, 8, "Kode   :", kBoxColour);
        shell::CETAK(11, 8, "Over   :", kBoxColour);
        shell::CETAK(11, 20, "(Y/N)", kBoxColour);
        shell::CETAK(12, 8, "Ket.   :", kBoxColour);
        screen::Form f(kFormColour);
        f.text(8, 17, std::string(9, ' '), "@!")
            .valid(shell::CODE_VALID(
                shell::Lookup{"OTL_GRP", 8, 5, 18, 76, {"kode", "kdcb", "nama", "Kota"}, {"Kode", "Cabang", "Nama", "Kota"},
                              1, "gr+/br", "", {}},
                [&](std::string& code) {
                    if (data::trim_view(code).empty()) return true;
                    if (!grp.seek(data::pad(code, 9))) return false;
                    code = grp.str("KODE");
                    shell::CETAK(9, 17, data::pad(grp.str("NAMA"), 30), kBoxColour);
                    shell::CETAK(10, 17, data::pad(grp.str("KOTA"), 20), kBoxColour);
                    // Every member overwrites the two fields, so the form ends up showing the lock
                    // state and NAMA of the last member walked. A group without members leaves the
                    // fields as they were.
                    members(code, [&] {
                        const bool locked = rel.seek(mbr.str("MEMBER")) && data::trim(rel.str("OPERATOR")) == kLockMark;
                        f.field(1).set_logical(locked);
                        f.field(2).set_str(data::pad(mbr.str("NAMA"), 30));
                    });
                    return true;
                }));
        f.logical(11, 17, false, "Y");
        f.text(12, 17, std::string(30, ' '), "@!");
        const screen::ReadResult r = f.read();
        const std::string code = data::trim(f.field(0).str());
        if (r.escaped || code.empty()) return;
        if (!grp.seek(data::pad(code, 9))) continue;
        const bool over = f.field(1).logical();
        const std::string note = f.field(2).str();
        // The Over choice is applied to the RELASI row of each member, and members with no RELASI
        // row are not marked. The note goes into each member row's NAMA. A member row that cannot
        // be locked keeps its old note, and the walk goes on. No reason is written to SETUP here.
        members(code, [&] {
            if (rel.seek(mbr.str("MEMBER"))) mark_customer(rel, over);
            if (!data::LOCK_REC(mbr)) return;
            mbr.put("NAMA", note);
            mbr.flush();
            mbr.unlock_record();
        });
    }
}

storage::WorkArea* open_relasi() { return books::open_area("RELASI", {"RELASI"}, 0); }

}  // namespace

void OVER() {
    // When the login refuses, nothing is opened.
    if (!shell::LOGIN_THEN_CLOSE("AAO", "4")) return;
    storage::WorkArea* rel = nullptr;
    // rel is assigned inside the condition. Short-circuiting means RELASI is opened only after
    // SETUP opened.
    if (!open_or_close(data::OPEN_SETUP() && (rel = open_relasi()))) return;
    shell::with_screen([rel] { customer_lock(*rel); });
}

void GOVER() {
    if (!shell::LOGIN_THEN_CLOSE("AAO", "4")) return;
    std::vector<std::string> member_indexes{"otl_mbr"};
    // The second member index is added only when its .ntx file exists, so the group lock runs with
    // or without it; otl_mbr always stays first in the list.
    if (data::find_table_file("otl_mbr2", ".ntx")) member_indexes.push_back("otl_mbr2");
    storage::WorkArea *rel = nullptr, *mbr = nullptr, *grp = nullptr;
    if (!open_or_close(data::OPEN_SETUP() && (rel = open_relasi()) &&
                       (mbr = books::open_area("otl_mbr", member_indexes, 0, "OTL_MBR")) &&
                       (grp = books::open_area("otl_grp", {"otl_grp"}, 0, "OTL_GRP"))))
        return;
    shell::with_screen([=] { group_lock(*rel, *grp, *mbr); });
}

void BLIST() {
    storage::WorkArea* relasi = nullptr;
    if (!open_or_close(data::OPEN_SETUP() && (relasi = open_relasi()))) return;
    shell::with_screen([relasi] {
        screen::SavedScreen under;
        shell::ISHADOW(8, 20, 13, 60, kBoxColour, true);
        shell::CETAK(9, 22, "   DAFTAR RELASI BLACLIST   ", kBoxColour);
        shell::CETAK(11, 22, "Relasi    :", kBoxColour);
        shell::CETAK(12, 22, "Baris/Hal :", kBoxColour);
        screen::Form f(kFormColour);
        f.text(11, 34, std::string(9, ' '), "@!");
        f.number(12, 34, storage::Decimal::from_int(50), "99");
        // Esc on the form ends before any report is started.
        if (f.read().escaped) return;
        // The box goes before the report's dialogs, which open over its rows.
        under.put_back();
        const std::string prefix = data::trim(f.field(0).str());
        // Each customer takes two report lines, so fewer than two lines per page is raised to two.
        // Typing 1 gives 2, and 50 gives 50, which is 25 customers a page.
        const long per_page = std::max<long>(2, static_cast<long>(f.field(1).num().to_double()));
        const std::string rule(113, '=');
        storage::WorkArea& rel = *relasi;
        shell::TextReport rep;
        auto heading = [&] {
            rep.line("DAFTAR RELASI YANG DI BLACLIST");
            rep.line(rule);
            rep.line("NO.  KODE       NAMA                           ALAMAT                                        KOTA");
            rep.line(rule);
        };
        int n = 0, on_page = 0;
        bool started = false;
        // A blank prefix lists from the top. Otherwise a soft seek finds the first code at or
        // after the prefix, and the loop stops at the first code not starting with it; with prefix
        // "A", it stops at the first "B…" customer.
        if (prefix.empty()) rel.go_top();
        else rel.seek(prefix, true);
        for (; !rel.eof() && rel.str("RELASI").starts_with(prefix); rel.skip()) {
            // A customer is listed when TEMPO3 is 999 or when OPERATOR holds the lock mark. Either
            // one is enough.
            const bool black = rel.num("TEMPO3") == storage::Decimal::from_int(999);
            if (!black && data::trim(rel.str("OPERATOR")) != kLockMark) continue;
            // A new page starts when the next two lines would overflow. With 50 per page, 48 lines
            // used still fits, since 50 is not over 50, but 50 lines used breaks, since 52 is.
            if (!started || on_page + 2 > per_page) {
                if (started) {
                    rep.line(rule);
                    rep.page_break();
                }
                started = true;
                heading();
                on_page = 0;
                shell::CETAK(24, 65, "Halaman : " + std::to_string(rep.pages()));
            }
            char num[16];
            // Right-aligns the running number in four places followed by a space, so 7 becomes "
            // 7 ".
            std::snprintf(num, sizeof num, "%4d ", ++n);
            rep.line(std::string(num) + rel.str("RELASI") + "  " + data::pad(rel.str("NAMA"), 30) + " " +
                     rel.str("ALAMAT") + "      " + rel.str("KOTA"));
            // The second line carries the stored lock reason, indented 46 spaces. It is blank when
            // no reason is stored.
            rep.line(std::string(46, ' ') + data::SETUP_RAW(lock_reason_key(rel.str("RELASI"))).value_or(""));
            on_page += 2;
        }
        // When no customer qualified, the heading is still printed, so the report shows an empty
        // list.
        if (!started) heading();
        rep.line(rule);
        rep.LAPORAN(115, "KUNCI RELASI");
    });
}

}  // namespace deductions
