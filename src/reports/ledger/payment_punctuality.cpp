#include <algorithm>

#include "books/giro_register.h"
#include "books/ledger.h"
#include "reports/kernel/invoices.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "reports/ledger/payment_punctuality.h"
#include "shell/lookups.h"
#include "shell/table_access.h"

namespace reports::ledger {

namespace {

constexpr std::size_t kWidth = 145;
constexpr std::size_t kInvoiceCols = 56;

const Pic& pic_debet() { static const Pic p(" 99,999,999,999 "); return p; }
const Pic& pic_amount() { static const Pic p(" 99,999,999,999"); return p; }
const Pic& pic_days() { static const Pic p(" 9999"); return p; }
const Pic& pic_fee() { static const Pic p(" 9,999,999,999"); return p; }
const Pic& pic_total() { static const Pic p("999,999,999,999"); return p; }

// Dates of received giros ("GIRO+" rows of GIRO in GIRO1 order) by number.
class ReceivedGiros {
public:
    ReceivedGiros() : g_(shell::ws().area("GIRO")), f_form_(g_.field("FORM")), f_nomor_(g_.field("NOMOR")),
                      f_tanggal_(g_.field("TANGGAL")) {}
    // False when the number has no "GIRO+" row.
    bool find(std::string_view nomor, storage::Date& date) {
        if (rtrim(nomor).empty()) return false;
        const std::string key = std::string(books::kGiroPlus) + std::string(nomor);
        if (!g_.seek(key) || g_.raw(f_form_) != books::kGiroPlus || g_.raw(f_nomor_) != nomor) return false;
        date = raw_date(g_.raw(f_tanggal_));
        return true;
    }

private:
    storage::WorkArea& g_;
    int f_form_, f_nomor_, f_tanggal_;
};

class Report {
public:
    Report(const PenaltyParams& p, Sink& out)
        : p_(p), pager_(out, [this](Pager& pg) { heading(pg); }, [](Pager& pg) { pg.line(rule(kWidth)); }) {
        except_ = p.except;
        except_.resize(std::max<std::size_t>(except_.size(), 30), ' ');
    }

    void run() {
        pager_.start();
        pager_.count = 1;
        storage::WorkArea& rel = shell::ws().area("RELASI");
        const Prefix customers(p_.customer);
        walk_range(rel, rel.field("RELASI"), Range(customers.text(), customers.text()),
                   [&](std::string_view code) { customer(code); });
        end();
    }

private:
    // An invoice's type is excluded when it is not blank and stands in the list's text.
    bool excluded(std::string_view tipe) const {
        return !rtrim(tipe).empty() && except_.find(tipe) != std::string::npos;
    }

    void customer(std::string_view code) {
        if (build_stopped()) return;  // Esc: the rest is not read
        LedgerRow l(shell::ws().area("PIUTANG"));
        const Prefix types(p_.tipe);
        const std::string first = dtos(p_.period.from), last = dtos(p_.period.to);
        bool skip_invoice = false;
        walk_customer_invoices(
            l, code,
            [&](const InvoiceHead& h) {
                skip_invoice = excluded(h.tipe);
                invoice_ = kZero;
                balance_ = kZero;
            },
            [&](LedgerRow& r, const InvoiceHead& h) {
                if (!keep_going()) return;
                const std::string_view d = r.tanggal_raw();
                if (!skip_invoice && d >= first && d <= last && types.match(r.tipe())) row(r, h);
                if (pager_.count > std::max(1, p_.lines)) new_page();
            },
            [](const InvoiceHead&) {});
    }

    void row(LedgerRow& l, const InvoiceHead& h) {
        if (l.form() == books::kPiutPlus) {
            emit();
            cur_.clear().dtos_date(l.tanggal_raw()).blanks(1).col(l.nota(), 15).blanks(1).col(l.tipe(), 2);
            cur_.num(l.debet(), pic_debet()).dtos_date(l.tempo_raw()).blanks(1);
            pending_ = true;
            invoice_ += l.debet();
            balance_ += l.debet();
            piutang_ += l.debet();
            ++pager_.count;
            return;
        }
        if (invoice_.is_zero()) return;
        // Days from the due date to the giro's date: the received giro's own date when
        // the number has one, else the row's giro date. Without both dates the days are
        // unknown and count as on time.
        storage::Date paid = raw_date(l.giro_raw());
        storage::Date received;
        if (giros_.find(l.nomor(), received)) paid = received;
        const bool known = !paid.empty() && !h.tempo.empty();
        const int days = known ? paid - h.tempo : 0;
        const storage::Decimal kredit = l.kredit();
        balance_ -= kredit;
        if (!pending_) cur_.clear().blanks(kInvoiceCols);
        cur_.col(l.nomor(), 15).blanks(1).date(paid).num(kredit, pic_amount());
        const char cls = l.ktr().empty() ? ' ' : l.ktr()[0];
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
        pager_.line(cur_.view());
        ++pager_.count;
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
        pager_.count = 1;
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

    const PenaltyParams& p_;
    Pager pager_;
    ReceivedGiros giros_;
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

bool penalty_open() {
    if (!open_tables({{"Relasi", {"Relasi"}}, {"Setup", {"Setup"}}, {"General", {"General"}}, {"Tipe", {"Tipe"}}}))
        return false;
    if (books::open_piutang(books::PIUTANG1) && books::open_giro(books::GIRO1)) return true;
    shell::close_all();
    return false;
}

void penalty_text(const PenaltyParams& p, Sink& out) {
    Report r(p, out);
    r.run();
}

void PENALTY() {
    if (!penalty_open()) return;
    static Screen<PenaltyParams> screen = make_screen();
    Run<PenaltyParams> r;
    r.build = [](const PenaltyParams& p) {
        produce(PagesOut{.build = [&](Sink& out) { return penalty_text(p, out), true; },
                         .width = 146, .title = "Reward & Penalty Pembayaran", .fixed = 26, .header_lines = 4});
    };
    run_report(screen, r);
    shell::close_all();
}

}  // namespace reports::ledger
