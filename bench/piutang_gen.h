/*
 * Builds ledger rows one call at a time: piutang_fields gives the table layout, piutang_indexes
 * the index files and keys, and Generator::next fills a caller's Row. Each call either emits a due
 * credit line from a min-heap ordered by day, or emits a new invoice whose later credit lines are
 * pushed onto that heap. put_row then writes the Row by field position. That works only while the
 * Field enum follows the order of piutang_fields.
 */
#pragma once
// Seeded generator of receivable-ledger rows in the PIUTANG layout, shared by the
// storage and browse benchmarks. Rows come in date order as a ledger grows: an invoice
// row ("PIUT+") on its date, its receipt lines ("PIUT-") and reversing-journal lines
// ("PIUT0") later, when their dates come. Only the pending credit lines are held
// (a few weeks' worth, a few bytes each), so the generator's memory stays small
// whatever the row count.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <queue>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "storage/date.h"
#include "storage/dbf.h"

namespace piutang_bench {

using storage::Date;
using storage::FieldDef;

// The order here fixes the field numbers that put_row writes through the Field enum, so any
// reordering must be made in both places.
inline std::vector<FieldDef> piutang_fields() {
    auto C = [](const char* n, int w) { return FieldDef{n, 'C', w, 0}; };
    auto D = [](const char* n) { return FieldDef{n, 'D', 8, 0}; };
    auto N = [](const char* n, int w, int d) { return FieldDef{n, 'N', w, d}; };
    return {C("RELASI", 9),   C("TIPE", 2),      D("TANGGAL"), C("NOTA", 20),    C("SALES", 4),   C("KDCB", 6),
            C("TT", 7),       C("KTR", 20),      N("DEBET", 16, 2), N("KREDIT", 16, 2), D("TEMPO"),  C("NOMOR", 20),
            D("GIRO"),        D("CECKING"),      C("CODE_ID", 4), C("OPERATOR", 10), C("FORM", 5), C("PAJAK", 7),
            C("URUT", 3),     C("JURNAL", 20),   D("TG_JURNAL"), C("ACCOUNT", 10)};
}

struct IndexDef {
    const char* file;
    const char* key;      // our key expression
    const char* columns;  // the same key as SQL index columns
};

// Built once on first call. Entry 0, PIUTANG1, is the index the browse benchmark builds and opens
// as order 1.
inline const std::vector<IndexDef>& piutang_indexes() {
    static const std::vector<IndexDef> v = {
        {"PIUTANG1", "RELASI+NOTA+dtos(Tanggal)", "RELASI, NOTA, TANGGAL"},
        {"PIUTANG2", "RELASI+DTOS(TANGGAL)", "RELASI, TANGGAL"},
        {"PIUTANG3", "NOTA+FORM", "NOTA, FORM"},
        {"PIUTANG4", "KDCB+TT+FORM", "KDCB, TT, FORM"},
        {"PIUTANG5", "SALES+RELASI+NOTA", "SALES, RELASI, NOTA"},
        {"PIUTANG6", "Dtos(Tanggal)+NOTA", "TANGGAL, NOTA"},
        {"PIUTANG7", "TT", "TT"},
        {"PIUTANG8", "KDCB+TT+NOTA+FORM", "KDCB, TT, NOTA, FORM"},
    };
    return v;
}

// One ledger row; text fields unpadded, amounts in cents.
struct Row {
    std::string relasi, tipe, nota, sales, kdcb, tt, ktr, nomor, code_id, op, form, pajak, urut, jurnal, account;
    Date tanggal, tempo, giro, cecking, tg_jurnal;
    std::int64_t debet = 0, kredit = 0;
};

class Generator {
public:
    // `rows` sizes the customer base and the date span (about two years).
    explicit Generator(long rows, std::uint64_t seed = 20240601) : rng_(seed) {
        // For example, 1,000,000 rows give 5000 customers; 1000 rows would give 5, raised to 50 by
        // the clamp.
        customers_ = std::clamp(rows / 200, 50L, 20000L);
        // Invoices per day over about 730 days. For example, 1,000,000 rows give 1,000,000 / 2 /
        // 730 ≈ 684.9; small counts are held at one per day.
        per_day_ = std::max(1.0, static_cast<double>(rows) / 2.0 / 730.0);  // about two rows per invoice
        start_ = Date::from_ymd(2023, 1, 1).value();
    }

    void next(Row& r) {
        // Invoice k falls on start_ + floor(k / per_day_). With 684.9 per day, invoice 1000 lands
        // on day 1 after the start.
        std::int32_t next_inv_day = start_.days() + static_cast<std::int32_t>(static_cast<double>(invoices_) / per_day_);
        // A credit due on or before the next invoice's day goes first. Every credit is scheduled
        // at least 5 days after its invoice, so row dates never go backwards.
        if (!pending_.empty() && pending_.top().day <= next_inv_day) {
            Credit c = pending_.top();
            pending_.pop();
            credit_row(c, r);
            return;
        }
        invoice_row(next_inv_day, r);
    }

    long invoices() const { return invoices_; }
    // Customer and invoice number of invoice i (0-based), for seek keys.
    std::uint32_t customer_of(long i) const { return cust_of_[static_cast<std::size_t>(i)]; }
    std::string relasi(std::uint32_t cust) const {
        char b[16];
        // cust % 3 picks the branch. For example, cust 4 gives branch "ML" and number 5, so
        // "ML00005".
        std::snprintf(b, sizeof b, "%s%05u", kBranches[cust % 3].code2, cust + 1);
        return b;
    }
    std::string nota(long inv, std::uint32_t cust) const {
        char b[24];
        // For example, invoice 0 of cust 4 gives "FJMLG00000001".
        std::snprintf(b, sizeof b, "FJ%s%08ld", kBranches[cust % 3].code, inv + 1);
        return b;
    }

private:
    struct Branch {
        const char* code;
        const char* code2;
        char tt_prefix;
    };
    static constexpr Branch kBranches[3] = {{"SBY", "SB", 'S'}, {"MLG", "ML", 'M'}, {"JKT", "JK", 'J'}};

    struct Credit {
        std::int32_t day;
        std::uint32_t cust;
        std::int32_t inv;
        std::int64_t amount;
        std::uint32_t seq;  // order among lines of one day
        std::uint8_t kind;  // 0 giro, 1 transfer, 2 cash, 3 reversing journal
        std::uint8_t urut;
        // Used through std::greater, so pending_ yields the earliest day first. seq_ grows with
        // each push, so lines of one day come out in the order they were scheduled.
        bool operator>(const Credit& o) const { return day != o.day ? day > o.day : seq > o.seq; }
    };

    std::uint64_t pick(std::uint64_t n) { return rng_() % n; }

    void common(std::uint32_t cust, long inv, Row& r) {
        r.relasi = relasi(cust);
        static const char* types[] = {"TK", "GR", "KS", "MT", "R1"};
        // The type depends on the customer, shifted by one for every fifth invoice. For example,
        // cust 1 gives "MT" for invoice 0 and "KS" for invoice 1.
        r.tipe = types[(cust * 7 + static_cast<std::uint32_t>(inv % 5 == 0)) % 5];
        r.nota = nota(inv, cust);
        char s[8];
        std::snprintf(s, sizeof s, "S%03u", 1 + cust % 8);
        r.sales = s;
        r.code_id = "000" + std::to_string(1 + inv % 3);
        r.op = "ADMIN";
        r.jurnal.clear();
        r.account.clear();
        // Rows are reused between calls, so fields that one row kind sets and another does not are
        // reset here or in the row functions.
        r.tg_jurnal = Date();
    }

    void invoice_row(std::int32_t day, Row& r) {
        const long inv = invoices_++;
        const std::uint32_t cust = static_cast<std::uint32_t>(pick(static_cast<std::uint64_t>(customers_)));
        cust_of_.push_back(cust);
        common(cust, inv, r);
        r.tanggal = Date::from_days(day);
        r.kdcb = kBranches[cust % 3].code;
        r.tt.clear();
        r.ktr = "PENJUALAN";
        // Whole thousands from 250,000.00 to 25,249,000.00, stored in cents.
        r.debet = static_cast<std::int64_t>(1000 * (250 + pick(25000))) * 100;
        r.kredit = 0;
        // Due 14, 29, 44 or 59 days after the invoice.
        r.tempo = r.tanggal.add_days(static_cast<int>(14 + 15 * pick(4)));
        r.nomor.clear();
        r.giro = Date();
        r.cecking = r.tanggal;
        r.form = "PIUT+";
        char pj[24];
        std::snprintf(pj, sizeof pj, "%07lu", static_cast<unsigned long>(inv + 1) % 10000000ul);
        r.pajak = pj;
        r.urut.clear();

        // Its credit lines: none (open), one in full, or a part and the rest later;
        // now and then a reversing-journal line.
        std::uint64_t k = pick(100);
        // Out of 100 draws: 25 leave the invoice open, 53 pay it with one line, and 22 use two
        // lines.
        int lines = k < 25 ? 0 : (k < 78 ? 1 : 2);
        std::int64_t open = r.debet;
        std::int32_t d = day;
        for (int i = 0; i < lines; ++i) {
            // Each credit falls 5 to 44 days after the one before it, or after the invoice for the
            // first.
            d += static_cast<std::int32_t>(5 + pick(40));
            // A first part is 30–69% of the open amount, cut down to a multiple of 100000 cents
            // (1,000.00); the last line takes the rest. For example, 250,000,000 cents at 50%
            // gives 125,000,000. If the cut leaves zero, the whole amount is taken and the loop
            // stops.
            std::int64_t amt = (i + 1 == lines) ? open : open * static_cast<std::int64_t>(30 + pick(40)) / 100 / 100000 * 100000;
            if (amt <= 0) amt = open;
            open -= amt;
            // 5 in 100 lines are reversing journals (kind 3); the rest are split evenly among
            // giro, transfer and cash.
            std::uint8_t kind = static_cast<std::uint8_t>(pick(100) < 5 ? 3 : pick(3));
            pending_.push(Credit{d, cust, static_cast<std::int32_t>(inv), amt, seq_++, kind, static_cast<std::uint8_t>(1 + pick(3))});
            if (open <= 0) break;
        }
    }

    void credit_row(const Credit& c, Row& r) {
        common(c.cust, c.inv, r);
        const Branch& b = kBranches[c.cust % 3];
        r.tanggal = Date::from_days(c.day);
        r.kdcb = b.code;
        char tt[8];
        // Each branch has its own counter, wrapping at a million. The prefix is 'J' for a
        // reversing journal and the branch letter otherwise. For example, "S000001" fills the
        // 8-byte buffer with its terminator.
        std::snprintf(tt, sizeof tt, "%c%06u", c.kind == 3 ? 'J' : b.tt_prefix, ++tt_seq_[c.cust % 3] % 1000000);
        r.tt = tt;
        r.debet = 0;
        r.kredit = c.amount;
        r.tempo = Date();
        r.cecking = r.tanggal;
        char n[24];
        switch (c.kind) {
        case 0:
            std::snprintf(n, sizeof n, "BCA %07u", c.seq % 10000000);
            r.nomor = n;
            r.ktr = "BS GIRO " + r.nomor;
            r.giro = r.tanggal.add_days(static_cast<int>(c.seq % 30));
            break;
        case 1:
            std::snprintf(n, sizeof n, "%012u", c.seq);
            r.nomor = n;
            r.ktr = "BT TRANSFER";
            r.giro = r.tanggal;
            break;
        case 2:
            std::snprintf(n, sizeof n, "C%011u", c.seq);
            r.nomor = n;
            r.ktr = "CS CASH";
            r.giro = r.tanggal;
            break;
        default:
            r.nomor.clear();
            r.ktr = "JURNAL BALIK";
            r.giro = Date();
            break;
        }
        // Keeps KTR within its 20-character field. The giro text is "BS GIRO " plus an
        // 11-character number, 19 characters in all.
        r.ktr.resize(std::min<std::size_t>(r.ktr.size(), 20));
        r.form = c.kind == 3 ? "PIUT0" : "PIUT-";
        r.pajak.clear();
        // Two spaces and one digit fill the 3-character URUT field, for example "  2".
        r.urut = "  " + std::to_string(c.urut);
    }

    std::mt19937_64 rng_;
    long customers_ = 0;
    double per_day_ = 1;
    Date start_;
    long invoices_ = 0;
    std::uint32_t seq_ = 0;
    std::uint32_t tt_seq_[3] = {0, 0, 0};
    std::vector<std::uint32_t> cust_of_;
    // Holds only the credit lines not yet due, which is what keeps memory small for any row count.
    std::priority_queue<Credit, std::vector<Credit>, std::greater<Credit>> pending_;
};

// Field numbers of the layout, in order.
enum Field {
    // Numbered in the order of piutang_fields, starting at 0.
    F_RELASI, F_TIPE, F_TANGGAL, F_NOTA, F_SALES, F_KDCB, F_TT, F_KTR, F_DEBET, F_KREDIT, F_TEMPO,
    F_NOMOR, F_GIRO, F_CECKING, F_CODE_ID, F_OPERATOR, F_FORM, F_PAJAK, F_URUT, F_JURNAL, F_TG_JURNAL, F_ACCOUNT
};

// Writes a row into a record buffer through `put` (Table or WorkArea).
template <class Target>
void put_row(Target& t, const Row& r) {
    using storage::Decimal;
    t.put(F_RELASI, std::string_view(r.relasi));
    t.put(F_TIPE, std::string_view(r.tipe));
    t.put(F_TANGGAL, r.tanggal);
    t.put(F_NOTA, std::string_view(r.nota));
    t.put(F_SALES, std::string_view(r.sales));
    t.put(F_KDCB, std::string_view(r.kdcb));
    t.put(F_TT, std::string_view(r.tt));
    t.put(F_KTR, std::string_view(r.ktr));
    // Amounts are held in cents, so a scale of 2 puts back the two decimal places.
    t.put(F_DEBET, Decimal(r.debet, 2));
    t.put(F_KREDIT, Decimal(r.kredit, 2));
    t.put(F_TEMPO, r.tempo);
    t.put(F_NOMOR, std::string_view(r.nomor));
    t.put(F_GIRO, r.giro);
    t.put(F_CECKING, r.cecking);
    t.put(F_CODE_ID, std::string_view(r.code_id));
    t.put(F_OPERATOR, std::string_view(r.op));
    t.put(F_FORM, std::string_view(r.form));
    t.put(F_PAJAK, std::string_view(r.pajak));
    t.put(F_URUT, std::string_view(r.urut));
    t.put(F_JURNAL, std::string_view(r.jurnal));
    t.put(F_TG_JURNAL, r.tg_jurnal);
    t.put(F_ACCOUNT, std::string_view(r.account));
}

}  // namespace piutang_bench
