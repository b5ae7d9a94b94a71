/*
 * Writes a receipt in stages that share one pattern: a data::PairingSave is given an area, the
 * receipt key, the line count, an optional filter of the lines that hold data and a write
 * callback, then handed to SAVE_PAIRED. save_receipt_lines locks the register rows of the numbers
 * used (lock_notes) before it writes TT_DTL and the GIRO use rows. save_receipt_header dates or
 * appends the TT_HDR row. post_receipt writes the "PIUT-" rows into PIUTANG and moves each
 * customer's SALDO through UPDRELASI.
 */
#include "books/receipts.h"

#include <algorithm>
#include <set>

#include "books/areas.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "data/pairing_save.h"
#include "data/table_access.h"

namespace books {

namespace {

// A line's place as URUT holds it: right-aligned in three characters.
std::string urut_of(int i) {
    // The place is one-based and padded on the left to three characters: index 4 gives "  5". From
    // index 999 up, the text is four or more characters and gets no padding.
    std::string urut = std::to_string(i + 1);
    urut.insert(0, 3 - std::min<std::size_t>(3, urut.size()), ' ');
    return urut;
}

}  // namespace

// The first form that seeks wins, so a number's GIRO+, GIROL, RETR+ or RETRL row is found before
// any carried balance row. KeepPlace puts back the area's order and position on every return.
std::optional<NoteRow> find_note(storage::WorkArea& g, std::string_view nomor) {
    const KeepPlace kept(g);
    g.set_order(GIRO2);
    const std::string n = pad(nomor, kNomorWidth);
    for (std::string_view form : {kGiroPlus, kGiroL, kRetrPlus, kRetrL, kGiroCarried, kRetrCarried})
        if (g.seek(n + std::string(form)))
            return NoteRow{g.recno(), g.str("FORM"), g.str("KET"), g.str("RELASI"), g.date("TANGGAL"),
                           g.logical("REALISASI")};
    return std::nullopt;
}

// The set drops duplicate numbers and sorts the rest, so every caller takes the locks in the same
// ascending order. With no registered lines, the area is not touched.
bool lock_notes(storage::WorkArea& g, const std::vector<ReceiptLine>& lines) {
    std::set<std::string> numbers;
    for (const ReceiptLine& l : lines)
        if (l.registered) numbers.insert(pad(l.nomor, kNomorWidth));
    if (numbers.empty()) return true;
    for (const std::string& n : numbers) {
        // find_note leaves the area where it was, so the record number is used to move onto the
        // row before it is locked.
        const std::optional<NoteRow> note = find_note(g, n);
        if (!note) continue;
        g.go_to(note->recno);
        if (!data::LOCK_REC(g)) return false;
    }
    return true;
}

// For payments only lines marked `saved` hold data, and NOMOR and GIRO are written. A deduction
// sets no filter and leaves those fields alone.
bool save_receipt_details(storage::WorkArea& tt_dtl, const std::string& kdcb, const std::string& tt,
                          const std::vector<ReceiptLine>& lines, ReceiptKind kind) {
    auto line = [&lines](int i) -> const ReceiptLine& { return lines[static_cast<std::size_t>(i)]; };
    const bool payment = kind == ReceiptKind::Payment;
    data::PairingSave dtl;
    dtl.area = &tt_dtl;
    dtl.area->set_order(TT_DTL1);
    dtl.key = receipt_key(kdcb, tt);
    dtl.lines = static_cast<int>(lines.size());
    if (payment) dtl.has_data = [&](int i) { return line(i).saved; };
    dtl.write = [&](storage::WorkArea& a, int i) {
        const ReceiptLine& l = line(i);
        a.put("KDCB", kdcb);
        a.put("TT", tt);
        a.put("CODE_ID", l.code_id);
        a.put("NOTA", l.nota);
        a.put("ID", l.id);
        if (payment) a.put("NOMOR", l.nomor);
        a.put("KREDIT", l.kredit);
        a.put("KTR", l.ktr);
        if (payment) a.put("GIRO", l.giro);
        // URUT comes from the line's index in the whole vector, not its rank among saved lines. If
        // the lines at index 0 and 2 are saved, their rows get "  1" and "  3".
        a.put("URUT", urut_of(i));
    };
    return data::SAVE_PAIRED(dtl);
}

bool save_receipt_lines(const ReceiptAreas& t, const std::string& kdcb, const std::string& tt, storage::Date tanggal,
                        const std::vector<ReceiptLine>& lines, storage::Date today, const std::string& nik) {
    // The locks come first, so the TT_DTL and GIRO writes happen only while the numbers are held.
    // An early false return leaves every later step unwritten. The details are saved with the
    // default kind, which is a payment.
    if (!lock_notes(*t.giro, lines)) return false;
    if (!save_receipt_details(*t.tt_dtl, kdcb, tt, lines)) return false;
    auto line = [&lines](int i) -> const ReceiptLine& { return lines[static_cast<std::size_t>(i)]; };

    data::PairingSave reg;
    reg.area = t.giro;
    storage::KeepOrder kept(*reg.area);
    reg.area->set_order(GIRO3);
    reg.key = receipt_key(kdcb, tt);
    // Only the GIRO- and RETR- rows under this receipt's key count as its own. Rows of other forms
    // under the same key are not re-used or deleted.
    reg.belongs = [](storage::WorkArea& a) {
        const std::string f = a.str("FORM");
        return f == kGiroMinus || f == kRetrMinus;
    };
    reg.lines = static_cast<int>(lines.size());
    reg.has_data = [&](int i) { return line(i).registered; };
    reg.write = [&](storage::WorkArea& a, int i) {
        const ReceiptLine& l = line(i);
        data::put_use_row(a, {.form = use_kind(l.id),
                               .nomor = l.nomor,
                               .kdcb = kdcb,
                               .tt = tt,
                               .relasi = l.relasi,
                               .ket = l.ktr,
                               .code_id = l.code_id,
                               .nota = l.nota,
                               .tanggal = tanggal,
                               .kredit = l.kredit,
                               .audit = today,
                               .operator_nik = nik});
    };
    return data::SAVE_PAIRED(reg);
}

bool save_receipt_header(storage::WorkArea& h, const std::string& kdcb, const std::string& tt, storage::Date tanggal,
                         storage::Date today, const std::string& nik, bool printed) {
    storage::KeepOrder kept(h);
    h.set_order(TT_HDR1);
    // An existing header only has its date changed, so CECKING and OPERATOR keep their first
    // values. CETAK can be set here but is never cleared.
    if (h.seek(receipt_key(kdcb, tt))) {
        if (!data::LOCK_REC(h)) return false;
        h.put("TANGGAL", tanggal);
    } else {
        if (!data::APP_REC(h)) return false;
        h.put("KDCB", kdcb);
        h.put("TT", tt);
        h.put("TANGGAL", tanggal);
        h.put("CECKING", today);
        h.put("OPERATOR", nik);
    }
    if (printed) h.put("CETAK", true);
    h.unlock_record();
    return true;
}

bool UPDRELASI(storage::WorkArea* rel, std::string_view relasi, storage::Decimal add, storage::Decimal sub) {
    // A missing area, a blank code or an unknown customer is not an error and returns true. Only a
    // failed lock returns false.
    if (!rel || trim(relasi).empty() || !rel->seek(pad(relasi, kRelasiWidth))) return true;
    if (!data::LOCK_REC(*rel)) return false;
    // For example, SALDO 500 with add 0 and sub 120 becomes 380.
    rel->put("SALDO", rel->num("SALDO") + add - sub);
    rel->unlock_record();
    return true;
}

bool post_receipt(const ReceiptAreas& t, const std::string& kdcb, const std::string& tt, storage::Date tanggal,
                  const std::vector<ReceiptLine>& lines, ReceiptKind kind, storage::Date today,
                  const std::string& nik) {
    storage::WorkArea& p = *t.piutang;
    storage::WorkArea* const rel = t.relasi;
    storage::KeepOrder kept(p);
    p.set_order(PIUTANG4);
    const bool payment = kind == ReceiptKind::Payment;
    auto line = [&lines](int i) -> const ReceiptLine& { return lines[static_cast<std::size_t>(i)]; };
    data::PairingSave doc;
    doc.area = &p;
    doc.key = receipt_key(kdcb, tt) + std::string(kPiutMinus);
    doc.lines = static_cast<int>(lines.size());
    // A payment line is posted only when it has an invoice and a non-zero amount. Deduction lines
    // have no filter, so every line is posted.
    if (payment) doc.has_data = [&](int i) { return !trim(line(i).nota).empty() && !line(i).kredit.is_zero(); };
    // Every posted row lowers its customer's running balance; a row re-used or deleted
    // gives its amount back first.
    doc.release = [rel](storage::WorkArea& a) {
        // For example, a row of 100 re-used for a line of 150 adds 100 back here, and the write
        // then subtracts 150, so the net change is −50.
        return UPDRELASI(rel, a.str("RELASI"), a.num("KREDIT"), storage::Decimal{0, 2});
    };
    doc.write = [&](storage::WorkArea& a, int i) {
        const ReceiptLine& l = line(i);
        a.put("RELASI", l.relasi);
        a.put("TIPE", l.tipe);
        a.put("NOTA", l.nota);
        a.put("SALES", l.sales);
        a.put("KDCB", kdcb);
        a.put("TT", tt);
        a.put("TANGGAL", tanggal);
        a.put("KREDIT", l.kredit);
        a.put("KTR", l.ktr);
        a.put("CODE_ID", l.code_id);
        a.put("FORM", std::string(kPiutMinus));
        // When the balance cannot be locked, the write fails and SAVE_PAIRED gets false. A
        // deduction stops after this, without any payment fields.
        if (!UPDRELASI(rel, l.relasi, storage::Decimal{0, 2}, l.kredit)) return false;
        if (!payment) return true;
        a.put("DEBET", storage::Decimal{0, 2});
        // TEMPO and GIRO both take the line's due date.
        a.put("TEMPO", l.giro);
        a.put("NOMOR", l.nomor);
        a.put("GIRO", l.giro);
        a.put("PAJAK", l.pajak);
        a.put("URUT", l.urut);
        // The stamp goes only on a row that has none, so a re-used row keeps its first check date
        // and operator.
        if (a.date("CECKING").empty()) {
            a.put("CECKING", today);
            a.put("OPERATOR", nik);
        }
        return true;
    };
    return data::SAVE_PAIRED(doc);
}

}  // namespace books
