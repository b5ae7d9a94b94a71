// Period closings on generated data and small fixtures: the monthly closing moving the
// process period, the year-end purge (balances carried exactly, rows after the cut-off
// kept, the backup, injected failures leaving the tables whole) and the opening balances.
#include "books/setting_keys.h"
#include "exchange/period_closing.h"

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "datagen.h"
#include "support/process.h"
#include "exchange_fixture.h"
#include "giro/register_cleanup.h"
#include "books/giro_register.h"
#include "ledger/collection_lists.h"
#include "ledger/receipts.h"
#include "books/ledger.h"
#include "os/paths.h"
#include "screen/keys.h"
#include "shell/menu.h"
#include "shell/login.h"
#include "storage/file.h"
#include "storage/integrity.h"
#include "storage/replace.h"
#include "support/process.h"

namespace {

using shellcore::trimmed;
using storage::Date;
using storage::Decimal;
namespace fs = std::filesystem;

Date ymd(int y, int m, int d) { return *Date::from_ymd(y, m, d); }
Decimal money(const char* s) { return Decimal::parse(s)->rescaled(2); }

// Every file of a directory (not its sub-directories) by name, with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename().string().rfind(".piutang-journal", 0) != 0)  // the journal's own
            out[e.path().filename().string()] = testsupport::read_file(e.path().string());
    return out;
}

// The rows of a table (deleted ones left out), each as its raw record text.
std::vector<std::string> records(const std::string& path, const std::function<bool(storage::WorkArea&)>& keep = {}) {
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "R");
    std::vector<std::string> out;
    for (a.go_top(); !a.eof(); a.skip()) {
        if (a.deleted() || (keep && !keep(a))) continue;
        std::string r;
        for (int i = 0; i < a.table().field_count(); ++i) r += std::string(a.raw(i)) + "|";
        out.push_back(r);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Sum of a row amount per key field over a table (deleted rows left out).
std::map<std::string, Decimal> sums(const std::string& path, const char* key,
                                    const std::function<Decimal(storage::WorkArea&)>& amount) {
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "S");
    std::map<std::string, Decimal> out;
    for (a.go_top(); !a.eof(); a.skip()) {
        if (a.deleted()) continue;
        auto [it, fresh] = out.try_emplace(std::string(a.raw(key)), Decimal(0, 2));
        it->second += amount(a);
    }
    // Keys whose sum is zero hold nothing.
    for (auto it = out.begin(); it != out.end();) it = it->second.is_zero() ? out.erase(it) : std::next(it);
    return out;
}

Decimal piut_amount(storage::WorkArea& a) { return a.num("DEBET") - a.num("KREDIT"); }
Decimal giro_amount(storage::WorkArea& a) {
    Decimal k = a.num("KREDIT");
    if (k < Decimal(0, 2)) k = -k;
    return a.num("DEBET") - k;
}

class ClosingTest : public exchangetest::GeneratedTest {
protected:
    void SetUp() override {
        GeneratedTest::SetUp();
        generate(11, 120);
        data::g().STP[13] = master;
        add_tables();
    }

    // The tables the generator does not write, and rows for the edge cases.
    void add_tables() {
        using exchangetest::make_table;
        ledger::create_tagihan_table(master);
        {
            storage::Workspace w;
            auto& t = w.use(master + "/TAGIHAN.DBF", "T", true);
            for (auto [no, d] : {std::pair{"T1", ymd(2023, 11, 2)}, {"T2", ymd(2024, 1, 5)}}) {
                t.append_blank();
                t.put("NOMOR", no);
                t.put("NOTA", "X");
                t.put("TG_TAGIH", d);
                t.flush();
            }
        }
        using storage::FieldDef;
        make_table(master, "CR_DOC1", {{"INVOICE", 'C', 20, 0}, {"RELASI", 'C', 9, 0}, {"TANGGAL", 'D', 8, 0}},
                   {{"INV-OLD", "C1", "20231201"}, {"INV-NEW", "C1", "20240110"}}, {{"CR_DOC11.NTX", "invoice"}});
        make_table(master, "CR_DOC2", {{"INVOICE", 'C', 20, 0}, {"KODE", 'C', 10, 0}},
                   {{"INV-OLD", "A"}, {"INV-NEW", "B"}, {"INV-NEW", "C"}, {"INV-NONE", "D"}},
                   {{"CR_DOC21.NTX", "invoice"}});
        make_table(master, "CR_DOC4", {{"NO_SJ", 'C', 20, 0}, {"TANGGAL", 'D', 8, 0}, {"RELASI", 'C', 9, 0}},
                   {{"SJ-OLD", "20231231", "C1"}, {"SJ-NEW", "20240101", "C1"}}, {{"CR_DOC41.NTX", "no_sj"}});
        testsupport::write_file(master + "/MEMADM1.DBF", "x");

        ASSERT_TRUE(books::open_piutang());
        auto& p = *data::ws().current();
        auto add = [&](const char* nota, const char* form, Date d, const char* debet, const char* kredit,
                       bool deleted = false) {
            ASSERT_TRUE(data::APP_REC(p));
            p.put("RELASI", "C9999");
            p.put("TIPE", "TK");
            p.put("SALES", "S9");
            p.put("KDCB", "SBY");
            p.put("NOTA", nota);
            p.put("FORM", form);
            p.put("TANGGAL", d);
            p.put("DEBET", money(debet));
            p.put("KREDIT", money(kredit));
            if (deleted) p.delete_record();
            p.flush();
            p.unlock_record();
        };
        add("Z-PART", "PIUT+", ymd(2023, 10, 1), "1000", "0");  // paid 400 before, 100 after
        add("Z-PART", "PIUT-", ymd(2023, 11, 1), "0", "400");
        add("Z-PART", "PIUT-", ymd(2024, 2, 1), "0", "100");
        add("Z-PAID", "PIUT+", ymd(2023, 10, 1), "500", "0");
        add("Z-PAID", "PIUT-", ymd(2023, 12, 1), "0", "500");
        add("Z-CENTS", "PIUT+", ymd(2023, 10, 1), "100.75", "0");
        add("Z-CENTS", "PIUT-", ymd(2023, 10, 9), "0", "100");
        add("Z-OVER", "PIUT+", ymd(2023, 10, 1), "100", "0");
        add("Z-OVER", "PIUT-", ymd(2023, 10, 9), "0", "130");
        add("Z-PIUTP", "PIUTP", ymd(2023, 10, 1), "250", "0");
        add("Z-060", "PIUT+", ymd(2023, 10, 1), "0.60", "0");
        add("Z-ONE", "PIUT+", ymd(2023, 10, 1), "1.00", "0");
        add("Z-NEGLATE", "PIUT+", ymd(2023, 10, 1), "100", "0");  // overpaid by 250, a later row
        add("Z-NEGLATE", "PIUT-", ymd(2023, 11, 1), "0", "350");
        add("Z-NEGLATE", "PIUT-", ymd(2024, 2, 1), "0", "10");
        add("Z-LATEINV", "PIUT+", ymd(2024, 1, 10), "500", "0");  // paid before its own date
        add("Z-LATEINV", "PIUT-", ymd(2023, 12, 20), "0", "200");
        add("Z-DEL", "PIUT+", ymd(2023, 10, 1), "70", "0", true);
        data::close_all();

        ASSERT_TRUE(books::open_giro());
        auto& g = *data::ws().current();
        auto giro = [&](const char* nomor, const char* form, Date d, const char* debet, const char* kredit) {
            ASSERT_TRUE(data::APP_REC(g));
            g.put("FORM", form);
            g.put("NOMOR", nomor);
            g.put("KDCB", "SBY");
            g.put("KET", "GIRO BCA");
            g.put("REALISASI", true);
            g.put("TANGGAL", d);
            g.put("TG_TERIMA", d);
            g.put("DEBET", money(debet));
            g.put("KREDIT", money(kredit));
            g.flush();
            g.unlock_record();
        };
        giro("ZG-USED", "GIRO+", ymd(2023, 10, 1), "100", "0");
        giro("ZG-USED", "GIRO-", ymd(2023, 10, 5), "0", "100");
        giro("ZG-PART", "GIRO+", ymd(2023, 10, 1), "100", "0");
        giro("ZG-PART", "GIRO-", ymd(2023, 10, 5), "0", "60");
        giro("ZR-NEG", "RETR+", ymd(2023, 10, 1), "10", "0");
        giro("ZR-NEG", "RETR-", ymd(2023, 10, 5), "0", "-25");  // negative use counts by its size
        giro("ZG-EARLY", "GIRO+", ymd(2024, 1, 5), "1000", "0");  // used before its own row
        giro("ZG-EARLY", "GIRO-", ymd(2023, 12, 28), "0", "250");
        giro("ZR-PART", "RETR+", ymd(2023, 10, 1), "100", "0");
        giro("ZR-PART", "RETR-", ymd(2023, 10, 5), "0", "30");
        data::close_all();
    }

    std::string path(const char* table) const { return master + "/" + table + ".DBF"; }
    void receipt_on_a_carried_giro(const std::function<bool(storage::WorkArea&)>& carried);
    struct Payment {
        std::string nomor, branch, nota;
    };
    Payment payment_on(const std::function<bool(storage::WorkArea&)>& take);
    void enter_receipt(const Payment& pay, const std::function<void()>& before_save = {});

    // The closing run while a child holds its tables: the child is let go (`go`) once the
    // closing waits for it, and must end with 0.
    struct Purge {
        bool ok = false;      // the closing went through
        bool waited = false;  // after waiting for the child
    };
    Purge purge_while_held(pid_t child, testsupport::Channel& go) {
        Purge r;
        screen::scr().set_idle_hook([&](std::chrono::milliseconds) {
            if (!r.waited) go.send();
            r.waited = true;
            ::usleep(5000);
            return 0;
        });
        pause(std::chrono::hours(1));
        r.ok = exchange::year_end_purge(cutoff);
        screen::scr().set_idle_hook({});
        EXPECT_EQ(testsupport::wait_exit(child), 0);
        return r;
    }

    const Date cutoff = ymd(2024, 1, 1);
};

TEST_F(ClosingTest, YearEndPurgeCarriesEveryBalanceAndKeepsEveryLaterRow) {
    // Rows on or after the cut-off; the new tables' balance rows (their head) aside.
    auto after_cut = [&](storage::WorkArea& a) { return a.date("TANGGAL") >= cutoff; };
    const auto piut_before = sums(path("PIUTANG"), "NOTA", piut_amount);
    const auto giro_before = sums(path("GIRO"), "NOMOR", giro_amount);
    const auto piut_kept = records(path("PIUTANG"), after_cut);
    const auto giro_kept = records(path("GIRO"), after_cut);
    const auto hdr_kept = records(path("TT_HDR"), after_cut);
    ASSERT_GT(piut_kept.size(), 10u);
    ASSERT_LT(piut_kept.size(), records(path("PIUTANG")).size());
    ASSERT_GT(hdr_kept.size(), 0u);
    // What may be written off: an invoice or giro with a balance below 1 before the
    // cut-off, or a credit with no later rows, or an invoice whose first row is "PIUTP".
    std::map<std::string, Decimal> early;
    std::set<std::string> has_later, piutp_first;
    for (const auto& [t, key, amount] :
         {std::tuple{"PIUTANG", "NOTA", &piut_amount}, std::tuple{"GIRO", "NOMOR", &giro_amount}}) {
        storage::Workspace w;
        auto& a = w.use(path(t), "A");
        std::map<std::string, std::string> first_form;
        for (a.go_top(); !a.eof(); a.skip()) {
            if (a.deleted()) continue;
            const std::string k = std::string(t) + std::string(a.raw(key));
            auto [it, fresh] = first_form.try_emplace(k, std::string(a.raw("FORM")));
            if (!fresh && std::string(a.raw("FORM")) < it->second) it->second = a.raw("FORM");
            if (a.date("TANGGAL") >= cutoff) has_later.insert(k);
            else early.try_emplace(k, Decimal(0, 2)).first->second += (*amount)(a);
        }
        for (const auto& [k, f] : first_form)
            if (f == "PIUTP") piutp_first.insert(k);
    }
    auto written_off = [&](const std::string& k, Decimal lost) {
        if (piutp_first.count(k)) return true;
        if (lost > Decimal(0, 2)) return lost.int_part() == 0;
        return !has_later.count(k);
    };
    const auto files_before = snapshot(master);

    exchange::PurgeCounts c;
    ASSERT_TRUE(exchange::year_end_purge(cutoff, &c));
    EXPECT_GT(c.invoices_carried, 0);
    EXPECT_GT(c.giros_carried, 0);

    // The backup holds every table and index file as it was.
    const auto backup = snapshot(gen + "/2023");
    for (const auto& [name, bytes] : files_before) {
        const bool table = name.ends_with(".DBF") || name.ends_with(".NTX");
        if (!table) continue;
        ASSERT_TRUE(backup.count(name)) << name;
        EXPECT_EQ(backup.at(name), bytes) << name;
    }

    // Balances per invoice and per instrument are those before, but for the write-offs.
    for (const auto& [t, key, amount, before] :
         {std::tuple{"PIUTANG", "NOTA", &piut_amount, &piut_before},
          std::tuple{"GIRO", "NOMOR", &giro_amount, &giro_before}}) {
        const auto after = sums(path(t), key, *amount);
        std::set<std::string> keys;
        for (const auto& [k, v] : *before) keys.insert(k);
        for (const auto& [k, v] : after) keys.insert(k);
        int offs = 0;
        for (const auto& k : keys) {
            const Decimal b = before->count(k) ? before->at(k) : Decimal(0, 2);
            const Decimal a = after.count(k) ? after.at(k) : Decimal(0, 2);
            if (a == b) continue;
            ++offs;
            const std::string tk = std::string(t) + k;
            EXPECT_EQ(b - a, early.count(tk) ? early.at(tk) : Decimal(0, 2)) << t << " " << k;
            EXPECT_TRUE(written_off(tk, b - a)) << t << " " << k << " " << (b - a).to_string();
        }
        EXPECT_GT(offs, 0) << t;
    }
    // Every row on or after the cut-off is still there, unchanged, after the balance rows.
    auto without_head = [&](const char* t, long head) {
        storage::Workspace w;
        auto& a = w.use(path(t), "R");
        std::vector<std::string> out;
        long n = 0;
        for (a.go_top(); !a.eof(); a.skip()) {
            if (n++ < head) continue;
            std::string r;
            for (int i = 0; i < a.table().field_count(); ++i) r += std::string(a.raw(i)) + "|";
            out.push_back(r);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(without_head("PIUTANG", c.invoices_carried), piut_kept);
    EXPECT_EQ(without_head("GIRO", c.giros_carried), giro_kept);
    EXPECT_EQ(records(path("TT_HDR")), hdr_kept);

    // Balance rows come first, one per invoice, dated like the invoice.
    {
        storage::Workspace w;
        auto& a = w.use(path("PIUTANG"), "P");
        std::map<std::string, std::string> carried;
        bool in_head = true;
        for (a.go_top(); !a.eof(); a.skip()) {
            const bool bal = trimmed(a.str("KTR")) == "TTP-BUKU 31-12-2023";
            if (bal) {
                EXPECT_TRUE(in_head) << "balance row after kept rows";
                EXPECT_TRUE(carried.emplace(trimmed(a.str("NOTA")), a.str("FORM") + ":" +
                                                                       a.num("DEBET").to_string() + "/" +
                                                                       a.num("KREDIT").to_string())
                                .second);
                EXPECT_EQ(trimmed(a.str("TT")), "");
            } else {
                in_head = false;
                EXPECT_GE(a.date("TANGGAL"), cutoff);
            }
        }
        // A table of balances before the cut-off against what goes forward.
        const std::map<std::string, std::string> want = {
            {"Z-PART", "PIUT+:600.00/0.00"},      // 1000 less 400 paid before
            {"Z-PAID", ""},                       // settled
            {"Z-CENTS", ""},                      // 0.75
            {"Z-060", ""},                        // 0.60
            {"Z-ONE", "PIUT+:1.00/0.00"},         //
            {"Z-OVER", ""},                       // overpaid, nothing later
            {"Z-NEGLATE", "PIUT+:0.00/250.00"},   // overpaid, a payment after the cut-off
            {"Z-LATEINV", "PIUT+:0.00/200.00"},   // paid before the invoice's own date
            {"Z-PIUTP", ""},                      // "PIUTP" only
            {"Z-DEL", ""},                        // deleted
        };
        for (const auto& [nota, w] : want)
            EXPECT_EQ(carried.count(nota) ? carried.at(nota) : "", w) << nota;
    }
    {
        storage::Workspace w;
        auto& a = w.use(path("GIRO"), "G");
        std::map<std::string, std::string> carried;
        long n = 0;
        for (a.go_top(); !a.eof() && n < c.giros_carried; a.skip(), ++n)
            carried[trimmed(a.str("NOMOR"))] = std::string(a.raw("FORM")) + ":" + trimmed(a.str("KET")) + ":" +
                                               a.num("DEBET").to_string() + "/" + a.num("KREDIT").to_string();
        const std::map<std::string, std::string> want = {
            {"ZG-USED", ""},                               // used up
            {"ZG-PART", "GIRO+:GIRO BCA:40.00/0.00"},      // 100 less 60
            {"ZR-NEG", ""},                                // over-used, nothing later
            {"ZR-PART", "RETR+:GIRO BCA:70.00/0.00"},      //
            {"ZG-EARLY", "GIRO+:GIRO BCA:0.00/250.00"},    // used before its own row
        };
        for (const auto& [nomor, w] : want)
            EXPECT_EQ(carried.count(nomor) ? carried.at(nomor) : "", w) << nomor;
    }

    // Receipts keep their lines; documents keep theirs; the rest goes.
    {
        std::set<std::string> heads;
        storage::Workspace w;
        auto& h = w.use(path("TT_HDR"), "H");
        for (h.go_top(); !h.eof(); h.skip()) heads.insert(std::string(h.raw("KDCB")) + std::string(h.raw("TT")));
        const auto lines = records(path("TT_DTL"));
        EXPECT_GT(lines.size(), 0u);
        EXPECT_EQ(records(path("TT_DTL"), [&](storage::WorkArea& a) {
                      return heads.count(std::string(a.raw("KDCB")) + std::string(a.raw("TT"))) > 0;
                  }),
                  lines);
    }
    EXPECT_EQ(records(path("CR_DOC1")).size(), 1u);
    EXPECT_EQ(records(path("CR_DOC2")).size(), 2u);
    EXPECT_EQ(records(path("CR_DOC4")).size(), 1u);
    EXPECT_EQ(records(path("TAGIHAN")).size(), 1u);
    EXPECT_FALSE(fs::exists(master + "/MEMADM1.DBF"));
    EXPECT_FALSE(fs::exists(master + "/TTPBUKU.TMP"));

    // Another reader of the format sees the same rows.
    {
        const std::string script =
            "import sys\nfrom dbfread import DBF\n"
            "for p in sys.argv[1:]:\n    print(len(list(DBF(p, encoding='latin-1'))))\n";
        std::string args, want;
        for (const auto& t : exchange::purge_tables()) {
            args += " " + path(t.c_str());
            want += std::to_string(records(path(t.c_str())).size()) + "\n";
        }
        int status = -1;
        EXPECT_EQ(testsupport::run_python(dir.path(), script, args, &status), want);
        EXPECT_EQ(status, 0);
    }

    // Every new table is sound with the index files put beside it.
    for (const auto& t : exchange::purge_tables()) {
        std::vector<std::string> ix;
        for (const auto& d : books::index_defs(t)) {
            const auto p = os::find_nocase(master, d.file + ".NTX");
            ASSERT_TRUE(p) << d.file;
            ix.push_back(*p);
        }
        EXPECT_EQ(storage::integrity_check(path(t.c_str()), ix), std::vector<std::string>{}) << t;
    }

    // The index files belong to the new tables: seeks find the carried rows.
    ASSERT_TRUE(books::open_piutang(books::PIUTANG3));
    EXPECT_EQ(books::invoice_balance(data::pad("Z-PART", 20)), money("500"));
    EXPECT_EQ(books::invoice_balance(data::pad("Z-NEGLATE", 20)), money("-260"));
    EXPECT_EQ(books::invoice_balance(data::pad("Z-LATEINV", 20)), money("300"));
    data::close_all();
    ASSERT_TRUE(books::open_giro(books::GIRO2));
    EXPECT_EQ(books::note_balance(data::pad("ZG-PART", 20)), money("40"));
    EXPECT_EQ(books::note_balance(data::pad("ZG-EARLY", 20)), money("750"));
    data::close_all();
}

// A giro of the register that `take` accepts, with more than 1,000 left, and an open
// invoice of its customer and branch.
ClosingTest::Payment ClosingTest::payment_on(const std::function<bool(storage::WorkArea&)>& take) {
    Payment pay;
    storage::Workspace w;
    auto& g = w.use(path("GIRO"), "G");
    std::map<std::string, std::string> giros;  // customer + branch -> number
    for (g.go_top(); !g.eof(); g.skip())
        if (take(g) && g.str("KET").starts_with("GIRO") && g.logical("REALISASI") && g.num("DEBET") > money("1000") &&
            !trimmed(g.str("RELASI")).empty())
            giros.try_emplace(g.str("RELASI") + g.str("KDCB"), g.str("NOMOR"));
    w.close_all();
    if (!books::open_giro(books::GIRO2)) return pay;
    for (auto it = giros.begin(); it != giros.end();)
        it = books::note_balance(it->second) > money("1000") ? std::next(it) : giros.erase(it);
    data::close_all();
    if (giros.empty() || !books::open_piutang(books::PIUTANG3)) return pay;
    auto& p = data::ws().area("PIUTANG");
    for (p.go_top(); !p.eof() && pay.nota.empty(); p.skip()) {
        auto it = giros.find(p.str("RELASI") + p.str("KDCB"));
        if (it == giros.end() || p.str("FORM") != "PIUT+") continue;
        if (books::invoice_balance(p.str("NOTA")) <= money("1000")) continue;
        pay.nota = trimmed(p.str("NOTA"));
        pay.branch = trimmed(p.str("KDCB"));
        pay.nomor = trimmed(it->second);
    }
    data::close_all();
    return pay;
}

// Keys of a receipt paying 1,000 of the invoice with the giro, saved; `before_save` is
// pushed before F10 (a pause, for instance).
void ClosingTest::enter_receipt(const Payment& pay, const std::function<void()>& before_save) {
    auto& st = data::g();
    st.ZTGPROSES = ymd(2024, 3, 31);
    st.ZTGLBATAS = ymd(2024, 3, 31);
    st.ZHARIBATAS = "30";
    st.MNIK = data::pad("KASIR", 10);
    st.MLEVEL = "5";
    st.MKODEP = data::pad("M", 50);
    st.PROGKODE = "M";
    text(pay.branch);
    keys({screen::key::Enter, screen::key::Enter, screen::key::Enter});
    text(pay.nota);
    keys({screen::key::Enter});
    text("BS");
    text(pay.nomor);
    keys({screen::key::Enter});
    text("1000");
    keys({screen::key::Enter});
    text("SISA GIRO");
    keys({screen::key::Enter});
    if (before_save) before_save();
    keys({screen::key::F10});
    text("Y");
    keys({screen::key::Esc});
}

// A giro's carried remainder is taken by receipt entry as before, after the closing and
// after the register purge: a receipt uses part of it and the giro's balance is right
// afterwards. `carried` picks the carried rows of the register.
void ClosingTest::receipt_on_a_carried_giro(const std::function<bool(storage::WorkArea&)>& carried) {
    const Payment pay = payment_on(carried);
    ASSERT_FALSE(pay.nota.empty());
    const std::string& nomor = pay.nomor;
    const std::string& nota = pay.nota;
    ASSERT_TRUE(books::open_giro(books::GIRO2));
    const Decimal before = books::note_balance(data::pad(nomor, 20));
    data::close_all();
    ASSERT_GT(before, money("1000"));

    enter_receipt(pay);
    ledger::LN();
    EXPECT_FALSE(vs.term->exhausted()) << (screens.empty() ? "" : screens.back());
    EXPECT_FALSE(saw("Nomor belum didata")) << nomor;

    ASSERT_TRUE(books::open_giro(books::GIRO2));
    EXPECT_EQ(books::note_balance(data::pad(nomor, 20)), before - money("1000")) << nomor << " " << nota;
    data::close_all();
    const auto used = records(path("GIRO"), [&](storage::WorkArea& a) {
        return trimmed(a.str("NOMOR")) == nomor && a.str("FORM") == "GIRO-" && trimmed(a.str("JURNAL")) == nota &&
               a.num("KREDIT") == money("1000");
    });
    EXPECT_EQ(used.size(), 1u) << nomor << " " << nota;
}

TEST_F(ClosingTest, AReceiptUsesAGiroRemainderCarriedByTheClosing) {
    exchange::PurgeCounts c;
    ASSERT_TRUE(exchange::year_end_purge(cutoff, &c));
    // The closing's balance rows are the head of the new register.
    receipt_on_a_carried_giro([&](storage::WorkArea& g) {
        return g.recno() <= static_cast<std::uint32_t>(c.giros_carried) && g.str("FORM") == "GIRO+";
    });
}

TEST_F(ClosingTest, AReceiptUsesAGiroRemainderCarriedByTheRegisterPurge) {
    ASSERT_TRUE(giro::PURGE_GIRO(cutoff).ok);
    receipt_on_a_carried_giro([](storage::WorkArea& g) { return g.raw("FORM") == books::kGiroCarried; });
}

// The opening balances and the closing carry the same balances, each to its own bound.
TEST_F(ClosingTest, OpeningBalancesAgreeWithTheBalancesTheClosingCarries) {
    ASSERT_TRUE(exchange::build_opening_balances(cutoff.add_days(-1)));
    std::map<std::string, Decimal> opening;
    {
        storage::Workspace w;
        auto& a = w.use(master + "/SO_PIUT.DBF", "S");
        for (a.go_top(); !a.eof(); a.skip())
            opening[std::string(a.raw("RELASI")) + a.str("KDCB") + a.str("SALES") + a.str("TIPE")] = a.num("SALDO");
    }
    ASSERT_TRUE(exchange::year_end_purge(cutoff));
    std::map<std::string, Decimal> carried;
    {
        storage::Workspace w;
        auto& a = w.use(path("PIUTANG"), "P");
        for (a.go_top(); !a.eof(); a.skip()) {
            if (!trimmed(a.str("KTR")).starts_with("TTP-BUKU")) continue;
            const std::string k = std::string(a.raw("RELASI")) + a.str("KDCB") + a.str("SALES") + a.str("TIPE");
            carried.try_emplace(k, Decimal(0, 2)).first->second += a.num("DEBET") - a.num("KREDIT");
        }
    }
    EXPECT_GT(carried.size(), 5u);
    EXPECT_EQ(opening, carried);
    // The fixture's customer: 600 + 1.00 - 250 - 200.
    EXPECT_EQ(opening[std::string("C9999    ") + "SBY   " + "S9  " + "TK"], money("151"));
}

// Another workstation has a receipt entry open (the ledger in shared use) when the
// closing starts: the closing waits for it before the backup, so the receipt saved
// meanwhile is in the backup and in the purged data alike.
TEST_F(ClosingTest, TheClosingHoldsItsTablesBeforeTheBackup) {
    testsupport::Channel opened, go;
    const pid_t child = testsupport::spawn([&] {
        if (!books::open_piutang()) return 1;
        opened.send();
        go.recv();  // the closing is waiting for the ledger
        auto& p = *data::ws().current();
        if (!data::APP_REC(p)) return 2;
        p.put("RELASI", "C9999");
        p.put("KDCB", "SBY");
        p.put("NOTA", "Z-PART");
        p.put("FORM", "PIUT-");
        p.put("TT", "S777777");
        p.put("TANGGAL", ymd(2024, 3, 14));
        p.put("KREDIT", money("50"));
        p.flush();
        p.unlock_record();
        data::close_all();
        return 0;
    });
    ASSERT_EQ(opened.recv(), '!');
    const Purge run = purge_while_held(child, go);
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.waited);
    auto receipt = [](storage::WorkArea& a) { return trimmed(a.str("TT")) == "S777777"; };
    EXPECT_EQ(records(gen + "/2023/PIUTANG.DBF", receipt).size(), 1u);
    EXPECT_EQ(records(path("PIUTANG"), receipt).size(), 1u);
    ASSERT_TRUE(books::open_piutang(books::PIUTANG3));
    EXPECT_EQ(books::invoice_balance(data::pad("Z-PART", 20)), money("450"));
    data::close_all();
}

// The same with the real receipt entry: another workstation has it open on a receipt
// when the closing starts and saves it while the closing waits.
TEST_F(ClosingTest, TheClosingWaitsForAnOpenReceiptEntry) {
    const Payment pay = payment_on([](storage::WorkArea& g) { return g.str("FORM") == "GIRO+"; });
    ASSERT_FALSE(pay.nota.empty());
    testsupport::Channel opened, go;
    const pid_t child = testsupport::spawn([&] {
        bool told = false;
        screen::scr().set_idle_hook([&](std::chrono::milliseconds) {
            if (!told) {
                told = true;
                opened.send();  // the receipt is on the screen, its tables open
                go.recv();      // the closing is waiting
            }
            return 0;
        });
        enter_receipt(pay, [&] { pause(std::chrono::milliseconds(500)); });
        ledger::LN();
        if (!told || vs.term->exhausted()) {
            for (const auto& r : shown24) std::fprintf(stderr, "24: %s\n", r.c_str());
            std::fprintf(stderr, "%s\n", screens.empty() ? "" : screens.back().c_str());
            return 3;
        }
        return 0;
    });
    ASSERT_EQ(opened.recv(), '!');
    const Purge run = purge_while_held(child, go);
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.waited);
    // The receipt's line and its use of the giro are in the backup and in the purged data.
    auto line = [&](storage::WorkArea& a) { return trimmed(a.str("NOTA")) == pay.nota && trimmed(a.str("ID")) == "BS"; };
    auto use = [&](storage::WorkArea& a) {
        return trimmed(a.str("NOMOR")) == pay.nomor && a.str("FORM") == "GIRO-" && a.num("KREDIT") == money("1000") &&
               a.date("TANGGAL") == ymd(2024, 3, 15);
    };
    EXPECT_EQ(records(gen + "/2023/TT_DTL.DBF", line).size(), 1u);
    EXPECT_EQ(records(path("TT_DTL"), line), records(gen + "/2023/TT_DTL.DBF", line));
    EXPECT_EQ(records(gen + "/2023/GIRO.DBF", use).size(), 1u);
    EXPECT_EQ(records(path("GIRO"), use).size(), 1u);
}

TEST_F(ClosingTest, RunningThePurgeAgainWithTheSameCutOffChangesNothing) {
    ASSERT_TRUE(exchange::year_end_purge(cutoff));
    std::map<std::string, std::vector<std::string>> first;
    for (const auto& t : exchange::purge_tables()) first[t] = records(path(t.c_str()));
    ASSERT_TRUE(exchange::year_end_purge(cutoff));
    // Balance rows are dated like their invoices and carried again as the same balances.
    for (const auto& t : exchange::purge_tables()) EXPECT_EQ(records(path(t.c_str())), first[t]) << t;
}

TEST_F(ClosingTest, AFailedWriteAnywhereLeavesTheTablesWhole) {
    const auto before = snapshot(master);
    // Count the writes of a whole purge into the new tables, then fail a few of them.
    long writes = 0;
    {
        storage::set_write_fault_hook([&](const std::string& p, std::size_t n) {
            if (p.find("TTPBUKU.TMP") != std::string::npos) ++writes;
            return n;
        });
        // A dry run on a copy of the directory.
        const std::string copy = dir.path() + "/copy";
        fs::copy(gen, copy, fs::copy_options::recursive);
        const std::string keep = data::g().STP[13];
        data::g().STP[13] = copy + "/" + datagen::kMasterDir;
        data::g().DRVDATA = copy + "/";
        ASSERT_TRUE(exchange::year_end_purge(cutoff));
        data::g().STP[13] = keep;
        data::g().DRVDATA = gen + "/";
        storage::set_write_fault_hook({});
    }
    ASSERT_GT(writes, 100);
    for (long fail_at : {1L, 7L, writes / 3, writes / 2, writes - 1}) {
        long seen = 0;
        storage::set_write_fault_hook([&](const std::string& p, std::size_t n) -> std::size_t {
            if (p.find("TTPBUKU.TMP") == std::string::npos) return n;
            return ++seen == fail_at ? n / 2 : n;
        });
        shown24.clear();
        EXPECT_FALSE(exchange::year_end_purge(cutoff)) << fail_at;
        storage::set_write_fault_hook({});
        EXPECT_TRUE(saw24("Tutup buku gagal, data tidak berubah")) << fail_at;
        const auto now = snapshot(master);
        EXPECT_EQ(now.size(), before.size()) << fail_at;
        for (const auto& [name, bytes] : before) EXPECT_EQ(now.count(name) ? now.at(name) : "", bytes) << name;
        EXPECT_FALSE(fs::exists(master + "/TTPBUKU.TMP"));
    }
}

TEST_F(ClosingTest, APurgeKilledAmongItsRenamesIsFinishedByTheNextProgram) {
    const std::string saved = dir.path() + "/saved";
    fs::copy(master, saved, fs::copy_options::recursive);
    int renames = 0;
    storage::set_rename_hook([&](const std::string&, const std::string&) { ++renames; });
    ASSERT_TRUE(exchange::year_end_purge(cutoff));
    storage::set_rename_hook({});
    const auto after = snapshot(master);
    ASSERT_GT(renames, 3);
    // The first, a middle and the last step (every step of a replacement is in the
    // storage tests; a purge takes a while).
    for (int k : {1, renames / 2, renames}) {
        fs::remove_all(master);
        fs::copy(saved, master, fs::copy_options::recursive);
        pid_t child = testsupport::spawn([&] {
            int seen = 0;
            storage::set_rename_hook([&](const std::string&, const std::string&) {
                if (++seen == k) ::raise(SIGKILL);
            });
            exchange::year_end_purge(cutoff);
            return 0;
        });
        EXPECT_EQ(testsupport::wait_exit(child), -SIGKILL) << k;
        // The next program in the directory finishes the swap before anything is read.
        storage::remove_stale_temporaries(master);
        EXPECT_EQ(snapshot(master), after) << "killed before step " << k;
        EXPECT_FALSE(fs::exists(master + "/TTPBUKU.TMP")) << k;
        if (HasFailure()) break;
    }
}

TEST_F(ClosingTest, ATableHeldByAnotherWorkstationStopsThePurgeBeforeAnyChange) {
    const auto before = snapshot(master);
    storage::Workspace other;
    other.use(path("TT_DTL"), "X");
    keys({screen::key::Esc});  // give up waiting for the exclusive open
    EXPECT_FALSE(exchange::year_end_purge(cutoff));
    other.close_all();
    EXPECT_EQ(snapshot(master), before);
}

TEST_F(ClosingTest, MissingCrossBranchTableStopsThePurgeBeforeAnyChange) {
    fs::remove(master + "/CR_DOC4.DBF");
    const auto before = snapshot(master);
    EXPECT_FALSE(exchange::year_end_purge(cutoff));
    EXPECT_EQ(snapshot(master), before);
}

TEST_F(ClosingTest, NextProcessDateOnlyOnceTheNextMonthHasBegun) {
    struct Case {
        Date process, today;
        std::optional<Date> next;
    };
    for (const Case& k : {Case{ymd(2024, 3, 31), ymd(2024, 3, 31), std::nullopt},
                          Case{ymd(2024, 3, 31), ymd(2024, 4, 1), ymd(2024, 4, 30)},
                          Case{ymd(2024, 1, 31), ymd(2024, 6, 1), ymd(2024, 2, 29)},
                          Case{ymd(2023, 12, 31), ymd(2024, 1, 1), ymd(2024, 1, 31)},
                          Case{ymd(2024, 3, 15), ymd(2024, 3, 16), ymd(2024, 3, 31)}})
        EXPECT_EQ(exchange::next_process_date(k.process, k.today), k.next) << k.process.dmy();
}

TEST_F(ClosingTest, MonthlyClosingRewritesTheActivePeriodOnly) {
    const std::string logsetup = gen + "/LOGSETUP.DBF";
    auto budgets = [&] {
        storage::Workspace w;
        auto& a = w.use(logsetup, "L");
        std::vector<std::string> out;
        for (a.go_top(); !a.eof(); a.skip()) out.emplace_back(a.raw("BUDGET"));
        return out;
    };
    const auto before = budgets();
    ASSERT_EQ(before.size(), 2u);
    const data::Budget old = data::parse_budget(before[1]);
    ASSERT_TRUE(exchange::close_month(ymd(2024, 4, 30)));
    const auto after = budgets();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], data::format_budget(old.limit, ymd(2024, 4, 30), old.hari_batas, old.hari_cetak, old.batas_tt));
    EXPECT_EQ(after[1].substr(10, 10), "30-04-2024");
    EXPECT_EQ(data::g().ZTGPROSES, ymd(2024, 4, 30));
}

// The menu item with its login, on a run whose process month has ended.
TEST_F(ClosingTest, TtbAsksOnceTheMonthHasEndedAndMovesThePeriod) {
    using shell::PASSWORD_CODE;
    exchangetest::make_table(gen, "TRANSAK", shell::transak_fields(),
                             {{"ADM", "ADMIN", "P", "EDP", "9", "T", PASSWORD_CODE("adm")},
                              {"LOW", "LOW", "P", "EDP", "3", "T", PASSWORD_CODE("low")}},
                             {{"TRANSAK.NTX", "NIK"}});
    exchangetest::make_table(gen, "KARYAWAN", shell::karyawan_fields(), {{"ADM", "ADMIN"}, {"LOW", "LOW"}},
                             {{"KARYAWAN.NTX", "NIK"}});
    // Process date 29 February, today 15 March: March may be opened.
    data::g().ZTGPROSES = ymd(2024, 2, 29);
    text("LOW");
    keys({screen::key::Enter});
    text("low");
    keys({screen::key::Enter, screen::key::Enter});  // the refusal waits for a key
    exchange::TTB();  // refused: level 3
    EXPECT_TRUE(saw("Anda tidak berhak"));
    EXPECT_EQ(data::g().ZTGPROSES, ymd(2024, 2, 29));

    text("ADM");
    keys({screen::key::Enter});
    text("adm");
    keys({screen::key::Enter, 'Y'});
    exchange::TTB();
    EXPECT_TRUE(saw("Tutup buku harus dilakukan agar transaksi bulan : MARET 2024"));
    EXPECT_TRUE(saw("bisa diinput, koreksi bulan : PEBRUARI 2024 dan sebelumnya sudah"));
    EXPECT_EQ(data::g().ZTGPROSES, ymd(2024, 3, 31));
    EXPECT_FALSE(vs.term->exhausted());

    // March has not ended on 15 March: the closing says why it cannot run yet.
    screens.clear();
    text("ADM");
    keys({screen::key::Enter});
    text("adm");
    keys({screen::key::Enter, screen::key::Enter});
    exchange::TTB();
    EXPECT_TRUE(saw("Bulan APRIL 2024 belum mulai, tutup buku baru bisa tanggal 01-04-2024"));
    EXPECT_FALSE(saw(std::string(exchange::kTtbQuestion)));
    EXPECT_EQ(data::g().ZTGPROSES, ymd(2024, 3, 31));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(vs.term->script_empty());
}

TEST_F(ClosingTest, OpeningBalancesSumOpenInvoicesPerCustomerBranchSalesmanAndType) {
    // A fresh ledger with only the fixture's rows.
    books::create_table(master, books::piutang_layout());
    ASSERT_TRUE(books::open_piutang());
    auto& p = *data::ws().current();
    auto add = [&](const char* rel, const char* nota, const char* form, Date d, const char* debet,
                   const char* kredit) {
        ASSERT_TRUE(data::APP_REC(p));
        p.put("RELASI", rel);
        p.put("TIPE", "TK");
        p.put("SALES", "S1");
        p.put("KDCB", "SBY");
        p.put("NOTA", nota);
        p.put("FORM", form);
        p.put("TANGGAL", d);
        p.put("DEBET", money(debet));
        p.put("KREDIT", money(kredit));
        p.flush();
        p.unlock_record();
    };
    add("C1", "N1", "PIUT+", ymd(2024, 1, 5), "100", "0");
    add("C1", "N2", "PIUT+", ymd(2024, 1, 6), "80", "0");
    add("C1", "N2", "PIUT-", ymd(2024, 1, 20), "0", "30");
    add("C1", "N2", "PIUT-", ymd(2024, 2, 20), "0", "50");  // after the cut-off: not counted
    add("C2", "N3", "PIUTP", ymd(2024, 1, 5), "70", "0");   // kept elsewhere: not counted
    add("C2", "N4", "PIUT+", ymd(2024, 1, 5), "10.75", "0");
    add("C2", "N4", "PIUT-", ymd(2024, 1, 5), "0", "10");   // below 1: not counted
    add("C3", "N5", "PIUT+", ymd(2024, 2, 5), "90", "0");   // after the cut-off
    data::close_all();
    // An older SO_PIUT is replaced.
    exchangetest::make_table(master, "So_Piut", exchange::so_piut_fields(), {{"OLD", "X", "X", "X", "1"}});

    ASSERT_TRUE(exchange::build_opening_balances(ymd(2024, 1, 31)));
    storage::Workspace w;
    auto& a = w.use(master + "/SO_PIUT.DBF", "S");
    a.set_index(master + "/SO_PIUT1.NTX");
    std::vector<std::string> rows;
    for (a.go_top(); !a.eof(); a.skip())
        rows.push_back(trimmed(a.str("RELASI")) + "|" + trimmed(a.str("KDCB")) + "|" + trimmed(a.str("SALES")) + "|" +
                       trimmed(a.str("TIPE")) + "|" + a.num("SALDO").to_string());
    EXPECT_EQ(rows, (std::vector<std::string>{"C1|SBY|S1|TK|150.00"}));
    w.close_all();
    ASSERT_TRUE(data::OPEN_SETUP());
    EXPECT_EQ(data::SETUP_VALUE(books::kPosSaldo), "31-01-2024");
    data::close_all();
}

}  // namespace

namespace {

TEST_F(ClosingTest, WithoutABackupNothingIsPurged) {
    // A file where the backup directory should be made.
    testsupport::write_file(gen + "/2023", "not a directory");
    const auto before = snapshot(master);
    keys({screen::key::Enter});
    EXPECT_FALSE(exchange::year_end_purge(cutoff));
    EXPECT_EQ(snapshot(master), before);
}

// The menu item with its login, the cut-off form and the alert.
TEST_F(ClosingTest, TutupAsksTheCutOffAndPurgesAfterProse) {
    using shell::PASSWORD_CODE;
    exchangetest::make_table(gen, "TRANSAK", shell::transak_fields(),
                             {{"ADM", "ADMIN", "P", "EDP", "9", "T", PASSWORD_CODE("adm")}}, {{"TRANSAK.NTX", "NIK"}});
    exchangetest::make_table(gen, "KARYAWAN", shell::karyawan_fields(), {{"ADM", "ADMIN"}}, {{"KARYAWAN.NTX", "NIK"}});
    data::g().STP14 = ymd(2026, 5, 4);
    const auto before = records(path("PIUTANG"));
    // Cancelled at the alert: nothing happens.
    text("ADM");
    keys({screen::key::Enter});
    text("adm");
    keys({screen::key::Enter, screen::key::Enter, 'B'});
    exchange::TUTUP();
    EXPECT_TRUE(saw("*MENGHAPUS DATA PIUTANG YANG SUDAH LUNAS*"));
    EXPECT_TRUE(saw("01-01-2024"));  // two years before the start year
    EXPECT_TRUE(saw("data sebelumnya akan dibakup kedirektory : " + gen + "/2023"));
    EXPECT_EQ(records(path("PIUTANG")), before);

    text("ADM");
    keys({screen::key::Enter});
    text("adm");
    keys({screen::key::Enter, screen::key::Enter, 'P', screen::key::Enter});
    exchange::TUTUP();
    EXPECT_NE(records(path("PIUTANG")), before);
    EXPECT_TRUE(fs::is_directory(gen + "/2023"));
    EXPECT_FALSE(vs.term->exhausted());
}

}  // namespace
