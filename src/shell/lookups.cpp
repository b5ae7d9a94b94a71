/*
 * Provides the lookup browse, the code pickers used as field and grid-cell validators, the field
 * lists of the master tables, and name lookups for reports. BANTUAN browses whatever work area is
 * selected. LOOKUP first selects its alias's area, then reports a cancel or failure as an empty
 * optional. ASK_CODE turns a "?" typed into a code into such a lookup, and CODE_VALID, CODE_CELL
 * and PICKER_VALID wrap the pickers into closures for forms and grids. Several pickers change the
 * selected work area and leave it changed, so callers that depend on the selection must select
 * again afterwards.
 */
#include "shell/lookups.h"

#include <algorithm>
#include <cctype>

#include "screen/browse.h"
#include "screen/browse_storage.h"
#include "screen/keys.h"
#include "screen/picklist.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "data/counters.h"
#include "data/fields.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace shell {

namespace {

using screen::scr;

// Set only by BANTUAN and read by LOOKUP right after the call, because a failed browse returns
// empty text that could not otherwise be told apart from an empty pick.
bool g_lookup_failed = false;  // the last lookup browse could not be shown (its message was)

// Part of a text by 0-based position and length, padded with blanks to the length.
std::string part(std::string_view s, std::size_t from, std::size_t len) {
    // A start past the end takes an empty view, so part("AB", 5, 3) gives three blanks rather than
    // throwing from substr.
    return data::pad(from < s.size() ? s.substr(from) : std::string_view(), len);
}

// substr clamps to the text's size, so a prefix longer than the text compares unequal; an empty
// prefix matches every text.
bool begins(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The lookups and pickers work on the selection by design: BANTUAN browses the selected
// area, and LOOKUP and the pickers select the area of their alias first.
// The area of the alias when it is open, else the selected one.
storage::WorkArea* area_of(std::string_view alias) {
    // An alias that is not open falls back to the selected area, so the pickers then seek in
    // whatever table happens to be selected.
    if (storage::WorkArea* a = data::ws().find(alias)) return a;
    return data::ws().current();
}

// Index of the first line beginning with the text (0 when none does or it is empty).
int start_item(const std::vector<std::string>& lines, std::string_view text) {
    // An empty text would match every line, so it returns 0 early; 0 also stands for no match, so
    // both open the list on its first line.
    if (text.empty()) return 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (begins(lines[i], text)) return static_cast<int>(i);
    return 0;
}

using namespace data::fields;

}  // namespace

// ---- Master tables ----------------------------------------------------------------

std::vector<storage::FieldDef> relasi_fields() {
    // RELASI is 9 wide here, and GETRELASI pads a code to that width for an exact seek.
    return {C("RELASI", 9),   C("NAMA", 40),     C("ALAMAT", 40),   C("ALAMAT2", 40), C("KOTA", 20),
            C("PROPINSI", 20), C("TELP", 20),    C("FAX", 20),      C("KONTAK1", 20), C("KONTAK2", 20),
            C("KELOMPOK", 4), N("TEMPO", 3, 0),  N("TEMPO2", 3, 0), N("TEMPO3", 3, 0), N("TEMPO4", 3, 0),
            N("DISC", 6, 2),  C("KDSALES", 4),   C("OUTLET", 10),   N("SALES", 16, 2), N("TERIMA", 16, 2),
            N("SALDO", 16, 2), C("NPWP", 20),    L("PKP"),          D("TG_INPUT"),    D("TG_UPDATE"),
            C("OPERATOR", 10)};
}
// CTIPE reads EDITING as a yes/no flag and turns PRICE into a "field->" expression.
std::vector<storage::FieldDef> tipe_fields() { return {C("TIPE", 2), C("NM_TIPE", 20), L("EDITING"), C("PRICE", 10)}; }
std::vector<storage::FieldDef> sales_fields() { return {C("SALES", 4), C("NAMA", 20), C("KD_LAMA", 4)}; }
std::vector<storage::FieldDef> general_fields() { return {C("SETUP", 10), C("KET", 60)}; }
// A JENIS beginning with "D" marks a group as a distributor in CHKDISTRIBUTOR.
std::vector<storage::FieldDef> otl_grp_fields() {
    return {C("KODE", 9), C("NAMA", 30), C("KOTA", 20), C("KDCB", 6), C("JENIS", 1)};
}
// KODE of a member row is the group's KODE in OTL_GRP, the link CHKDISTRIBUTOR follows.
std::vector<storage::FieldDef> otl_mbr_fields() { return {C("KODE", 9), C("MEMBER", 9), C("NAMA", 30)}; }

// ---- Lookup browse ----------------------------------------------------------------

std::string BANTUAN(int top, int left, int bottom, int right, const std::vector<std::string>& fields,
                    const std::vector<std::string>& headings, int ret, std::string_view start,
                    std::string_view colour, const std::vector<std::string>& pictures) {
    // Reset first so a failure from an earlier lookup does not carry into LOOKUP's check.
    g_lookup_failed = false;
    storage::WorkArea* a = data::ws().current();
    if (!a || fields.empty()) return {};
    auto& s = scr();
    // An empty colour keeps the screen's current colour.
    const std::string col = colour.empty() ? s.colour() : std::string(colour);
    std::string result;
    try {
        {
            // The inner block makes the saved colour, cursor and screen come back before the
            // result is read, and also when an exception leaves it.
            const screen::SavedScreen keep(screen::SavedScreen::Colour | screen::SavedScreen::Cursor | screen::SavedScreen::Refresh);
            s.set_colour(col);
            ISHADOW(top - 1, left - 1, bottom + 2, right + 2, col, true);
            // A start that seeks nothing leaves the browse on the last record instead of past the
            // end.
            if (start.empty()) a->go_top();
            else if (!a->seek(start)) a->go_bottom();

            std::vector<screen::WorkAreaBrowseSource::Column> cols;
            std::vector<screen::BrowseColumn> heads;
            // A missing picture or heading stays blank, so CTIPE can pass three fields with two
            // headings.
            for (std::size_t i = 0; i < fields.size(); ++i) {
                cols.push_back({fields[i], i < pictures.size() ? pictures[i] : std::string()});
                heads.push_back({i < headings.size() ? headings[i] : std::string(), 0});
            }
            screen::WorkAreaBrowseSource src(*a, cols);
            screen::Browse b(top, left, bottom, right, heads, src, col);
            b.search = true;
            b.run();
        }
        // The record the browse leaves current gives the result; at end of file the result stays
        // empty.
        if (!a->eof()) {
            // ret is 1-based and falls back to the first field when out of range, e.g. ret 3 with
            // two fields gives index 0.
            const std::size_t i =
                ret >= 1 && static_cast<std::size_t>(ret) <= fields.size() ? static_cast<std::size_t>(ret - 1) : 0;
            storage::Value v = a->compile(fields[i]).eval();
            // Character values come back with their stored padding; other types are formatted with
            // an empty picture.
            result = v.type == storage::Type::Char ? v.s : screen::format_value(v, "");
        }
    } catch (const std::exception& e) {
        // Any exception from the seek, the browse or compiling a field ends here; its message is
        // shown and the flag tells LOOKUP to give nothing.
        g_lookup_failed = true;
        PESAN(data::fault_message("Bantuan " + a->alias(), e));
        return {};
    }
    return result;
}

std::optional<std::string> LOOKUP(const Lookup& l, std::string_view start) {
    // An empty alias means the selected area; a named alias that is not open gives nullopt without
    // any browse.
    storage::WorkArea* a = l.alias.empty() ? data::ws().current() : data::ws().find(l.alias);
    if (!a) return std::nullopt;
    data::ws().select(a->number());
    // The prefix goes before the typed start, so the browse opens at the first key beginning with
    // both.
    std::string v = BANTUAN(l.top, l.left, l.bottom, l.right, l.fields, l.headings, l.ret, l.prefix + std::string(start),
                            l.colour, l.pictures);
    // After Esc the browse still leaves a record current, so BANTUAN returns its value; only the
    // last key shows the choice was cancelled.
    if (g_lookup_failed || scr().last_key() == screen::key::Esc) return std::nullopt;
    return v;
}

// Text without "?" passes untouched. For "AB?" the browse starts at "AB"; a pick replaces the
// whole text, while a cancel leaves "AB" and returns false.
bool ASK_CODE(std::string& text, const Lookup& lookup) {
    const auto q = text.find('?');
    if (q == std::string::npos) return true;
    const std::string before = text.substr(0, q);
    auto chosen = LOOKUP(lookup, before);
    if (!chosen) {
        text = before;
        return false;
    }
    text = *chosen;
    return true;
}

screen::Field::Valid CODE_VALID(Lookup lookup, std::function<bool(std::string& code)> check) {
    // The check runs only after ASK_CODE succeeds, but the field is always written back, so a
    // cancelled lookup leaves the part before "?" in it.
    return [lookup = std::move(lookup), check = std::move(check)](screen::Form&, screen::Field& f) {
        std::string t = f.str();
        bool ok = ASK_CODE(t, lookup);
        if (ok && check) ok = check(t);
        f.set_str(t);
        return ok;
    };
}

CellValid CODE_CELL(Lookup lookup, std::function<bool(int row, std::string& code)> check) {
    return [lookup = std::move(lookup), check = std::move(check)](screen::Grid&, int row, storage::Value& v) {
        std::string t = v.s;
        bool ok = ASK_CODE(t, lookup);
        if (ok && check) ok = check(row, t);
        // A 6-wide cell holding "AB?   " gets the picked or remaining text padded back to 6; an
        // empty cell takes the text at its own length.
        v.s = v.s.empty() ? t : data::pad(t, v.s.size());  // the cell keeps its width
        return ok;
    };
}

screen::Field::Valid PICKER_VALID(std::function<bool(std::string& code)> picker) {
    return [picker = std::move(picker)](screen::Form&, screen::Field& f) {
        std::string t = f.str();
        // The picker does its own lookup and checks; its text is written back whether it accepts
        // or not.
        const bool ok = picker(t);
        f.set_str(t);
        return ok;
    };
}

// ---- Pickers ----------------------------------------------------------------------

bool GETRELASI(std::string& code, std::string& result, bool exact) {
    // The selection moves to RELASI (or stays on the current area) and is left there after return.
    storage::WorkArea* a = area_of("RELASI");
    if (!a) return false;
    data::ws().select(a->number());
    // The empty alias makes LOOKUP browse the area just selected.
    const Lookup l{"", 8, 5, 18, 69, {"Relasi", "NAMA", "ALAMAT"}, {"Kode", "Nama Customer", "Alamat"}, 1, "gr+/br", "", {}};
    if (!ASK_CODE(code, l)) return false;
    bool found;
    if (exact) {
        const int fi = a->field_index("RELASI");
        // Without a RELASI field the code's own length is the width, so the code is seeked as it
        // stands.
        const std::size_t width = fi >= 0 ? static_cast<std::size_t>(a->table().fields()[static_cast<std::size_t>(fi)].length) : code.size();
        found = a->seek(data::pad(code, width));
    } else {
        found = a->seek(data::trim(code));
    }
    if (!found) {
        PESAN("Relasi tidak terdaftar", "gr+/r");
        return false;
    }
    // The result is the key of the record found, not the text typed.
    result = a->str("RELASI");
    return true;
}

bool CTIPE(std::string& type, bool& editing, std::string& price, bool empty_allowed) {
    storage::WorkArea* a = area_of("TIPE");
    if (!a) return false;
    data::ws().select(a->number());
    const Lookup l{"", 8, 20, 18, 60, {"Tipe", "NM_tipe", "Editing"}, {"Tipe", "Nm_tipe"}, 1, "gr+/br", "", {}};
    if (!ASK_CODE(type, l)) return false;
    // A blank type is answered by empty_allowed before any seek.
    if (data::trim(type).empty()) return empty_allowed;
    if (!a->seek(data::trim(type))) return false;
    storage::Value e = a->value("EDITING");
    // EDITING may be stored as logical or as text; as text, "Y" in either case counts as true.
    editing = e.type == storage::Type::Logical ? e.b : data::upper(data::trim(e.s)) == "Y";
    // A PRICE of "HARGA1" gives the expression text "field->HARGA1".
    price = "field->" + data::trim(a->str("PRICE"));
    return true;
}

bool CHKGRP(std::string& code, std::string& name, std::string& city, std::string& kind, bool show) {
    storage::WorkArea* a = area_of("OTL_GRP");
    // Every path returns true: a missing table, a cancelled lookup, and a blank or unknown code
    // all accept, and the outputs change only when a group is found.
    if (!a) return true;
    data::ws().select(a->number());
    const Lookup l{"", 8, 5, 18, 76, {"Kode", "Nama", "Kota", "Jenis"}, {"Kode", "Nama", "Kota", "Jenis"}, 1, "gr+/br", "", {}};
    if (!ASK_CODE(code, l)) return true;
    if (data::trim(code).empty() || !a->seek(data::trim(code))) return true;
    name = a->str("NAMA");
    city = a->str("KOTA");
    kind = a->str("JENIS");
    if (show) {
        // The name, city and kind are printed at fixed screen positions, rows 6 to 8 from column
        // 27.
        CETAK(6, 27, name);
        CETAK(7, 27, city);
        CETAK(8, 27, kind);
    }
    return true;
}

bool CID(std::string& id, std::vector<std::string>& slots, std::string_view colour, bool missing_allowed) {
    // A blank id is accepted without touching the slots.
    if (data::trim(id).empty()) return true;
    storage::KeepSelection keep(data::ws());
    storage::WorkArea* g = data::ws().find("GENERAL");
    if (!g) return false;
    const auto q = id.find('?');
    if (q != std::string::npos) {
        const std::string before = id.substr(0, q);
        std::vector<std::string> items;
        g->seek(kCompanyPrefix);
        for (; !g->eof(); g->skip(1)) {
            const std::string key = g->str("SETUP");
            if (!begins(key, kCompanyPrefix)) break;
            const std::string tk = data::trim(key);
            // Only keys ending in "2" give a list line: the 4 characters from 0-based position 5
            // of the key, then the first 30 of KET.
            if (tk.empty() || tk.back() != '2') continue;
            items.push_back(part(key, 5, 4) + "  " + part(g->str("KET"), 0, 30));
        }
        int n = 0;
        if (!items.empty()) {
            const screen::SavedScreen screen_back(screen::SavedScreen::Colour | screen::SavedScreen::Cursor | screen::SavedScreen::Refresh);
            ISHADOW(7, 27, 18, 66, colour, true);
            CETAK(8, 28, "ID  Nama Perusahaan", colour);
            screen::PickList list(10, 28, 17, 65, items, colour);
            // The pick is 1-based; 0 means cancelled or an empty list, and the text before "?" is
            // kept.
            n = list.run(start_item(items, before));
        }
        if (n == 0) {
            id = before;
            return false;
        }
        id = items[static_cast<std::size_t>(n - 1)].substr(0, 4);
    }
    // Each row under the company's head whose key ends in digit d fills slots[d-1], e.g. a key
    // ending "3" fills slots[2]; 0 and digits past the slot count are skipped.
    const std::string head = kCompanyPrefix + data::pad(id, 4);
    if (!g->seek(head)) {
        if (missing_allowed) return true;
        PESAN("Kode Perusahaan Belum terdaftar");
        return false;
    }
    for (; !g->eof(); g->skip(1)) {
        const std::string key = g->str("SETUP");
        if (!begins(key, head)) break;
        const std::string tk = data::trim(key);
        if (tk.empty() || !std::isdigit(static_cast<unsigned char>(tk.back()))) continue;
        const int digit = tk.back() - '0';
        if (digit < 1 || digit > static_cast<int>(slots.size())) continue;
        std::string& slot = slots[static_cast<std::size_t>(digit - 1)];
        const std::string value = data::trim(g->str("KET"));
        // A slot that already has a width keeps it; an empty slot takes the trimmed value.
        slot = slot.empty() ? value : data::pad(value, slot.size());
    }
    return true;
}

bool CARICABANG(std::string& code, bool empty_allowed, std::string_view colour, std::string* number, bool giro_mode,
                std::string_view kind, std::string* name, std::string* name2) {
    // A blank code passes only when allowed; otherwise it goes on and fails unless some branch
    // line begins with six blanks.
    if (data::trim(code).empty() && empty_allowed) return true;
    std::vector<std::string> lines;
    // Each CABANG setting gives a 50-wide line: code in the first 6 characters, name from position
    // 29.
    for (const auto& row : data::SETUP_FAMILY("CABANG")) lines.push_back(part(row.second, 0, 50));
    const auto q = code.find('?');
    if (q != std::string::npos) {
        const std::string before = code.substr(0, q);
        // Only the pick list is sorted; matching below uses the lines in setting order.
        std::vector<std::string> sorted = lines;
        std::sort(sorted.begin(), sorted.end());
        int n = 0;
        if (!sorted.empty()) {
            const screen::SavedScreen screen_back(screen::SavedScreen::Colour | screen::SavedScreen::Cursor | screen::SavedScreen::Refresh);
            ISHADOW(5, 20, 18, 60, colour, true);
            ISHADOW(6, 21, 8, 59, colour, false, true);
            CETAK(7, 22, "Nama     Keterangan", colour);
            ISHADOW(9, 21, 17, 59, colour, false, true);
            screen::PickList list(10, 22, 16, 58, sorted, colour);
            n = list.run(start_item(sorted, before));
        }
        if (n == 0) {
            code = before;
            return false;
        }
        code = sorted[static_cast<std::size_t>(n - 1)].substr(0, 6);
    }
    // Padding to 6 makes the match exact: "JK" becomes "JK    ", which a line for "JKT" does not
    // begin with.
    const std::string c6 = data::pad(code, 6);
    auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return begins(l, c6); });
    if (line == lines.end()) return false;
    if (name) *name = part(*line, 29, 10);
    if (name2) *name2 = part(*line, 29, 10);
    if (number) {
        std::string key;
        data::NumberShape shape{};
        // Outside giro mode the receipt counter is used; in giro mode only kinds "BT" and "CS"
        // have a counter, and any other kind leaves the number untouched.
        if (!giro_mode) {
            key = data::receipt_counter_key(c6);
            shape = data::kReceiptNumber;
        } else if (kind == "BT" || kind == "CS") {
            key = data::cash_counter_key(kind, c6);
            shape = data::kCashNumber;
        }
        if (!key.empty()) {
            // A used-up counter offers no number, but the branch still serves to correct
            // the documents it already has.
            auto next = data::OFFER_NUMBER(data::SETUP_RAW(key), shape);
            // With the counter used up the message is shown and the number set empty, yet the
            // branch is still accepted.
            if (!next) PESAN(data::counter_full_message(key));
            *number = next.value_or("");
        }
    }
    return true;
}

std::string KODECABANG() {
    const screen::SavedScreen keep(screen::SavedScreen::Colour | screen::SavedScreen::Cursor | screen::SavedScreen::Refresh);
    const std::string colour = "gr+/br";
    ISHADOW(16, 22, 20, 57, colour, true);
    // Three lines of letters, spread over the window.
    const std::string_view l = kBranchLetters;
    // The first 16 letters are shown in rows of 6, 5 and 5, each followed by five blanks, with the
    // trailing blanks trimmed.
    const std::string_view rows[3] = {l.substr(0, 6), l.substr(6, 5), l.substr(11, 5)};
    for (int r = 0; r < 3; ++r) {
        std::string text;
        for (char c : rows[r]) text += std::string(1, c) + "     ";
        CETAK(17 + r, 25, data::trim(text), colour);
    }
    CETAK(24, 36, "PILIHAN : ", colour);
    screen::Form f(colour);
    f.text(24, 46, " ", "!");
    const screen::ReadResult r = f.read();
    if (r.escaped) return {};
    const std::string v = data::upper(data::trim(f.field(0).str()));
    // Anything other than a single letter from the shown set gives an empty text, the same as Esc.
    if (v.size() != 1 || l.find(v[0]) == std::string_view::npos) return {};
    return v;
}

std::optional<std::string> branch_to_work_on(std::string letter) {
    // Only "G" asks for a branch; any other letter, the empty one included, passes through, and a
    // cancelled choice gives nullopt.
    if (letter != "G") return letter;
    letter = KODECABANG();
    if (letter.empty()) return std::nullopt;
    return letter;
}

// ---- Names for reports ------------------------------------------------------------

std::string KETCABANG(std::string_view code) {
    if (data::trim(code).empty()) return {};
    std::string found;
    // The prefix is not padded, so a short code can match several lines; the last match wins.
    for (const auto& row : data::SETUP_FAMILY("CABANG"))
        if (begins(row.second, code)) found = row.second;
    if (found.empty()) return {};
    // The result is eight blanks, then the trimmed 10 characters from position 9 of the line, in
    // parentheses.
    return std::string(8, ' ') + "(" + data::trim(part(found, 9, 10)) + ")";
}

std::string CNM(std::string_view code) {
    storage::WorkArea* a = data::ws().find("RELASI");
    // A miss gives 30 blanks so report columns keep their width.
    if (!a || data::trim(code).empty() || !a->seek(code)) return std::string(30, ' ');
    return part(a->str("NAMA"), 0, 30);
}

std::string CKT(std::string_view code) {
    storage::WorkArea* a = data::ws().find("RELASI");
    // A miss gives 12 blanks, the width of the city column.
    if (!a || data::trim(code).empty() || !a->seek(code)) return std::string(12, ' ');
    return part(a->str("KOTA"), 0, 12);
}

std::string CKTR(storage::WorkArea& settings, std::string_view code) {
    // Only the first two characters of the code are looked up, in the settings area passed in; KET
    // is shown from its second character, 17 wide.
    const std::string c = data::trim(code.substr(0, std::min<std::size_t>(2, code.size())));
    if (c.empty() || !settings.seek(data::kPayCodePrefix + c)) return {};
    return part(settings.str("KET"), 1, 17);
}

bool CHKDISTRIBUTOR(std::string_view code) {
    storage::WorkArea* m = data::ws().find("OTL_MBR");
    storage::WorkArea* g = data::ws().find("OTL_GRP");
    // A distributor is a member whose group row has a JENIS beginning with "D"; any missing table,
    // row or code gives false.
    if (!m || !g || data::trim(code).empty()) return false;
    if (!m->seek(code)) return false;
    const std::string group = m->str("KODE");
    if (data::trim(group).empty() || !g->seek(group)) return false;
    return begins(g->str("JENIS"), "D");
}

// KATANYA and ERR both read the same setting value by key.
std::string KATANYA(std::string_view key) { return data::SETUP_VALUE(key); }
std::string ERR(std::string_view key) { return data::SETUP_VALUE(key); }

}  // namespace shell
