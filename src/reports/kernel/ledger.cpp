#include "reports/kernel/ledger.h"

#include "reports/kernel/text.h"

#include <cstring>

namespace reports {

std::string pad(std::string_view s, std::size_t width) { return fit(s, width); }

std::string dtos(storage::Date d) { return d.dtos(); }

storage::Date raw_date(std::string_view raw) {
    if (raw.size() < 8 || raw[0] == ' ') return {};
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (raw[i] < '0' || raw[i] > '9') return {};
        v[i] = raw[i] - '0';
    }
    // Days are cached per month start: the same few months come again and again.
    int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], m = v[4] * 10 + v[5], d = v[6] * 10 + v[7];
    thread_local int last_ym = -1;
    thread_local std::int32_t last_first = 0;
    thread_local int last_len = 0;
    if (y * 100 + m != last_ym) {
        auto first = storage::Date::from_ymd(y, m, 1);
        if (!first) return {};
        last_ym = y * 100 + m;
        last_first = first->days();
        last_len = storage::days_in_month(y, m);
    }
    if (d < 1 || d > last_len) return {};
    return storage::Date::from_days(last_first + d - 1);
}

Ledger::Ledger(storage::WorkArea& a)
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
    for (const storage::FieldDef& f : a.table().fields()) {
        fields_.push_back({copy_size_, static_cast<std::size_t>(f.length), f.decimals});
        copy_size_ += static_cast<std::size_t>(f.length);
    }
    // The record buffer holds the fields one after another (the .dbf layout): then a
    // copy is one block.
    contiguous_ = !fields_.empty();
    const char* base = a.raw(0).data();
    for (std::size_t i = 0; i < fields_.size() && contiguous_; ++i)
        contiguous_ = a.raw(static_cast<int>(i)).data() == base + fields_[i].offset;
}

void Ledger::copy_row(char* to) const {
    if (contiguous_) {
        std::memcpy(to, a_.raw(0).data(), copy_size_);
        return;
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        std::string_view v = a_.raw(static_cast<int>(i));
        std::memcpy(to + fields_[i].offset, v.data(), v.size());
    }
}

storage::Decimal Ledger::num(int fi) const {
    if (!copy_) return a_.num(fi);
    const auto& f = fields_[static_cast<std::size_t>(fi)];
    std::string_view t = trim(std::string_view(copy_ + f.offset, f.length));
    if (t.empty()) return storage::Decimal(0, f.decimals);
    return storage::Decimal::parse(t).value_or(storage::Decimal(0, f.decimals)).rescaled(f.decimals);
}

void InvoiceHead::take(const Ledger& l) {
    relasi.assign(l.relasi());
    nota.assign(l.nota());
    sales.assign(l.sales());
    tipe.assign(l.tipe());
    kdcb.assign(l.kdcb());
    code_id.assign(l.code_id());
    tanggal = l.tanggal();
    tempo = l.tempo();
}

bool walk_range(storage::WorkArea& a, int field, const Range& r, const std::function<void(std::string_view)>& each) {
    if (!a.seek(r.from())) return false;
    std::string code;
    while (!a.eof()) {
        code.assign(a.raw(field));
        if (r.above(code)) break;
        const std::uint32_t rec = a.recno();
        each(code);
        // Back to the code given, then past it.
        if (a.eof() || a.recno() != rec) a.seek(code, true);
        while (!a.eof() && a.raw(field) == code) a.skip(1);
    }
    return true;
}

void walk_groups(storage::WorkArea& groups, storage::WorkArea& members, const Prefix& group_prefix,
                 const Prefix& member_prefix, const std::function<void(const GroupMember&)>& each) {
    const int g_kode = groups.field("KODE"), g_nama = groups.field("NAMA");
    const int m_kode = members.field("KODE"), m_member = members.field("MEMBER");
    GroupMember gm;
    if (!groups.seek(group_prefix.text())) return;
    while (!groups.eof() && group_prefix.match(groups.raw(g_kode))) {
        gm.group.assign(groups.raw(g_kode));
        gm.group_name.assign(groups.raw(g_nama));
        const std::uint32_t grec = groups.recno();
        if (members.seek(gm.group)) {
            while (!members.eof() && members.raw(m_kode) == gm.group) {
                if (member_prefix.match(members.raw(m_member))) {
                    gm.member.assign(members.raw(m_member));
                    const std::uint32_t mrec = members.recno();
                    each(gm);
                    if (members.recno() != mrec) members.go_to(mrec);
                }
                members.skip(1);
            }
        }
        if (groups.recno() != grec) groups.go_to(grec);
        groups.skip(1);
    }
}

std::unordered_set<std::string> grouped_customers(storage::WorkArea& members) {
    std::unordered_set<std::string> out;
    const int m_member = members.field("MEMBER");
    const std::uint32_t rec = members.recno();
    for (members.go_top(); !members.eof(); members.skip(1)) out.insert(pad(members.raw(m_member), 9));
    if (rec) members.go_to(rec);
    return out;
}

void walk_ungrouped(Ledger& l, const Prefix& customers, const std::unordered_set<std::string>& grouped,
                    const std::function<void(std::string_view)>& each) {
    if (!l.area().seek(customers.text())) return;
    std::string code;
    while (!l.eof() && customers.match(l.relasi())) {
        code.assign(l.relasi());
        if (!grouped.count(code)) each(code);
        // Past the customer's rows: keys begin with the 9-character code.
        l.area().seek(code + "\xFF", true);
    }
}

}  // namespace reports
