#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "books/giro_register.h"
#include "books/ledger.h"
#include "reports/kernel/invoices.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/scan.h"
#include "reports/kernel/spill.h"
#include "reports/ledger/payment_punctuality.h"
#include "shell/lookups.h"
#include "data/table_access.h"

namespace reports::ledger {

namespace {

constexpr std::size_t kWidth = 145;
constexpr std::size_t kInvoiceCols = 56;

const Pic& pic_debet() { static const Pic p(" 99,999,999,999 "); return p; }
const Pic& pic_amount() { static const Pic p(" 99,999,999,999"); return p; }
const Pic& pic_days() { static const Pic p(" 9999"); return p; }
const Pic& pic_fee() { static const Pic p(" 9,999,999,999"); return p; }
const Pic& pic_total() { static const Pic p("999,999,999,999"); return p; }

// A ledger row copied for the sort into PIUTANG1 order (RELASI+NOTA+DTOS(TANGGAL),
// then the record number): the head fields, and what a listed row prints.
struct PenaltyRow {
    char relasi[books::kRelasiWidth];
    char nota[books::kNotaWidth];
    char date[8];
    char rec[4];
    char tipe[2], tempo[8];
    bool listed, plus;
    char ktr;
    char nomor[books::kNotaWidth], giro[8];
    storage::Decimal debet, kredit;
};
static_assert(offsetof(PenaltyRow, rec) + 4 == kInvoicePlace);
constexpr std::size_t kPositionKey = offsetof(PenaltyRow, tipe);  // the sort key: a row's place in PIUTANG1 order
constexpr std::size_t kPenaltyBudget = std::size_t(24) << 20, kGiroBudget = std::size_t(16) << 20;

// A received giro ("GIRO+" row of GIRO: its place in GIRO1 order, FORM+NOMOR+KDCB+TT then
// the record number, and its date) or a listed payment asking for its number's date (its
// place in PIUTANG1 order), sorted by number: the first giro of a number dates the
// payments of that number.
struct GiroAsked {
    char nomor[books::kNotaWidth];
    char kind;  // '0' giro, '1' payment
    char place[kPositionKey];
    std::int32_t date;
};
constexpr std::size_t kGiroAskedKey = offsetof(GiroAsked, date);

// A payment's received-giro date, by the payment's place in PIUTANG1 order.
struct GiroDated {
    char place[kPositionKey];
    std::int32_t date;
};

class Report {
public:
    Report(const LedgerTables& t, const PenaltyParams& p, Sink& out)
        : t_(t), p_(p), pager_(out, [this](Pager& pg) { heading(pg); }, [](Pager& pg) { pg.line(rule(kWidth)); }) {
        except_ = p.except;
        except_.resize(std::max<std::size_t>(except_.size(), 30), ' ');
    }

    void run() {
        pager_.count_from(1);  // the line under the heading
        pager_.start();
        storage::WorkArea& rel = *t_.customers;
        const Prefix customers(p_.customer);
        std::unordered_set<std::string> known;
        walk_range(rel, rel.field("RELASI"), Range(customers.text(), customers.text()),
                   [&](std::string_view code) { known.insert(pad(code, books::kRelasiWidth)); });
        if (!known.empty()) listed(customers, known);
        end();
    }

private:
    // An invoice's type is excluded when it is not blank and stands in the list's text.
    bool excluded(std::string_view tipe) const {
        return !rtrim(tipe).empty() && except_.find(tipe) != std::string::npos;
    }

    // The customers' rows in PIUTANG1 order (customers in code order, as RELASI lists
    // them), from copies gathered in one pass in record order and sorted within a fixed
    // budget: walking the index reads every record on its own. Every row is copied (the
    // invoice's head is its first row); those of the period and types are listed.
    void listed(const Prefix& customers, const std::unordered_set<std::string>& known) {
        storage::WorkArea &area = *t_.ledger, &giro = *t_.giros;
        LedgerRow l(area);
        const Prefix types(p_.tipe);
        const std::string first = dtos(p_.period.from), last = dtos(p_.period.to);
        std::unique_ptr<SortedSpill> spill, asked;
        const bool whole = gather_whole({&area, &giro}, [&] {
            spill = std::make_unique<SortedSpill>(sizeof(PenaltyRow), kPositionKey, gathering_budget(kPenaltyBudget));
            asked = std::make_unique<SortedSpill>(sizeof(GiroAsked), kGiroAskedKey, gathering_budget(kGiroBudget));
            scan_rows(l, [&](LedgerRow& r) {
                if (!customers.match(r.relasi())) return;
                PenaltyRow x{};
                put_invoice_place(x.relasi, r, r.area().recno());
                put_key(x.tipe, r.tipe(), sizeof x.tipe);
                put_key(x.tempo, r.tempo_raw(), sizeof x.tempo);
                const std::string_view d = r.tanggal_raw();
                x.listed = d >= first && d <= last && types.match(r.tipe());
                if (x.listed) {
                    x.plus = r.form() == books::kPiutPlus;
                    put_key(x.nomor, r.nomor(), sizeof x.nomor);
                    put_key(x.giro, r.giro_raw(), sizeof x.giro);
                    x.ktr = r.ktr().empty() ? ' ' : r.ktr()[0];
                    x.debet = r.debet();
                    x.kredit = r.kredit();
                    if (!x.plus && !rtrim(r.nomor()).empty()) {
                        GiroAsked g{};
                        std::memcpy(g.nomor, x.nomor, sizeof g.nomor);
                        g.kind = '1';
                        std::memcpy(g.place, &x, sizeof g.place);
                        std::memcpy(asked->add(), &g, sizeof g);
                    }
                }
                std::memcpy(spill->add(), &x, sizeof x);
            });
            spill->finish();
            // The received giros, in record order.
            const int f_form = giro.field("FORM"), f_nomor = giro.field("NOMOR"), f_kdcb = giro.field("KDCB"),
                      f_tt = giro.field("TT"), f_tanggal = giro.field("TANGGAL");
            const int order = giro.order();
            giro.set_order(0);
            for (giro.go_top(); !giro.eof() && keep_going(); giro.skip(1)) {
                if (giro.raw(f_form) != books::kGiroPlus) continue;
                const std::string_view nomor = giro.raw(f_nomor);
                if (nomor.size() != sizeof(GiroAsked::nomor)) continue;  // matches no ledger number
                GiroAsked g{};
                std::memcpy(g.nomor, nomor.data(), sizeof g.nomor);
                g.kind = '0';
                const std::string_view kdcb = giro.raw(f_kdcb), tt = giro.raw(f_tt);
                put_key(g.place, kdcb, kdcb.size());
                put_key(g.place + kdcb.size(), tt, tt.size());
                put_recno(g.place + kdcb.size() + tt.size(), giro.recno());
                g.date = raw_date(giro.raw(f_tanggal)).days();
                std::memcpy(asked->add(), &g, sizeof g);
            }
            giro.set_order(order);
            asked->finish();
        });
        if (!whole || !all_written({spill.get(), asked.get()})) return;
        // The payments' giro dates, by the payments' places.
        SortedSpill dated(sizeof(GiroDated), kPositionKey, gathering_budget(kGiroBudget));
        {
            GiroAsked g, giro_of{};
            bool has_giro = false;
            while (const char* at = asked->next()) {
                std::memcpy(&g, at, sizeof g);
                if (g.kind == '0') {
                    if (!has_giro || std::memcmp(g.nomor, giro_of.nomor, sizeof g.nomor) != 0) giro_of = g;
                    has_giro = true;
                    continue;
                }
                if (!has_giro || std::memcmp(g.nomor, giro_of.nomor, sizeof g.nomor) != 0) continue;
                GiroDated d;
                std::memcpy(d.place, g.place, sizeof d.place);
                d.date = giro_of.date;
                std::memcpy(dated.add(), &d, sizeof d);
            }
            asked.reset();
            dated.finish();
            if (!all_written({&dated})) return;
        }
        const char* next_dated = dated.next();
        PenaltyRow x, head{};
        bool open = false, skip_customer = true, skip_invoice = false;
        storage::Date head_tempo;
        while (const char* at = spill->next()) {
            std::memcpy(&x, at, sizeof x);
            const bool new_customer = !open || std::memcmp(x.relasi, head.relasi, sizeof x.relasi) != 0;
            if (new_customer) {
                if (build_stopped()) return;  // Esc: the rest is not read
                skip_customer = !known.count(std::string(x.relasi, sizeof x.relasi));
            }
            if (new_customer || std::memcmp(x.nota, head.nota, sizeof x.nota) != 0) {
                head = x;
                open = true;
                skip_invoice = excluded(std::string_view(x.tipe, sizeof x.tipe));
                head_tempo = raw_date(std::string_view(x.tempo, sizeof x.tempo));
                invoice_ = kZero;
                balance_ = kZero;
            }
            if (skip_customer) continue;
            if (!keep_going()) return;
            // The received giro of the row's number, when there is one.
            while (next_dated && std::memcmp(next_dated, &x, kPositionKey) < 0) next_dated = dated.next();
            std::optional<storage::Date> received;
            if (next_dated && std::memcmp(next_dated, &x, kPositionKey) == 0) {
                GiroDated d;
                std::memcpy(&d, next_dated, sizeof d);
                received = storage::Date::from_days(d.date);
            }
            if (!skip_invoice && x.listed) row(x, head_tempo, received);
            if (pager_.rows() > std::max(1, p_.lines)) new_page();
        }
    }

    void row(const PenaltyRow& l, storage::Date head_tempo, std::optional<storage::Date> received) {
        const std::string_view nomor(l.nomor, sizeof l.nomor);
        if (l.plus) {
            emit();
            cur_.clear().dtos_date(std::string_view(l.date, sizeof l.date)).blanks(1);
            cur_.col(std::string_view(l.nota, sizeof l.nota), 15).blanks(1).col(std::string_view(l.tipe, sizeof l.tipe), 2);
            cur_.num(l.debet, pic_debet()).dtos_date(std::string_view(l.tempo, sizeof l.tempo)).blanks(1);
            pending_ = true;
            invoice_ += l.debet;
            balance_ += l.debet;
            piutang_ += l.debet;
            pager_.count_ahead();  // the invoice's line, written with its first payment or alone
            return;
        }
        if (invoice_.is_zero()) return;
        // Days from the due date to the giro's date: the received giro's own date when
        // the number has one, else the row's giro date. Without both dates the days are
        // unknown and count as on time.
        const storage::Date paid = received ? *received : raw_date(std::string_view(l.giro, sizeof l.giro));
        const bool known = !paid.empty() && !head_tempo.empty();
        const int days = known ? paid - head_tempo : 0;
        const storage::Decimal kredit = l.kredit;
        balance_ -= kredit;
        if (!pending_) cur_.clear().blanks(kInvoiceCols);
        cur_.col(nomor, 15).blanks(1).date(paid).num(kredit, pic_amount());
        const char cls = l.ktr;
        if (cls == 'C' || cls == 'B') {
            nilai_bg_ += kredit;
            if (known) cur_.num(storage::Decimal(days, 0), pic_days());
            else cur_.blanks(5);
            if (days > 0) {
                // 2 % a month, pro rata per day: KREDIT x days x 2 / 100 / 30
                const storage::Decimal penalty =
                    storage::Decimal::quotient(kredit.times(2LL * days), storage::Decimal(3000, 0), storage::kQuotientScale);
                penalty_ += penalty;
                cur_.num(penalty, pic_fee()).blanks(14);
            } else {
                const storage::Decimal reward = kredit * storage::Decimal(5, 3);  // 0.5 %
                reward_ += reward;
                cur_.blanks(14).num(reward, pic_fee());
            }
        } else {
            cur_.blanks(33);
        }
        cur_.num(balance_, pic_amount());
        pager_.row(cur_.view());
        // The next payment of the invoice stands under the payment columns.
        cur_.clear().blanks(kInvoiceCols);
        pending_ = true;
    }

    // Writes the line begun.
    void emit() {
        if (pending_) pager_.line(cur_.view());
        pending_ = false;
    }

    void new_page() {
        emit();
        pager_.next_page();
        cur_.clear().blanks(kInvoiceCols);
        pending_ = true;
    }

    void end() {
        emit();
        pager_.finish([this](Pager& pg) {
            Line ln;
            pg.line(rule(kWidth));
            ln.str("            ** T O T A L **  ").num(piutang_, pic_total()).blanks(39).num(nilai_bg_, pic_total());
            ln.blanks(4).num(penalty_, pic_fee()).num(reward_, pic_fee());
            pg.line(ln.view());
        });
    }

    void heading(Pager& pg) {
        Line ln;
        ln.str("RELASI : ").str(p_.customer).str(" Tanggal : ").date(p_.period.from).str(" s/d ").date(p_.period.to);
        pg.line(ln.view());
        pg.line(rule(kWidth));
        pg.line("Tanggal    Nomor SJ        TP        PIUTANG  JT. TEMPO NO. BG          TG. BG           NILAI BG   "
                "TB       PENALTY        REWARD          SALDO");
        pg.line(rule(kWidth));
    }

    const LedgerTables& t_;
    const PenaltyParams& p_;
    Pager pager_;
    std::string except_;
    Line cur_;
    bool pending_ = false;
    storage::Decimal invoice_ = kZero, balance_ = kZero, piutang_ = kZero, nilai_bg_ = kZero;
    storage::Decimal penalty_ = kZero, reward_ = kZero;  // unrounded until written
};

Screen<PenaltyParams> make_screen() {
    Screen<PenaltyParams> s("     PENALTY and REWORD       ", 6, 20, 15, 60);
    const int pc = 24;
    s.code(&PenaltyParams::customer, 8, 43, 9, "Relasi", pc).valid = customer_picker();
    s.date(&PenaltyParams::period, &Period::from, 9, 43, "Tanggal", pc);
    s.date(&PenaltyParams::period, &Period::to, 10, 43, "s/d Tanggal", pc);
    s.code(&PenaltyParams::tipe, 11, 43, 2, "Tipe Penjualan", pc).valid = type_picker();
    s.code(&PenaltyParams::except, 12, 43, 30, "Kecuali Tipe", pc, "@!S10");
    s.number(&PenaltyParams::lines, 13, 43, 50, "999", "Baris/Halaman", pc);
    return s;
}

}  // namespace

bool penalty_open(LedgerTables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}},
                     {nullptr, "Tipe", {"Tipe"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG1)) && (t.giros = open_register(books::GIRO1))) return true;
    data::close_all();
    return false;
}

void penalty_text(const LedgerTables& t, const PenaltyParams& p, Sink& out) {
    Report r(t, p, out);
    r.run();
}

void PENALTY() {
    LedgerTables t;
    if (!penalty_open(t)) return;
    Screen<PenaltyParams> screen = make_screen();
    Run<PenaltyParams> r;
    r.build = [&t](const PenaltyParams& p) {
        produce(PagesOut{.build = [&](Sink& out) { return penalty_text(t, p, out), true; },
                         .width = 146, .title = "Reward & Penalty Pembayaran", .fixed = 26, .header_lines = 4});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::ledger
