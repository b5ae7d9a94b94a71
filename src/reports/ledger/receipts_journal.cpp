#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "books/giro_register.h"
#include "books/ledger.h"
#include "reports/kernel/join.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/spill.h"
#include "reports/kernel/names.h"
#include "reports/ledger/receipts_journal.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/table_access.h"

namespace reports::ledger {

namespace {

constexpr std::size_t kWidth = 235;
constexpr std::string_view kAmountFormat = "#,##0.00_);[Red](#,##0.00)";

// Payment classes of a receipt line, in the order of the class columns.
enum Cls { kGiro, kTunai, kRetur, kPotongan, kPpn, kDisc, kFsfb, kClasses, kNone = kClasses };

// The class of a line: from the leading letters of KTR. In the text output by input
// date every line that is no deduction, fee or return counts as cash when its number
// is blank and as giro otherwise; only the spreadsheet keeps "DP" (tax) apart.
Cls classify(std::string_view ktr, std::string_view nomor, bool text_by_input, bool sheet) {
    const char c = ktr.empty() ? ' ' : ktr[0];
    if (c == 'D') {
        if (ktr.substr(0, 2) == "DC") return kDisc;
        if (sheet && ktr.substr(0, 2) == "DP") return kPpn;
        return kPotongan;
    }
    if (c == 'F') return kFsfb;
    if (c == 'R') return kRetur;
    if (text_by_input) return trim(nomor).empty() ? kTunai : kGiro;
    if (c == 'C') return kTunai;
    if (c == 'B') return kGiro;
    return kNone;
}

// Receipt sums: JUMLAH, the classes and BANK LOKAL (giro and cash).
struct Sums {
    storage::Decimal jumlah = kZero, bank = kZero;
    storage::Decimal cls[kClasses] = {kZero, kZero, kZero, kZero, kZero, kZero, kZero};
    void add(Cls c, storage::Decimal v) {
        jumlah += v;
        if (c == kNone) return;
        cls[c] += v;
        if (c == kGiro || c == kTunai) bank += v;
    }
    Sums& operator+=(const Sums& o) {
        jumlah += o.jumlah;
        bank += o.bank;
        for (int i = 0; i < kClasses; ++i) cls[i] += o.cls[i];
        return *this;
    }
};

// The giro date of a number: TANGGAL of the first GIRO row with it in GIRO2 order
// (NOMOR+FORM, equal keys by record number). Every register row in record order: NOMOR,
// FORM, the record number and TANGGAL.
template <class F>
void each_register_row(storage::WorkArea& g, F&& f) {
    const int f_nomor = g.field("NOMOR"), f_form = g.field("FORM"), f_tanggal = g.field("TANGGAL");
    const int order = g.order();
    g.set_order(0);
    for (g.go_top(); !g.eof(); g.skip(1)) f(g.raw(f_nomor), g.raw(f_form), g.recno(), raw_date(g.raw(f_tanggal)));
    g.set_order(order);
}

// The most memory the picked lines are sorted in, and the giro numbers joined with the
// register in.
constexpr std::size_t kPickBudget = std::size_t(16) << 20;
constexpr std::size_t kGiroBudget = std::size_t(16) << 20;

// A picked line: KDCB, TT and FORM and the record number (the key: PIUTANG4 order, equal
// keys as the index keeps them), the line's numbers in the joins with the register
// (kNoJoin for a blank giro number) and with the invoices (the sheet's); a copy of the
// row follows.
constexpr std::uint32_t kNoJoin = 0xFFFFFFFF;
struct JournalPick {
    char kdcb[books::kKdcbWidth];
    char tt[books::kTtWidth];
    char form[books::kFormWidth];
    char rec[4];  // most significant byte first
    std::uint32_t giro, invoice;
};
constexpr std::size_t kJournalKey = offsetof(JournalPick, rec) + sizeof JournalPick::rec;
static_assert(kJournalKey == books::kKdcbWidth + books::kTtWidth + books::kFormWidth + 4);

// A register row by NOMOR in GIRO2 order (FORM, then record number): its day number.
struct RegisterRow {
    char nomor[books::kNomorWidth];
    char form[books::kFormWidth];
    char rec[4];
    std::int32_t days;
};
// A "PIUT+" row by NOTA, the first by record number: the invoice's date and due date.
struct InvoiceDays {
    std::int32_t tanggal, tempo;
};
struct InvoiceRow {
    char nota[books::kNotaWidth];
    char rec[4];
    InvoiceDays dates;
};
enum Lookups { kRegister, kInvoices };

JoinShape journal_join(std::size_t copy) {
    const std::size_t budget = gathering_budget(kGiroBudget);
    return {kJournalKey,
            copy,
            kPickBudget,
            {{offsetof(RegisterRow, form), offsetof(RegisterRow, rec) + sizeof RegisterRow::rec,
              offsetof(RegisterRow, days), sizeof(RegisterRow)},
             {offsetof(InvoiceRow, rec), offsetof(InvoiceRow, rec) + sizeof InvoiceRow::rec,
              offsetof(InvoiceRow, dates), sizeof(InvoiceRow)}},
            budget};
}

using InvoiceDates = std::pair<storage::Date, storage::Date>;

// What the two outputs do with the walk.
class Out {
public:
    virtual ~Out() = default;
    // `invoice`: the date and due date of the line's invoice (its first "PIUT+" row in
    // PIUTANG3 order), gathered for the outputs that show them.
    virtual void detail(LedgerRow& l, int number, Cls c, storage::Date giro, const InvoiceDates& invoice) = 0;
    virtual void subtotal(const Sums& s) = 0;
    // Every row read, selected or not.
    virtual void reading(LedgerRow&, std::uint32_t /*rec*/) {}
};

// The selected lines in PIUTANG4 order (branch, receipt, kind), with a sub total after
// each receipt that had a selected line. The lines are picked in one pass in record
// order and sorted by that key (then record number, as the index keeps equal keys):
// walking the index reads every record on its own. All rows of a receipt share the key's
// KDCB+TT, so a receipt's selected lines stay together as they do in the index.
void walk(const Pl3Tables& tables, const Pl3Params& p, bool sheet, Out& out) {
    LedgerRow l(*tables.ledger);
    storage::WorkArea& a = l.area();
    const int f_cecking = a.field("CECKING");
    const Prefix branch(p.branch), customer(p.customer), sales(p.sales);
    const RowFilter filter(p.company, p.tipe);
    const std::string first = dtos(p.period.from), last = dtos(p.period.to);
    const bool text_by_input = p.by_input && !sheet;
    Sums receipt;
    bool open = false;
    std::string kdcb, tt;
    int receipt_no = 1;
    auto close = [&] {
        if (!open) return;
        out.subtotal(receipt);
        receipt = Sums{};
        open = false;
        ++receipt_no;
    };
    // The lines' giro numbers and the register's rows are joined by sorting both by
    // number: its first row in GIRO2 order gives the date. The sheet's lines and the
    // ledger's "PIUT+" rows are joined the same way by invoice: the first in PIUTANG3
    // order (NOTA+FORM, then record number) gives the invoice's date and due date, read
    // in the same pass as the lines, so that they too come from one state of the ledger.
    const bool listed = join_sorted<JournalPick>(
        {&a, tables.register_rows}, journal_join(l.copy_size()),
        [&](SortedJoin& j) {
            SortedLookup& giro = j.lookup(kRegister);
            SortedLookup& invoices = j.lookup(kInvoices);
            scan_rows(l, [&](LedgerRow& r) {
                if (sheet && r.form() == books::kPiutPlus) {
                    InvoiceRow t{};
                    put_key(t.nota, r.nota(), sizeof t.nota);
                    put_recno(t.rec, a.recno());
                    t.dates = {r.tanggal().days(), r.tempo().days()};
                    invoices.add_row(t);
                }
                const std::string_view d = p.by_input ? a.raw(f_cecking) : r.tanggal_raw();
                if (d < first || d > last || !branch.match(r.kdcb()) || r.kredit().is_zero() ||
                    !customer.match(r.relasi()) || !sales.match(r.sales()) || !r.pass(filter))
                    return;
                JournalPick k{};
                put_key(k.kdcb, r.kdcb(), sizeof k.kdcb);
                put_key(k.tt, r.tt(), sizeof k.tt);
                put_key(k.form, r.form(), sizeof k.form);
                put_recno(k.rec, a.recno());
                k.giro = rtrim(r.nomor()).empty() ? kNoJoin : giro.need(r.nomor());
                k.invoice = sheet ? invoices.need(r.nota()) : kNoJoin;
                r.copy_row(j.pick(k));
            });
        },
        // The lines wait in their runs while the register is read.
        [&](SortedJoin& j) {
            each_register_row(*tables.register_rows, [&](std::string_view nomor, std::string_view form, std::uint32_t rec, storage::Date date) {
                RegisterRow t{};
                put_key(t.nomor, nomor, sizeof t.nomor);
                put_key(t.form, form, sizeof t.form);
                put_recno(t.rec, rec);
                t.days = date.days();
                j.lookup(kRegister).add_row(t);
            });
        },
        [&](const JournalPick& k, const char* copy, const SortedJoin& j) {
            storage::Date giro_date;
            if (k.giro != kNoJoin) giro_date = storage::Date::from_days(j.lookup(kRegister).value<std::int32_t>(k.giro));
            InvoiceDates invoice;
            if (k.invoice != kNoJoin) {
                const InvoiceDays days = j.lookup(kInvoices).value<InvoiceDays>(k.invoice);
                invoice = {storage::Date::from_days(days.tanggal), storage::Date::from_days(days.tempo)};
            }
            l.use_copy(copy);
            if (open && (l.kdcb() != kdcb || l.tt() != tt)) close();
            out.reading(l, recno_at(k.rec));
            const Cls c = classify(l.ktr(), l.nomor(), text_by_input, sheet);
            out.detail(l, receipt_no, c, giro_date, invoice);
            receipt.add(c, l.kredit());
            kdcb.assign(l.kdcb());
            tt.assign(l.tt());
            open = true;
        });
    if (!listed) return;
    l.use_copy(nullptr);
    close();
}

const Pic& pic_no() { static const Pic p("9999 "); return p; }
const Pic& pic_kredit() { static const Pic p(" 99,999,999,999.99 "); return p; }
const Pic& pic_small() { static const Pic p("999,999,999.99"); return p; }
const Pic& pic_big_sp() { static const Pic p("99,999,999,999.99 "); return p; }
const Pic& pic_small_sp() { static const Pic p("999,999,999.99 "); return p; }
const Pic& pic_hbig() { static const Pic p("##,###,###,###.##"); return p; }
const Pic& pic_hbig_sp() { static const Pic p("##,###,###,###.## "); return p; }
const Pic& pic_hsmall_sp() { static const Pic p("###,###,###.## "); return p; }

class TextOut : public Out {
public:
    TextOut(const Pl3Tables& t, const Pl3Params& p, Sink& sink)
        : p_(p), branch_label_(shell::KETCABANG(trim(p.branch))),
          pager_(sink, [this](Pager& pg) { heading(pg); }, [this](Pager& pg) { closing(pg); }), names_(*t.customers) {
        pager_.count_from(1);  // the line under the heading
        pager_.start();
    }
    void finish() { pager_.finish(); }

    void detail(LedgerRow& l, int number, Cls c, storage::Date giro, const InvoiceDates& /*invoice*/) override {
        room();
        const storage::Decimal v = l.kredit();
        ln_.clear().num(storage::Decimal(number, 0), pic_no()).dtos_date(l.tanggal_raw()).blanks(1).col(l.tt(), 7);
        ln_.blanks(1).col(l.tipe(), 2).blanks(1).col(l.nota(), 12).blanks(1).col(l.ktr(), 2).blanks(1);
        ln_.col(l.relasi(), 9).blanks(1).col(names_.name(l.relasi()), 20).num(v, pic_kredit());
        ln_.col(l.nomor(), 15).blanks(1).date(giro);
        switch (c) {
            case kGiro: ln_.num(v, pic::amount_sp()).blanks(81); break;
            case kTunai: ln_.blanks(19).num(v, pic::amount()).blanks(63); break;
            case kRetur: ln_.blanks(37).num(v, pic::amount()).blanks(45); break;
            case kPotongan: case kPpn: ln_.blanks(55).num(v, pic_small()).blanks(30); break;
            case kDisc: ln_.blanks(70).num(v, pic_small()).blanks(15); break;
            case kFsfb: ln_.blanks(85).num(v, pic_small()); break;
            default: break;
        }
        if (c != kNone) ln_.str("|");
        if (c == kGiro || c == kTunai) ln_.num(v, pic::amount());
        pager_.row(ln_.view());
        Sums one;
        one.add(c, v);
        page_ += one;
        total_ += one;
    }
    void subtotal(const Sums& s) override {
        room();
        pager_.row(rule(kWidth, '-'));
        ln_.clear().str("            ** sub total TT ** ");
        sums(s, pic::amount(), pic_big_sp(), pic_small_sp());
        pager_.row(ln_.view());
        pager_.row("");
    }

private:
    // A new page once the page's lines are used up.
    void room() {
        if (pager_.rows() > std::max(1, p_.lines)) pager_.next_page();
    }
    void sums(const Sums& s, const Pic& jumlah, const Pic& big, const Pic& small) {
        ln_.blanks(43).num(s.jumlah, jumlah).blanks(28);
        ln_.num(s.cls[kGiro], big).num(s.cls[kTunai], big).num(s.cls[kRetur], big);
        // The text output has no tax column: "DP" lines are deductions there.
        ln_.num(s.cls[kPotongan] + s.cls[kPpn], small).num(s.cls[kDisc], small).num(s.cls[kFsfb], small);
        ln_.num(s.bank, big);
    }
    void heading(Pager& pg) {
        pg.line("JOURNAL PENERIMAAN, RELASI : " + p_.customer);
        ln_.clear().str(p_.by_input ? "Tgl Input : " : "Periode : ").date(p_.period.from).str(" s/d ").date(p_.period.to);
        pg.line(ln_.str(branch_label_).view());
        pg.line(company_rule(kWidth, p_.company));
        pg.line(" NO. TANGGAL    T.T.    Tp NOMOR NOTA   ID KODE      NAMA PELANGGAN             JUMLAH (Rp) NOMOR "
                "GIRO      TG_GIRO            GIRO(Rp.)        TUNAI(Rp.)        RETUR(Rp.)  POTONGAN (Rp)     "
                "DISC.(Rp.)    FS/FB (Rp.)|       BANK LOKAL");
        pg.line(rule(kWidth));
    }
    void closing(Pager& pg) {
        pg.line(rule(kWidth));
        ln_.clear().str("               ** Sub Total ** ");
        sums(page_, pic_hbig(), pic_hbig_sp(), pic_hsmall_sp());
        pg.line(ln_.view());
        ln_.clear().str("               ** T O T A L ** ");
        sums(total_, pic_hbig(), pic_hbig_sp(), pic_hsmall_sp());
        pg.line(ln_.view());
        page_ = Sums{};
    }

    const Pl3Params& p_;
    std::string branch_label_;
    Pager pager_;
    Line ln_;
    CustomerNames names_;
    Sums page_, total_;
};

class SheetOut : public Out {
public:
    SheetOut(const Pl3Tables& t, const Pl3Params& p, sheet::Workbook& wb) : wb_(wb), names_(*t.customers) {
        wb_.set_font("Arial", 10);
        wb_.text(1, 1, "PELUNASAN PIUTANG TT");
        wb_.text(2, 1, "PERIODE " + p.period.from.dmy() + " s/d " + p.period.to.dmy());
        wb_.font_size(1, 1, 2, 1, 12);
        const char* heads[] = {"NO.",        "TANGGAL",     "T.T.",       "TP",         "NOMOR NOTA",    "ID",
                               "KODE",       "NAMA PELANGGAN", "JUMLAH (Rp)", "NOMOR GIRO", "TG_GIRO",
                               "GIRO(Rp.)",  "TUNAI(Rp.)",  "RETUR(Rp.)", "POTONGAN (Rp)", "PPN",       "DISC.(Rp.)",
                               "FS/FB (Rp.)", "BANK LOKAL", "TG. NOTA",   "TG. TEMPO"};
        for (int c = 0; c < 21; ++c) wb_.text(4, c + 1, heads[c]);
        wb_.center(4, 1, 4, 21);
        wb_.bold(4, 1, 4, 21);
        wb_.borders(4, 1, 4, 21, sheet::kThin);
        wb_.column_width(1, 1, 12);
    }
    void finish() {
        wb_.text(row_, 8, "TOTAL TT");
        sums(total_);
        wb_.column_format(9, 9, kAmountFormat);
        wb_.column_format(12, 19, kAmountFormat);
        wb_.autofit(2, 21);
        wb_.borders(5, 1, row_, 21, sheet::kThin);
    }

    void detail(LedgerRow& l, int number, Cls c, storage::Date giro, const InvoiceDates& invoice) override {
        const storage::Decimal v = l.kredit();
        wb_.number(row_, 1, static_cast<double>(number));
        date(2, l.tanggal());
        wb_.text(row_, 3, rtrim(l.tt()));
        wb_.text(row_, 4, rtrim(l.tipe()));
        wb_.text(row_, 5, rtrim(l.nota()));
        wb_.text(row_, 6, rtrim(l.ktr().substr(0, 2)));
        wb_.text(row_, 7, rtrim(l.relasi()));
        wb_.text(row_, 8, rtrim(names_.name(l.relasi())));
        wb_.number(row_, 9, v);
        wb_.text(row_, 10, rtrim(l.nomor()));
        date(11, giro);
        if (c != kNone) wb_.number(row_, 12 + c, v);
        if (c == kGiro || c == kTunai) wb_.number(row_, 19, v);
        date(20, invoice.first);
        date(21, invoice.second);
        ++row_;
    }
    // Row 24 shows the record and the receipt being read.
    void reading(LedgerRow& l, std::uint32_t rec) override {
        if (l.tt() == shown_) return;
        shown_.assign(l.tt());
        if (Progress* p = running_progress())
            p->detail("Record : " + std::to_string(rec) + "  T.T. : " + std::string(rtrim(l.tt())));
    }
    void subtotal(const Sums& s) override {
        wb_.text(row_, 8, "sub total TT");
        sums(s);
        total_ += s;
    }

private:
    void date(int col, storage::Date d) {
        if (d.empty()) wb_.empty(row_, col);
        else wb_.date(row_, col, d);
    }
    void sums(const Sums& s) {
        wb_.number(row_, 9, s.jumlah);
        for (int i = 0; i < kClasses; ++i) wb_.number(row_, 12 + i, s.cls[i]);
        wb_.number(row_, 19, s.bank);
        ++row_;
    }

    sheet::Workbook& wb_;
    std::string shown_;
    int row_ = 5;
    CustomerNames names_;
    Sums total_;
};

Screen<Pl3Params> make_screen(bool by_input) {
    Screen<Pl3Params> s(std::string(" DAFTAR PENERIMAAN PIUTANG By ") + (by_input ? "TANGGAL INPUT " : "TANGGAL TT "), 7,
                  18, 19, 62);
    const int pc = 24;
    Param& company = s.code(&Pl3Params::company, 9, 42, 4, "Perusahaan", pc);
    company.reset = true;
    company.valid = company_picker();
    s.code(&Pl3Params::customer, 10, 42, 9, "Relasi", pc).valid = customer_picker();
    s.code(&Pl3Params::branch, 11, 42, 6, "Cabang", pc).valid = branch_picker();
    s.date(&Pl3Params::period, &Period::from, 12, 42, "Tanggal", pc);
    s.date(&Pl3Params::period, &Period::to, 13, 42, "s/d Tanggal", pc);
    s.code(&Pl3Params::sales, 14, 42, 4, "Kode Sales", pc);
    s.code(&Pl3Params::tipe, 15, 42, 2, "Tipe Piutang", pc).valid = type_picker();
    s.number(&Pl3Params::lines, 17, 42, 50, "999", "Baris/Halaman", pc);
    return s;
}

}  // namespace

std::pair<storage::Date, storage::Date> CARITANGGALNOTA(storage::WorkArea& j, std::string_view nota) {
    const std::string key = pad(nota, 20) + std::string(books::kPiutPlus);
    if (!j.seek(key) || std::string(j.raw("NOTA")) + std::string(j.raw("FORM")) != key) return {};
    return {j.date("TANGGAL"), j.date("TEMPO")};
}

bool pl3_open(Pl3Tables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Setup", {"Setup"}},
                     {nullptr, "Tipe", {"Tipe"}},
                     {nullptr, "General", {"General"}}}))
        return false;
    if ((t.register_rows = open_register(books::GIRO2)) && (t.invoices = open_ledger(books::PIUTANG3, "JUALAN")) &&
        (t.ledger = open_ledger(books::PIUTANG4)))
        return true;
    data::close_all();
    return false;
}

void pl3_text(const Pl3Tables& t, const Pl3Params& p, Sink& out) {
    TextOut text(t, p, out);
    walk(t, p, false, text);
    text.finish();
}

void pl3_sheet(const Pl3Tables& t, const Pl3Params& p, sheet::Workbook& wb) {
    SheetOut s(t, p, wb);
    walk(t, p, true, s);
    s.finish();
}

void PL3(int mode) {
    if (!shell::LOGIN_OK(shell::KUNCI("L", "4"))) {
        data::close_all();
        return;
    }
    Pl3Tables t;
    if (!pl3_open(t)) return;
    const bool by_input = mode != 0;
    Screen<Pl3Params> screen = make_screen(by_input);
    Run<Pl3Params> r;
    r.base.by_input = by_input;
    r.build = [&t](const Pl3Params& p) {
        produce(Output{
            .title = "Output laporan",
            .buttons = {"Excell", "Monitor"},
            .pages_button = 2,
            .book_button = 1,
            .pages_otherwise = true,
            .pages = {.build = [&](Sink& out) { return pl3_text(t, p, out), true; },
                      .width = 236, .title = "DAFTAR PENERIMAAN PIUTANG ", .fixed = 40, .header_lines = 5},
            .book = {.stem = "TERIMA", .fill = [&](sheet::Workbook& wb) { return pl3_sheet(t, p, wb), true; },
                     .progress = ProgressLine{"Record :", ""}},
        });
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::ledger
