/*
 * Reads ledger rows quickly. raw_date turns a raw YYYYMMDD field into a date, keeping a per-thread
 * cache of the last month's first day and length. LedgerRow resolves its field numbers once and
 * plans a compact copy of the fields it reads; its accessors then read either the live record or
 * such a copy. When the record's fields sit back to back in one buffer, neighbouring fields merge
 * into blocks, so copy_row is a few memcpy calls; otherwise it copies field by field. use_copy
 * switches the accessors to a copy, and num parses a number from it at the field's scale.
 */
#include "books/ledger_row.h"

#include <cstdint>
#include <cstring>

#include "os/trim.h"

namespace books {

storage::Date raw_date(std::string_view raw) {
    // Short or blank-started input gives an empty date.
    if (raw.size() < 8 || raw[0] == ' ') return {};
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (raw[i] < '0' || raw[i] > '9') return {};
        v[i] = raw[i] - '0';
    }
    // Days are cached per month start: the same few months come again and again.
    int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], m = v[4] * 10 + v[5], d = v[6] * 10 + v[7];
    // Each thread has its own cache, so threads never share these values.
    thread_local int last_ym = -1;
    thread_local std::int32_t last_first = 0;
    thread_local int last_len = 0;
    // For "20240229" the month key is 202402: the first day's number and the length 29 are cached,
    // and the result is that first day plus 28.
    if (y * 100 + m != last_ym) {
        auto first = storage::Date::from_ymd(y, m, 1);
        // An impossible month such as 13 returns empty and leaves the cache unchanged.
        if (!first) return {};
        last_ym = y * 100 + m;
        last_first = first->days();
        last_len = storage::days_in_month(y, m);
    }
    // Rejects day 00, or a day past the month's end such as 31 in a 30-day month.
    if (d < 1 || d > last_len) return {};
    return storage::Date::from_days(last_first + d - 1);
}

LedgerRow::LedgerRow(storage::WorkArea& a)
    : a_(a),
      relasi_(a.field("RELASI")),
      tipe_(a.field("TIPE")),
      tanggal_(a.field("TANGGAL")),
      nota_(a.field("NOTA")),
      sales_(a.field("SALES")),
      kdcb_(a.field("KDCB")),
      tt_(a.field("TT")),
      ktr_(a.field("KTR")),
      debet_(a.field("DEBET")),
      kredit_(a.field("KREDIT")),
      tempo_(a.field("TEMPO")),
      nomor_(a.field("NOMOR")),
      giro_(a.field("GIRO")),
      code_id_(a.field("CODE_ID")),
      form_(a.field("FORM")) {
    // A copy holds the fields read through this view, in the table's order; the others
    // (the operator, the journal's fields and so on) are left out.
    const auto& defs = a.table().fields();
    std::vector<bool> read(defs.size(), false);
    // Field numbers below zero or beyond the table are skipped and get no place in a copy.
    for (int fi : {relasi_, tipe_, tanggal_, nota_, sales_, kdcb_, tt_, ktr_, debet_, kredit_, tempo_, nomor_, giro_,
                   code_id_, form_})
        if (fi >= 0 && static_cast<std::size_t>(fi) < defs.size()) read[static_cast<std::size_t>(fi)] = true;
    // Fields not copied keep offset and length zero.
    fields_.assign(defs.size(), Field{0, 0, 0});
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (!read[i]) continue;
        const auto length = static_cast<std::size_t>(defs[i].length);
        // Offsets run in table order: RELASI (9) at 0, TIPE (2) at 9, TANGGAL at 11.
        fields_[i] = {copy_size_, length, defs[i].decimals};
        copied_.push_back(static_cast<int>(i));
        copy_size_ += length;
    }
    // The record buffer holds the fields one after another (the .dbf layout): then a
    // copy is a few blocks, one for each run of neighbouring fields copied.
    const char* base = a.raw(0).data();
    contiguous_ = true;
    std::size_t at = 0;
    // Contiguous only if every field's bytes start at the record's start plus the lengths of all
    // the fields before it; one gap turns the block plan off.
    for (std::size_t i = 0; i < defs.size() && contiguous_; ++i) {
        contiguous_ = a.raw(static_cast<int>(i)).data() == base + at;
        at += static_cast<std::size_t>(defs[i].length);
    }
    if (!contiguous_) return;
    for (int fi : copied_) {
        const Field& f = fields_[static_cast<std::size_t>(fi)];
        const auto from = static_cast<std::size_t>(a.raw(fi).data() - base);
        // A field that starts where the last block ends extends that block. With the PIUTANG
        // layout this makes three blocks: RELASI through GIRO, then CODE_ID, then FORM, since
        // CECKING and OPERATOR lie between them and are not copied.
        if (!blocks_.empty() && blocks_.back().from + blocks_.back().length == from)
            blocks_.back().length += f.length;
        else
            blocks_.push_back({from, f.offset, f.length});
    }
}

// The buffer at `to` must hold at least copy_size() bytes.
void LedgerRow::copy_row(char* to) const {
    if (contiguous_) {
        const char* base = a_.raw(0).data();
        for (const Block& b : blocks_) std::memcpy(to + b.to, base + b.from, b.length);
        return;
    }
    for (int fi : copied_) {
        std::string_view v = a_.raw(fi);
        std::memcpy(to + fields_[static_cast<std::size_t>(fi)].offset, v.data(), v.size());
    }
}

storage::Decimal LedgerRow::num(int fi) const {
    // Without a copy, the area's own number is returned.
    if (!copy_) return a_.num(fi);
    const auto& f = fields_[static_cast<std::size_t>(fi)];
    std::string_view t = os::trim_view(std::string_view(copy_ + f.offset, f.length));
    // A blank field, and likewise text that does not parse, gives zero at the field's scale.
    if (t.empty()) return storage::Decimal(0, f.decimals);
    return storage::Decimal::parse(t).value_or(storage::Decimal(0, f.decimals)).rescaled(f.decimals);
}

}  // namespace books
