/*
 * Saves one receipt in three steps: lock_notes locks the GIRO row of each registered number,
 * save_receipt_lines pairs the receipt's lines into TT_DTL and then its use rows into GIRO, and
 * save_receipt_header dates or appends its TT_HDR row. Both line saves hand shell::SAVE_PAIRED a
 * key, a line count and callbacks that pick and write the lines. GIRO's order is set back to GIRO2
 * after the saves.
 */
#include "ledger/receipt_save.h"

#include <algorithm>
#include <set>

#include "books/giro_register.h"
#include "books/ledger.h"
#include "shell/pairing_save.h"
#include "shell/run_state.h"
#include "shell/table_access.h"

namespace ledger {

using namespace books;

// The forms are tried in the order listed, each keyed as the padded number followed by the form,
// and the first hit wins, so a "GIRO+" row is taken before a carried balance.
bool seek_note(std::string_view nomor) {
    storage::WorkArea& g = shell::ws().area("GIRO");
    g.set_order(books::GIRO2);
    const std::string n = pad(nomor, kNomorWidth);
    for (std::string_view form : {books::kGiroPlus, books::kGiroL, books::kRetrPlus, books::kRetrL, books::kGiroCarried,
                                  books::kRetrCarried})
        if (g.seek(n + std::string(form))) return true;
    return false;
}

bool lock_notes(const std::vector<ReceiptLine>& lines) {
    // The set drops repeated numbers and sorts them, so every receipt locks its notes in the same
    // ascending order.
    std::set<std::string> numbers;
    for (const ReceiptLine& l : lines)
        if (l.registered) numbers.insert(pad(l.nomor, kNomorWidth));
    for (const std::string& n : numbers) {
        // A number with no register row has nothing to lock and is passed over.
        if (!seek_note(n)) continue;
        shell::ws().select("GIRO");
        // The first failed lock ends the call with false; locks taken before it are not released
        // here.
        if (!shell::LOCK_REC()) return false;
    }
    return true;
}

bool save_receipt_lines(const std::string& kdcb, const std::string& tt, storage::Date tanggal,
                        const std::vector<ReceiptLine>& lines, storage::Date today, const std::string& nik) {
    if (!lock_notes(lines)) return false;
    const std::string key = receipt_key(kdcb, tt);
    auto line = [&lines](int i) -> const ReceiptLine& { return lines[static_cast<std::size_t>(i)]; };

    shell::PairingSave dtl;
    dtl.area = &shell::ws().area("TT_DTL");
    dtl.area->set_order(TT_DTL1);
    dtl.key = key;
    dtl.lines = static_cast<int>(lines.size());
    dtl.has_data = [&](int i) { return line(i).saved; };
    dtl.write = [&](storage::WorkArea& a, int i) {
        const ReceiptLine& l = line(i);
        // URUT is right-aligned in three columns: index 0 gives "  1", index 11 gives " 12"; four
        // or more digits are not cut.
        std::string urut = std::to_string(i + 1);
        urut.insert(0, 3 - std::min<std::size_t>(3, urut.size()), ' ');
        a.put("KDCB", kdcb);
        a.put("TT", tt);
        a.put("CODE_ID", l.code_id);
        a.put("NOTA", l.nota);
        a.put("ID", l.id);
        a.put("NOMOR", l.nomor);
        a.put("KREDIT", l.kredit);
        a.put("KTR", l.ktr);
        a.put("GIRO", l.giro);
        a.put("URUT", urut);
    };
    // When the detail save fails, the register is never touched.
    if (!shell::SAVE_PAIRED(dtl)) return false;

    shell::PairingSave reg;
    reg.area = &shell::ws().area("GIRO");
    reg.area->set_order(books::GIRO3);
    reg.key = key;
    // Only "GIRO-" and "RETR-" rows under the key are paired with this receipt's lines; other rows
    // under the same key stay as they are.
    reg.belongs = [](storage::WorkArea& a) {
        const std::string f = a.str("FORM");
        return f == books::kGiroMinus || f == books::kRetrMinus;
    };
    reg.lines = static_cast<int>(lines.size());
    reg.has_data = [&](int i) { return line(i).registered; };
    reg.write = [&](storage::WorkArea& a, int i) {
        const ReceiptLine& l = line(i);
        a.put("FORM", std::string(books::use_kind(l.id)));
        a.put("NOMOR", l.nomor);
        a.put("KDCB", kdcb);
        a.put("TT", tt);
        a.put("RELASI", l.relasi);
        a.put("TANGGAL", tanggal);
        a.put("TG_TERIMA", tanggal);
        a.put("KET", l.ktr);
        // A use row only credits the note, so its debit is always zero.
        a.put("DEBET", storage::Decimal{0, 2});
        a.put("KREDIT", l.kredit);
        a.put("AUDIT", today);
        a.put("CODE_ID", l.code_id);
        a.put("JURNAL", l.nota);
        a.put("OPERATOR", nik);
    };
    const bool reg_ok = shell::SAVE_PAIRED(reg);
    // The order goes back to GIRO2 whatever the result, the order seek_note sets for its lookups.
    reg.area->set_order(books::GIRO2);
    return reg_ok;
}

bool save_receipt_header(const std::string& kdcb, const std::string& tt, storage::Date tanggal, storage::Date today,
                         const std::string& nik) {
    storage::WorkArea& h = shell::ws().select("TT_HDR");
    h.set_order(TT_HDR1);
    // An existing header is only re-dated; its CECKING and OPERATOR keep their first values.
    if (h.seek(receipt_key(kdcb, tt))) {
        if (!shell::LOCK_REC()) return false;
        h.put("TANGGAL", tanggal);
    } else {
        if (!shell::APP_REC()) return false;
        h.put("KDCB", kdcb);
        h.put("TT", tt);
        h.put("TANGGAL", tanggal);
        h.put("CECKING", today);
        h.put("OPERATOR", nik);
    }
    // Both branches leave the record locked, so one unlock here serves both.
    h.unlock_record();
    return true;
}

}  // namespace ledger
