// Register rows as the giro reports read them.
#include "reports/giro/register_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "books/areas.h"
#include "books/giro_register.h"
#include "books/ledger_row.h"
#include "reports/kernel/text.h"
#include "shell/lookups.h"
#include "data/table_access.h"
#include "data/text.h"

namespace reports::giro::rep {

GiroReader::GiroReader(const storage::WorkArea& a)
    : a_(a), form_(a.field("FORM")), nomor_(a.field("NOMOR")), kdcb_(a.field("KDCB")), tt_(a.field("TT")),
      relasi_(a.field("RELASI")), account_(a.field("ACCOUNT")), ket_(a.field("KET")), jurnal_(a.field("JURNAL")),
      code_id_(a.field("CODE_ID")), tanggal_(a.field("TANGGAL")), tg_terima_(a.field("TG_TERIMA")),
      tg_jurnal_(a.field("TG_JURNAL")), debet_(a.field("DEBET")), kredit_(a.field("KREDIT")),
      realisasi_(a.field("REALISASI")) {}

// Fills an existing row in place from the current record, so one row can be reused for every
// record of a walk; dates, amounts and REALISASI are decoded through the area, and the rest is
// kept as the stored text.
void GiroReader::read(GiroRow& r) const {
    r.form.assign(a_.raw(form_));
    r.nomor.assign(a_.raw(nomor_));
    r.kdcb.assign(a_.raw(kdcb_));
    r.tt.assign(a_.raw(tt_));
    r.relasi.assign(a_.raw(relasi_));
    r.account.assign(a_.raw(account_));
    r.ket.assign(a_.raw(ket_));
    r.jurnal.assign(a_.raw(jurnal_));
    r.code_id.assign(a_.raw(code_id_));
    r.tanggal = a_.date(tanggal_);
    r.tg_terima = a_.date(tg_terima_);
    r.tg_jurnal = a_.date(tg_jurnal_);
    r.debet = a_.num(debet_);
    r.kredit = a_.num(kredit_);
    r.realisasi = a_.logical(realisasi_);
}

namespace {

// GiroRow's fields by their place in the row.
constexpr std::string_view kRowFields[] = {"FORM",   "NOMOR",     "KDCB",      "TT",    "RELASI",
                                           "ACCOUNT", "KET",      "JURNAL",    "CODE_ID", "TANGGAL",
                                           "TG_TERIMA", "TG_JURNAL", "DEBET", "KREDIT", "REALISASI"};

// The budget lives in a function-local static, so every report in the process shares it, and it
// starts at kRowBudget on first use.
std::size_t& budget() {
    static std::size_t b = kRowBudget;
    return b;
}

}  // namespace

// Clears the kept last answer, so the next get() goes through the tables, which this call fills.
void NameCache::load_customers(storage::WorkArea* rel) {
    has_last_ = false;
    if (!rel) return;
    const int f_rel = rel->field("RELASI"), f_nama = rel->field("NAMA");
    if (f_rel < 0 || f_nama < 0) return;
    // Walks in order 0 (record order) so that records are read block by block, then puts the
    // caller's order back.
    const int keep = rel->order();
    rel->set_order(0);
    for (rel->go_top(); !rel->eof(); rel->skip(1)) {
        const std::string_view code = rel->raw(f_rel);
        if (reports::trim(code).empty()) continue;
        // add() returns the place of the code; if the size is unchanged, the code was already
        // there, so it is marked twice and get() will look it up instead.
        const std::size_t known = loaded_.size();
        Loaded& l = loaded_.at(loaded_.add(code));
        if (loaded_.size() == known) {
            l.twice = true;
            continue;
        }
        // The name is padded or cut to exactly 30 bytes, so get() can always hand out the full
        // inline buffer.
        const std::string name = data::pad(rel->str(f_nama), sizeof l.name);
        std::memcpy(l.name, name.data(), sizeof l.name);
    }
    rel->set_order(keep);
}

std::size_t row_budget() { return budget(); }
// Zero stands for the default, so set_row_budget(0) restores 16 << 20 = 16777216 bytes.
void set_row_budget(std::size_t bytes) { budget() = bytes ? bytes : kRowBudget; }

GiroCopier::GiroCopier(const storage::WorkArea& a) : a_(a) {
    for (std::string_view name : kRowFields) add(name);
}

// Only the named fields are laid out, in the order given; a row read back from this layout has
// only their members set.
GiroCopier::GiroCopier(const storage::WorkArea& a, std::initializer_list<std::string_view> names) : a_(a) {
    for (std::string_view name : names) add(name);
}

namespace {

// An amount field's text as the reports read it: blank or unreadable is zero, at the
// field's scale.
storage::Decimal amount_of(std::string_view text, int decimals) {
    const std::string_view t = reports::trim(text);
    // Blank text gives zero, and text that does not parse also gives zero; otherwise the value is
    // rescaled, so "12.5" at 2 decimals becomes 12.50.
    if (t.empty()) return storage::Decimal(0, decimals);
    return storage::Decimal::parse(t).value_or(storage::Decimal(0, decimals)).rescaled(decimals);
}

}  // namespace

void GiroCopier::add(std::string_view name) {
    const int fi = a_.field(name);
    const auto& def = a_.table().fields()[static_cast<std::size_t>(fi)];
    std::size_t length = static_cast<std::size_t>(def.length);
    // The place in kRowFields picks the GiroRow member; a name not listed there gets slot 15, so
    // it is copied but read() skips it.
    const auto slot = std::find(std::begin(kRowFields), std::end(kRowFields), name) - std::begin(kRowFields);
    // Dates as day numbers; amounts as units where every value fits eight bytes at the
    // field's scale (up to 18 digits and decimals together); the rest as stored.
    Held held = Held::text;
    // Dates are held as days only when the field is stored as type D. Amounts are held as units
    // only when the field is numeric and no longer than 18 digits and decimals together: DEBET
    // N(15,2) gives 17, so it is held as an eight-byte integer, and 12.45 becomes 1245. Any other
    // field is kept as text and decoded again on read().
    if ((slot == 9 || slot == 10 || slot == 11) && def.type == 'D') {
        held = Held::day;
        length = sizeof(std::int32_t);
    } else if ((slot == 12 || slot == 13) && def.type == 'N' && def.length + def.decimals <= 18) {
        held = Held::units;
        length = sizeof(std::int64_t);
    }
    fields_.push_back({fi, size_, length, def.decimals, static_cast<int>(slot), held});
    size_ += length;
}

void GiroCopier::cut(std::string_view name, std::size_t n) {
    const int fi = a_.field(name);
    // Offsets are laid out again from zero, because shortening one text field moves every field
    // after it; day and unit fields keep their fixed widths.
    size_ = 0;
    for (Field& f : fields_) {
        if (f.index == fi && f.held == Held::text) f.length = std::min(f.length, n);
        f.offset = size_;
        size_ += f.length;
    }
}

void GiroCopier::copy(char* to) const {
    for (const Field& f : fields_) {
        const std::string_view v = a_.raw(f.index);
        switch (f.held) {
        // A text field is copied raw, up to its held length.
        case Held::text: std::copy_n(v.data(), std::min(v.size(), f.length), to + f.offset); break;
        case Held::day: {
            const std::int32_t d = books::raw_date(v).days();
            std::memcpy(to + f.offset, &d, sizeof d);
            break;
        }
        case Held::units: {
            // The amount is converted to units at the field's scale at copy time, so sorting and
            // reading back need no parsing.
            const std::int64_t u = static_cast<std::int64_t>(amount_of(v, f.decimals).wide_units());
            std::memcpy(to + f.offset, &u, sizeof u);
            break;
        }
        }
    }
}

void GiroCopier::read(const char* from, GiroRow& r) const {
    for (const Field& f : fields_) {
        // Each field is viewed at its offset with its held length, so text members come back with
        // the stored padding (or cut to the length cut() set).
        const std::string_view text(from + f.offset, f.length);
        auto num = [&] {
            if (f.held == Held::units) {
                std::int64_t u;
                std::memcpy(&u, text.data(), sizeof u);
                return storage::Decimal(u, f.decimals);
            }
            return amount_of(text, f.decimals);
        };
        auto day = [&] {
            if (f.held != Held::day) return books::raw_date(text);
            std::int32_t d;
            std::memcpy(&d, text.data(), sizeof d);
            return storage::Date::from_days(d);
        };
        switch (f.slot) {
        case 0: r.form.assign(text); break;
        case 1: r.nomor.assign(text); break;
        case 2: r.kdcb.assign(text); break;
        case 3: r.tt.assign(text); break;
        case 4: r.relasi.assign(text); break;
        case 5: r.account.assign(text); break;
        case 6: r.ket.assign(text); break;
        case 7: r.jurnal.assign(text); break;
        case 8: r.code_id.assign(text); break;
        case 9: r.tanggal = day(); break;
        case 10: r.tg_terima = day(); break;
        case 11: r.tg_jurnal = day(); break;
        case 12: r.debet = num(); break;
        case 13: r.kredit = num(); break;
        case 14: {
            // REALISASI counts as true for T, t, Y or y; empty text counts as false.
            const char l = text.empty() ? ' ' : text[0];
            r.realisasi = l == 'T' || l == 't' || l == 'Y' || l == 'y';
            break;
        }
        default: break;
        }
    }
}

void each_number(storage::WorkArea& a, int order, std::string_view start,
                 const std::function<bool(std::string_view key)>& more,
                 const std::function<void(const std::vector<GiroRow>&)>& fn) {
    auto key_of = [order](const GiroRow& r) {
        // Under GIRO5 the key puts the first four characters of FORM before NOMOR: FORM "RETR.."
        // with NOMOR "A1" gives "RETRA1". Under any other order the key is NOMOR alone.
        return (order == books::GIRO5 ? r.form.substr(0, 4) : std::string()) + r.nomor;
    };
    // more() is given the row's key rather than the row, so callers can stop at the end of a key
    // range.
    each_run(a, order, start, key_of, [&](const GiroRow& r) { return more(key_of(r)); }, fn);
}

RowFilter::RowFilter(std::string_view company, std::string_view branch, std::string_view customer,
                     std::string_view account)
    : company_(company), branch_(branch), customer_(customer), account_(account) {}

bool RowFilter::match(const GiroRow& r) const { return match(r.kdcb, r.relasi, r.account, r.code_id); }

bool RowFilter::match(std::string_view kdcb, std::string_view relasi, std::string_view account,
                      std::string_view code_id) const {
    // The tests short-circuit in this order, so the company comparison is reached only for rows
    // that pass branch, customer and account.
    return branch_.match(kdcb) && customer_.match(relasi) && account_.match(account) && company_match(code_id, company_);
}

bool GiroReader::selected(const RowFilter& f) const {
    // The raw stored fields are tested directly, so records that are rejected are never copied
    // into strings.
    return f.match(a_.raw(kdcb_), a_.raw(relasi_), a_.raw(account_), a_.raw(code_id_));
}

bool company_match(std::string_view code_id, std::string_view company) {
    // A blank company selects every CODE_ID.
    if (reports::trim(company).empty()) return true;
    return reports::fit(code_id, 4) == reports::fit(company, 4);
}

bool starts(std::string_view s, std::string_view prefix) {
    // Trailing blanks of the prefix are dropped, so "AB  " matches "ABC"; an all-blank prefix
    // matches any string.
    prefix = reports::rtrim(prefix);
    return s.substr(0, prefix.size()) == prefix;
}

bool whole_nonzero(storage::Decimal d) {
    std::int64_t u = d.units();
    // Dividing by ten once per decimal drops the fraction toward zero: 0.75 (units 75, scale 2)
    // gives 0, which is false, while -1.20 gives -1, which is true.
    for (int i = 0; i < d.scale(); ++i) u /= 10;
    return u != 0;
}

std::string customer_name(std::string_view code) { return shell::CNM(code); }

std::string account_name(storage::WorkArea* accounts, std::string_view code) {
    if (!accounts || reports::trim(code).empty()) return {};
    // KeepPlace restores the chart's record place after the seek, including when the code is not
    // found.
    const books::KeepPlace kept(*accounts);
    // The code is fitted to the ten-character key before the seek; when no record is found, the
    // result is empty.
    if (!accounts->seek(reports::fit(code, 10))) return {};
    return accounts->str("DESCRIP");
}

}  // namespace reports::giro::rep
