/*
 * Produces customer ledger cards: for each customer an opening balance, the period's movements
 * with a running balance, and a closing line. Customers are chosen by code range or by group
 * membership, and the output is text pages or a spreadsheet. walk decides how rows reach
 * customer_block: for narrow choices, each customer's rows are read from the ledger in PIUTANG2
 * order. For broad choices, one scan gathers openings into a map and the period's rows into a
 * sorted spill (range) or CustomerRows (groups). customer_block computes the balances and drives a
 * Blocks output, which is built before walk and finished after it.
 */
#include "reports/ledger/ledger_cards.h"

#include "reports/kernel/pickers.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/spill.h"
#include "shell/messages.h"
#include "sheet/workbook.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/table_access.h"

namespace reports::ledger {

namespace {

// Width of the rules and of the company line on the card pages.
constexpr int kWidth = 146;

// Payment-code descriptions, looked up once per code.
class Ktr {
public:
    // Keeps the settings area by reference and looks up the SETUP and KET field numbers once.
    explicit Ktr(storage::WorkArea& settings) : setup_(settings), key_(setup_.field("SETUP")), ket_(setup_.field("KET")) {}
    // Returns a view either of the input text or of a cached string; unordered_map nodes do not
    // move on later inserts, so a cached view stays valid while this Ktr lives.
    std::string_view operator()(std::string_view text) {
        // Blank text is returned unchanged and is not cached.
        if (rtrim(text).empty()) return text;
        // Only the first two characters, trimmed, form the lookup code.
        std::string_view code = trim(text.substr(0, 2));
        auto it = cache_.find(code);
        if (it == cache_.end()) {
            std::string v;
            // The key found by the seek is compared again after trimming, so only an exact match
            // for the marker-prefixed code yields a description; otherwise v stays empty.
            if (setup_.seek("\xFD" + std::string(code)) && trim(setup_.raw(key_)) == "\xFD" + std::string(code)) {
                std::string_view ket = setup_.raw(ket_);
                // The result is the two raw code characters padded to 2, a space, then KET from
                // its second character, fitted to 17: 20 characters in all, the width of the text
                // card's remark column.
                v.assign(text.substr(0, 2));
                v.resize(2, ' ');
                v += ' ';
                v += fit(ket.substr(std::min<std::size_t>(1, ket.size()), 17), 17);
            }
            // Misses are cached too, as empty strings, so an unknown code hits Setup only once.
            it = cache_.emplace(std::string(code), std::move(v)).first;
        }
        // An empty entry means no description was found, so the original text is shown.
        return it->second.empty() ? text : std::string_view(it->second);
    }

private:
    storage::WorkArea& setup_;
    int key_, ket_;
    // With KeyHash and equal_to<>, find is called with the string_view code directly.
    std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>> cache_;
};

// A customer of the walk with its name and city.
struct Customer {
    std::string code, name, city;
};

// One customer's balances: the opening (rows before the period), the period's debits
// and credits, and the closing.
struct CardBalance {
    // has_opening turns true for any passing row before the period, even if the rows net to zero;
    // a zero opening alone does not produce a card.
    storage::Decimal opening = kZero, debet = kZero, kredit = kZero;
    bool has_opening = false;
    // For example, opening 100, debit 50 and credit 30 give a closing of 120.
    storage::Decimal closing() const { return opening + debet - kredit; }
};

// What a card shows of a ledger row, read from the table or from a row gathered
// beforehand.
struct CardRow {
    // These fields are views, not copies; take and PackedRow::get refill them for each row.
    std::string_view tanggal, tipe, nota, tt, ktr, nomor, giro;
    storage::Decimal debet, kredit;
    bool pass = true;
    void take(const LedgerRow& l, const RowFilter& f) {
        tanggal = l.tanggal_raw();
        tipe = l.tipe();
        nota = l.nota();
        tt = l.tt();
        ktr = l.ktr();
        nomor = l.nomor();
        giro = l.giro_raw();
        debet = l.debet();
        kredit = l.kredit();
        // pass records the company/type filter result; rows that fail are still walked so their
        // dates can end the walk.
        pass = l.pass(f);
    }
};

// A period's row as it waits in the sort, in as few bytes as the card needs: the key
// (RELASI, DTOS(TANGGAL), the record number big-endian), then whether the row passes
// the filter, the texts the card prints and the two amounts.
class PackedRow {
public:
    // The layout comes from the ledger's field lengths: RELASI, 8 date bytes, 4 record-number
    // bytes, 1 filter flag, the six texts in order, then the two amounts.
    explicit PackedRow(storage::WorkArea& a) {
        const auto len = [&](const char* name) {
            return static_cast<std::size_t>(a.table().fields()[static_cast<std::size_t>(a.field(name))].length);
        };
        rel_ = len("RELASI");
        // For example, a 9-character RELASI gives a 21-byte sort key, with the flag at offset 21
        // and the texts starting at 22.
        key_ = rel_ + 8 + 4;
        std::size_t at = key_ + 1;
        for (const char* name : {"TIPE", "NOTA", "TT", "KTR", "NOMOR", "GIRO"}) {
            texts_.push_back({at, len(name)});
            at += len(name);
        }
        amounts_ = at;
        // Each amount takes kAmount bytes: the Wide mantissa plus one scale byte.
        size_ = at + 2 * kAmount;
    }
    std::size_t key() const { return key_; }
    std::size_t relasi() const { return rel_; }
    std::size_t size() const { return size_; }

    void put(char* to, const LedgerRow& l, std::uint32_t rec, const RowFilter& f) const {
        put_key(to, l.relasi(), rel_);
        put_key(to + rel_, l.tanggal_raw(), 8);
        // Rows with the same customer and date compare by record number under memcmp, so the
        // sorted order keeps ledger record order.
        put_recno(to + rel_ + 8, rec);
        // The flag lies just past the key length handed to the sort, so it never affects ordering.
        to[key_] = l.pass(f) ? 'Y' : 'N';
        const std::string_view texts[] = {l.tipe(), l.nota(), l.tt(), l.ktr(), l.nomor(), l.giro_raw()};
        for (std::size_t i = 0; i < texts_.size(); ++i) put_key(to + texts_[i].at, texts[i], texts_[i].len);
        put_amount(to + amounts_, l.debet());
        put_amount(to + amounts_ + kAmount, l.kredit());
    }
    // Reads back everything except RELASI, which the caller matches against the key bytes itself;
    // the views point into the sort record.
    void get(const char* from, CardRow& r) const {
        r.tanggal = std::string_view(from + rel_, 8);
        r.pass = from[key_] == 'Y';
        std::string_view* texts[] = {&r.tipe, &r.nota, &r.tt, &r.ktr, &r.nomor, &r.giro};
        for (std::size_t i = 0; i < texts_.size(); ++i) *texts[i] = std::string_view(from + texts_[i].at, texts_[i].len);
        r.debet = get_amount(from + amounts_);
        r.kredit = get_amount(from + amounts_ + kAmount);
    }

private:
    // An amount: its mantissa's bytes and its scale.
    static constexpr std::size_t kAmount = sizeof(storage::Wide) + 1;
    // The amount bytes lie outside the key and are never compared, so the native layout of the
    // mantissa is enough.
    static void put_amount(char* to, storage::Decimal v) {
        const storage::Wide units = v.wide_units();
        std::memcpy(to, &units, sizeof units);
        to[sizeof units] = static_cast<char>(v.scale());
    }
    static storage::Decimal get_amount(const char* from) {
        storage::Wide units;
        std::memcpy(&units, from, sizeof units);
        return storage::Decimal::wide(units, from[sizeof units]);
    }
    struct Text {
        std::size_t at, len;
    };
    std::size_t rel_ = 0, key_ = 0, amounts_ = 0, size_ = 0;
    std::vector<Text> texts_;
};

// What the two outputs do with one customer's block.
class Blocks {
public:
    virtual ~Blocks() = default;
    virtual void header(const Customer& c, const CardBalance& b) = 0;
    virtual void detail(const CardRow& l, std::string_view ktr, storage::Decimal running) = 0;
    virtual void closing(const CardBalance& b) = 0;
    // customer_block calls this before each header and before each period row, passing or not;
    // TextBlocks uses it to break pages.
    virtual void before_row() {}
};

// One customer: opening from the rows before the start, then the period's rows.
// Opening balances gathered beforehand in one pass over the ledger.
struct Opening {
    // any mirrors CardBalance::has_opening: it is true when a passing row before the period
    // exists.
    storage::Decimal amount = kZero;
    bool any = false;
};

// One customer: opening from the rows before the start, then the period's rows. With
// the openings gathered beforehand, `period` holds the rows from the start date on.
// The period's rows of one customer in order, each as the ledger's current row; a
// routine returning false ends them.
using RowsOf = std::function<void(const std::string& code, const std::function<bool(const CardRow&)>& row)>;

// walk passes openings and period together for broad reports and neither for narrow ones; on the
// narrow path, rows before the start build the opening as they are walked.
void customer_block(LedgerRow& l, Ktr& ktr, const RowFilter& filter, const Customer& c, storage::Date start,
                    storage::Date end, const CodeMap<Opening>* openings, const RowsOf* period, Blocks& out) {
    CardBalance b;
    storage::Decimal running = kZero;
    bool header = false;
    const std::string first = dtos(start), last = dtos(end);
    // Gathered openings seed both the card's opening and the running balance.
    if (openings) {
        if (const Opening* o = openings->find(c.code)) {
            b.opening = running = o->amount;
            b.has_opening = o->any;
        }
    }
    auto row_fn = [&](const CardRow& row) {
        std::string_view d = row.tanggal;
        // Rows arrive in date order, so the first one past the end stops this customer's walk.
        if (d > last) return false;  // past the period
        // Rows before the start only move the opening; rows that fail the filter there are
        // ignored.
        if (d < first) {
            if (row.pass) {
                storage::Decimal net = row.debet - row.kredit;
                b.opening += net;
                running += net;
                b.has_opening = true;
            }
            return true;
        }
        // The header is written at the first period row, so it shows the opening accumulated from
        // every earlier row.
        if (!header) {
            out.before_row();
            out.header(c, b);
            header = true;
        }
        // Runs even for a row the filter drops next, so a page break can come before a row that
        // prints nothing.
        out.before_row();
        if (!row.pass) return true;
        // For example, running 100 plus debit 40 and credit 0 prints 140 on this row.
        storage::Decimal db = row.debet, cr = row.kredit;
        running += db - cr;
        b.debet += db;
        b.kredit += cr;
        out.detail(row, ktr(row.ktr), running);
        return true;
    };
    if (period) {
        (*period)(c.code, row_fn);
    } else {
        CardRow r;
        // When openings is null, the walk is given an empty Date, and earlier rows reach row_fn to
        // build the opening.
        walk_customer(l, c.code, openings ? start : storage::Date{}, [&](LedgerRow& row) {
            r.take(row, filter);
            return row_fn(r);
        });
    }
    // A customer with an opening but no period rows still gets a header and a closing; one with
    // neither prints nothing.
    if (!header && b.has_opening) {
        out.before_row();
        out.header(c, b);
        header = true;
    }
    if (header) out.closing(b);
}

// The customers of the report: a code range of RELASI, or the members of groups.
void each_customer(const LedgerTables& t, const Pl1Params& p, const std::function<void(const Customer&)>& fn) {
    storage::WorkArea& rel = *t.customers;
    const int f_rel = rel.field("RELASI"), f_nama = rel.field("NAMA"), f_kota = rel.field("KOTA");
    Customer c;
    // Code range: walk_range visits Relasi codes from p.from to p.to.
    if (!p.groups) {
        walk_range(rel, f_rel, Range(p.from, p.to), [&](std::string_view code) {
            c.code.assign(code);
            c.name.assign(rel.raw(f_nama));
            c.city.assign(rel.raw(f_kota));
            fn(c);
        });
        return;
    }
    walk_groups(*t.groups, *t.members, Prefix(p.from), Prefix(p.to),
                [&](const GroupMember& m) {
                    // Member codes are padded to 9 characters before seeking in Relasi.
                    c.code = pad(m.member, 9);
                    if (rel.seek(c.code)) {
                        c.name.assign(rel.raw(f_nama));
                        c.city.assign(rel.raw(f_kota));
                    } else {
                        // A member missing from Relasi still gets a card, with a blank name and
                        // city as wide as their fields.
                        c.name = std::string(static_cast<std::size_t>(rel.table().fields()[static_cast<std::size_t>(f_nama)].length), ' ');
                        c.city = std::string(static_cast<std::size_t>(rel.table().fields()[static_cast<std::size_t>(f_kota)].length), ' ');
                    }
                    fn(c);
                });
}

// The most the period's rows may take in memory at once. Over all customers a longer
// period is sorted in runs written to the work directory and read back merged; the
// members of groups (listed in group order) are held whole.
constexpr std::size_t kRowBudget = std::size_t(24) << 20;
// Kept as a function-local static so that pl1_row_budget can change it for later runs.
std::size_t& row_budget() {
    static std::size_t b = kRowBudget;
    return b;
}

void walk(const LedgerTables& t, const Pl1Params& p, Blocks& out) {
    LedgerRow l(*t.ledger);
    storage::WorkArea& a = l.area();
    Ktr ktr(*t.settings);
    RowFilter filter(p.company, p.tipe);
    // Over all or most customers one pass over the ledger gathers the openings and the
    // period's rows; otherwise each customer's rows are walked in PIUTANG2 order.
    const bool broad = p.groups ? trim(p.to).empty() : trim(p.from).empty() || trim(p.to).empty();
    CodeMap<Opening> openings;
    const std::string first = dtos(p.period.from), last = dtos(p.period.to);
    // Over customers in code order, each row packed with its key.
    const PackedRow packed(a);
    const std::size_t rel_len = packed.relasi();
    std::unique_ptr<SortedSpill> sorted;
    CustomerRows grouped;
    // The lambda first resets openings, grouped and sorted, so a repeated run begins from nothing;
    // when gather_whole returns false, no cards are made.
    const bool gathered = !broad || gather_whole({&a}, [&] {
        openings = CodeMap<Opening>{};
        grouped.clear();
        // Range reports sort packed rows through a SortedSpill keyed on customer, date and record;
        // group reports hold their rows in CustomerRows instead.
        if (!p.groups) sorted = std::make_unique<SortedSpill>(packed.size(), packed.key(), row_budget());
        scan_rows(l, [&](LedgerRow& r) {
            std::string_view d = r.tanggal_raw();
            // In one scan, earlier passing rows add to their customer's opening, period rows are
            // kept, and later rows are dropped.
            if (d < first) {
                if (r.pass(filter)) {
                    Opening& o = openings[r.relasi()];
                    o.amount += r.debet() - r.kredit();
                    o.any = true;
                }
            } else if (d <= last) {
                if (!sorted) {
                    grouped.add(r, a.recno());
                    return;
                }
                // add returns a slot of packed.size() bytes, which put fills in place.
                packed.put(sorted->add(), r, a.recno(), filter);
            }
        });
    });
    if (!gathered) return;
    if (broad) {
        if (sorted) sorted->finish();
        else grouped.sort();
    }
    if (sorted && !sorted->ok()) {  // a run could not be written: no cards with rows missing
        shell::PESAN(data::fit_row(sorted->error()));
        return;
    }
    // cur only moves forward; each_customer visits a range in code order, so each customer's rows
    // are reached by skipping ahead.
    const char* cur = sorted ? sorted->next() : nullptr;
    std::string key;
    CardRow row_read;
    const RowsOf rows_of = [&](const std::string& code, const std::function<bool(const CardRow&)>& row) {
        if (!sorted) {
            grouped.each(l, code, [&](LedgerRow& r) {
                row_read.take(r, filter);
                return row(row_read);
            });
            return;
        }
        // The code is cut or padded to the RELASI width, so memcmp compares it the same way the
        // sort key was built.
        key.assign(code, 0, std::min(code.size(), rel_len));
        key.resize(rel_len, ' ');
        while (cur && std::memcmp(cur, key.data(), rel_len) < 0) cur = sorted->next();
        bool go_on = true;
        // After the routine returns false, the customer's remaining rows are still consumed,
        // leaving cur at the next customer.
        for (; cur && std::memcmp(cur, key.data(), rel_len) == 0; cur = sorted->next()) {
            if (!go_on) continue;
            packed.get(cur, row_read);
            go_on = row(row_read);
        }
    };
    each_customer(t, p, [&](const Customer& c) {
        // keep_going is checked before each customer, so a stop takes effect between cards.
        if (!keep_going()) return;
        customer_block(l, ktr, filter, c, p.period.from, p.period.to, broad ? &openings : nullptr, broad ? &rows_of : nullptr,
                       out);
    });
}

class TextBlocks : public Blocks {
public:
    // The heading routine captures this, so the pager calls back into this object for every page
    // heading.
    TextBlocks(const Pl1Params& p, Sink& out)
        : p_(p), pager_(out, [this](Pager& pg) { heading(pg); }) {
        pager_.count_from(1);  // the line under the heading
        // The first page starts at construction, so even a report with no cards has one heading
        // page.
        pager_.start();
    }
    void finish() { pager_.finish(); }

    void before_row() override {
        // With 50 lines per page, the break comes once 52 rows are counted.
        if (pager_.rows() > p_.lines + 1) pager_.next_page();
    }
    void header(const Customer& c, const CardBalance& b) override {
        ln_.clear().str("# RELASI : ").str(c.code).str(" NAMA : ").str(c.name).str(" KOTA : ").str(c.city);
        pager_.row(ln_.view());
        pager_.row(rule(kWidth, '-'));
        ln_.clear().blanks(48).str("Saldo Awal  :").num(b.opening, pic::amount()).blanks(19).num(b.opening, pic::amount());
        pager_.row(ln_.view());
    }
    void detail(const CardRow& l, std::string_view ktr, storage::Decimal running) override {
        ln_.clear().blanks(2).dtos_date(l.tanggal).blanks(1).col(l.tipe, 2).blanks(1).col(l.nota, 15);
        ln_.blanks(1).col(l.tt, 7).blanks(1).col(ktr, 20);
        ln_.num(l.debet, pic::amount_sp()).num(l.kredit, pic::amount_sp()).num(running, pic::amount_sp());
        ln_.blanks(1).col(l.nomor, 20).blanks(1).dtos_date(l.giro);
        pager_.row(ln_.view());
    }
    void closing(const CardBalance& b) override {
        ln_.clear().blanks(29).chars('-', 117);
        pager_.row(ln_.view());
        ln_.clear().blanks(29).str("Saldo Awal  :").num(b.opening, pic::amount_sp()).num(b.debet, pic::amount_sp());
        ln_.num(b.kredit, pic::amount_sp()).num(b.closing(), pic::amount_sp());
        pager_.row(ln_.view());
        pager_.row("");
        pager_.count_ahead();  // a line kept free under the card
    }

private:
    // Six heading lines, matching header_lines = 6 in run.
    void heading(Pager& pg) {
        pg.line("K A R T U  P I U T A N G");
        ln_.clear().str("Periode : ").date(p_.period.from).str(" s/d ").date(p_.period.to);
        pg.line(ln_.view());
        pg.line(company_rule(kWidth, p_.company));
        pg.line("             Ti Nomor           No");
        pg.line("  TANGGAL    Pe NOTA            TT      KETERANGAN                       DEBET            KREDIT      "
                "       SALDO NOMOR GIRO              TG_GIRO");
        pg.line(rule(kWidth));
    }

    const Pl1Params& p_;
    Pager pager_;
    Line ln_;
};

constexpr std::string_view kAmountFormat = "#,##0.00_);[Red](#,##0.00)";

class SheetBlocks : public Blocks {
public:
    // The headings fill rows 1, 2 and 4, and cards start at row 5.
    SheetBlocks(const Pl1Params& p, sheet::Workbook& wb) : p_(p), wb_(wb) {
        wb_.set_font("Arial", 10);
        wb_.text(1, 1, "KARTU  PIUTANG");
        wb_.text(2, 1, "PERIODE " + p.period.from.dmy() + " s/d " + p.period.to.dmy());
        wb_.font_size(1, 1, 2, 1, 12);
        const char* heads[] = {"TANGGAL", "NOMOR NOTA", "TYPE",   "NO TT",      "KETERANGAN",
                               "DEBET",   "KREDIT",     "SALDO",  "NOMOR GIRO", "TG_GIRO"};
        for (int c = 0; c < 10; ++c) wb_.text(4, c + 1, heads[c]);
        wb_.center(4, 1, 4, 10);
        wb_.bold(4, 1, 4, 10);
        wb_.borders(4, 1, 4, 10, sheet::kThin);
        wb_.column_width(1, 1, 12);
        // Columns 6 to 8 carry the debit, credit and balance.
        wb_.column_format(6, 8, kAmountFormat);
        // Filled row by row: each row is bordered as it is finished and written out, so
        // the book never holds more than a row however many customers there are.
        wb_.stream_rows();
    }
    void finish() { wb_.autofit(2, 10); }

    void header(const Customer& c, const CardBalance& b) override {
        wb_.text(row_, 1, "# RELASI : ");
        wb_.text(row_, 2, std::string(rtrim(c.code)));
        wb_.text(row_, 4, "NAMA :");
        wb_.text(row_, 5, std::string(rtrim(c.name)));
        wb_.text(row_, 6, "KOTA :");
        wb_.text(row_, 7, std::string(rtrim(c.city)));
        next_row();
        wb_.text(row_, 5, "Saldo Awal  :");
        wb_.number(row_, 8, b.opening);
        // The opening always goes to column 8, and to column 6 only when rows before the period
        // existed.
        if (b.has_opening) wb_.number(row_, 6, b.opening);
        next_row();
    }
    void detail(const CardRow& l, std::string_view ktr, storage::Decimal running) override {
        // A blank stored date gives an empty text cell.
        storage::Date d = raw_date(l.tanggal);
        if (d.empty()) wb_.text(row_, 1, "");
        else wb_.date(row_, 1, d);
        wb_.text(row_, 2, std::string(rtrim(l.nota)));
        wb_.text(row_, 3, std::string(rtrim(l.tipe)));
        wb_.text(row_, 4, std::string(rtrim(l.tt)));
        wb_.text(row_, 5, std::string(rtrim(ktr)));
        wb_.number(row_, 6, l.debet);
        wb_.number(row_, 7, l.kredit);
        wb_.number(row_, 8, running);
        wb_.text(row_, 9, std::string(rtrim(l.nomor)));
        storage::Date g = raw_date(l.giro);
        if (g.empty()) wb_.text(row_, 10, "");
        else wb_.date(row_, 10, g);
        next_row();
    }
    void closing(const CardBalance& b) override {
        wb_.text(row_, 4, "Saldo Awal");
        wb_.number(row_, 5, b.opening);
        wb_.number(row_, 6, b.debet);
        wb_.number(row_, 7, b.kredit);
        wb_.number(row_, 8, b.closing());
        // Group reports call fill(…, 36) on the closing row, format its amounts and leave an extra
        // row after it.
        if (p_.groups) {
            wb_.fill(row_, 1, row_, 10, 36);
            wb_.number_format(row_, 5, row_, 10, kAmountFormat);
            next_row();
        }
        next_row();
    }

private:
    // The finished row is bordered before row_ advances.
    void next_row() {
        wb_.borders(row_, 1, row_, 10, sheet::kThin);
        ++row_;
    }
    const Pl1Params& p_;
    sheet::Workbook& wb_;
    int row_ = 5;
};

// The screen of both entries.
Screen<Pl1Params> make_screen(bool groups) {
    Screen<Pl1Params> s(groups ? "KARTU PIUTANG GROUP" : "K A R T U  P I U T A N G", 7, 20, 17, 60);
    const int pc = 24;
    Param& company = s.code(&Pl1Params::company, 9, 42, 4, "Perusahaan", pc);
    company.reset = true;
    company.valid = company_picker();
    Param& from = s.code(&Pl1Params::from, 10, 42, 9, groups ? "Group" : "Relasi", pc);
    Param& to = s.code(&Pl1Params::to, 11, 42, 9, groups ? "Relasi" : "s/d Relasi", pc);
    // Group reports take free prefixes, so only the range form checks its codes with the customer
    // picker.
    if (!groups) {
        from.valid = customer_picker();
        to.valid = customer_picker();
    }
    s.date(&Pl1Params::period, &Period::from, 12, 42, "Tanggal", pc);
    s.date(&Pl1Params::period, &Period::to, 13, 42, "s/d Tanggal", pc);
    s.code(&Pl1Params::tipe, 14, 42, 2, "Tipe Piutang", pc).valid = type_picker();
    s.number(&Pl1Params::lines, 15, 42, 50, "999", "Baris/Halaman", pc);
    return s;
}

void run(bool groups) {
    if (!shell::LOGIN_OK(shell::KUNCI("L", "4"))) {
        data::close_all();
        return;
    }
    LedgerTables t;
    if (!pl1_open(t, groups)) return;
    Screen<Pl1Params> screen = make_screen(groups);
    Run<Pl1Params> r;
    // base.groups presets the flag that the screen does not ask for.
    r.base.groups = groups;
    // A period whose start is after its end returns Step::Leave instead of building.
    r.check = [](const Pl1Params& p) { return p.period.from > p.period.to ? Step::Leave : Step::Go; };
    r.build = [&t](const Pl1Params& p) {
        produce(Output{.title = "Output Laporan",
                       .buttons = {"Monitor", "Excell", "Batal"},
                       .pages = {.build = [&](Sink& out) { return pl1_text(t, p, out), true; },
                                 .width = 148, .title = "KARTU PIUTANG", .fixed = 30, .header_lines = 6},
                       .book = {.stem = "KARTU", .fill = [&](sheet::Workbook& wb) { return pl1_sheet(t, p, wb), true; }}});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace

// A fresh Ktr is made for each call, so nothing is cached between calls; the result is copied
// because the view may point into that Ktr's cache.
std::string CKTR(storage::WorkArea& settings, std::string_view text) {
    Ktr k(settings);
    return std::string(k(text));
}

// Groups and members are opened only for PL1_; settings is kept for Ktr.
bool pl1_open(LedgerTables& t, bool groups) {
    std::vector<AreaOpen> o;
    if (groups) {
        o.push_back({&t.groups, "otl_grp", {"otl_grp"}});
        o.push_back({&t.members, "otl_mbr", {"otl_mbr", "otl_mbr2"}});
    }
    o.push_back({&t.customers, "Relasi", {"Relasi"}});
    o.push_back({&t.settings, "Setup", {"Setup"}});
    o.push_back({nullptr, "Tipe", {"Tipe"}});
    o.push_back({nullptr, "General", {"General"}});
    if (!open_areas(o)) return false;
    if ((t.ledger = open_ledger(books::PIUTANG2))) return true;
    data::close_all();
    return false;
}

// The blocks object is built before walk, and its constructor starts the first page; finish runs
// after walk.
void pl1_text(const LedgerTables& t, const Pl1Params& p, Sink& out) {
    TextBlocks b(p, out);
    walk(t, p, b);
    b.finish();
}

void pl1_sheet(const LedgerTables& t, const Pl1Params& p, sheet::Workbook& wb) {
    SheetBlocks b(p, wb);
    walk(t, p, b);
    b.finish();
}

void pl1_row_budget(std::size_t bytes) { row_budget() = bytes ? bytes : kRowBudget; }

void PL1() { run(false); }
void PL1_() { run(true); }

}  // namespace reports::ledger
