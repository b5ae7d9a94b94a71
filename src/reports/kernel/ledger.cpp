/*
 * Walks the ledger and the tables beside it in their controlling order, handing each callback a
 * code or group member. Most walks note the record number before the callback and go back to that
 * row when the callback moved the area, so the callback may seek freely. The walk then steps past
 * the code it gave. walk_ungrouped instead jumps past each customer with a soft seek.
 */
#include "reports/kernel/ledger.h"

#include "reports/kernel/text.h"

namespace reports {

std::string pad(std::string_view s, std::size_t width) { return fit(s, width); }

std::string dtos(storage::Date d) { return d.dtos(); }

void InvoiceHead::take(const LedgerRow& l) {
    relasi.assign(l.relasi());
    nota.assign(l.nota());
    sales.assign(l.sales());
    tipe.assign(l.tipe());
    kdcb.assign(l.kdcb());
    code_id.assign(l.code_id());
    tanggal = l.tanggal();
    tempo = l.tempo();
}

// Returns false only when the seek to the range's lower bound fails; `each` is then never called.
bool walk_range(storage::WorkArea& a, int field, const Range& r, const std::function<void(std::string_view)>& each) {
    if (!a.seek(r.from())) return false;
    std::string code;
    while (!a.eof()) {
        code.assign(a.raw(field));
        if (r.above(code)) break;
        // Comparing record numbers afterwards tells whether `each` moved the area; if so, a soft
        // seek back to the code puts the walk at that code's first row.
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
        // `each` may move either area. Going back by record number keeps both loops on their own
        // rows, so no group or member is skipped or repeated.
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
    // Codes are padded to 9 characters so that they compare equal to the ledger's RELASI values in
    // walk_ungrouped.
    for (members.go_top(); !members.eof(); members.skip(1)) out.insert(pad(members.raw(m_member), 9));
    // When the record number was 0 the area stays past its last row.
    if (rec) members.go_to(rec);
    return out;
}

void walk_ungrouped(LedgerRow& l, const Prefix& customers, const std::unordered_set<std::string>& grouped,
                    const std::function<void(std::string_view)>& each) {
    // Each customer's code is handed over once: after `each`, the seek to the code plus "\xFF"
    // skips the rest of its rows.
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
