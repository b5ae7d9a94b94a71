/*
 * Defines the giro register GIRO and its tables GIRO_PI and GIRO_RL as layouts built on first use,
 * and opens and creates them through the shared table helpers. It also sums an instrument's debits
 * and credits by walking its rows on the GIRO2 order. The alias overloads look the work area up
 * and return zero sums when none is open, and the balance functions subtract credit from debit.
 * Two helpers position a register area: one finds or appends a FORM+NOMOR row under its lock, the
 * other looks for a use row on GIRO2 before seeking the instrument row on GIRO1.
 */
#include "books/giro_register.h"

#include "data/fields.h"
#include "data/table_access.h"

namespace books {

namespace {

using namespace data::fields;

}  // namespace

const books::TableLayout& giro_layout() {
    // Function-local static: built on the first call and returned by reference after that; the
    // index definitions are looked up by the table name.
    static const books::TableLayout s{
        "GIRO",
        {C("FORM", 5), C("NOMOR", 20), C("KDCB", 6), C("TT", 7), C("RELASI", 9), C("ACCOUNT", 10), D("TANGGAL"),
         D("TG_TERIMA"), C("KET", 20), N("DEBET", 16, 2), N("KREDIT", 16, 2), D("AUDIT"), C("CODE_ID", 4),
         C("OPERATOR", 10), L("REALISASI"), C("JURNAL", 20), D("TG_JURNAL")},
        books::index_defs("GIRO")};
    return s;
}

const books::TableLayout& giro_pi_layout() {
    static const books::TableLayout s{"GIRO_PI",
                                     {C("NOMOR", 20), C("PRO_IN", 20), C("RELASI", 9), N("NILAI_PRO", 16, 2)},
                                     books::index_defs("GIRO_PI")};
    return s;
}

const books::TableLayout& giro_rl_layout() {
    static const books::TableLayout s{"GIRO_RL",
                                     {C("NOMOR", 20), C("RELASI", 9), N("NILAI", 16, 2)},
                                     books::index_defs("GIRO_RL")};
    return s;
}

bool open_giro(int order, std::string_view alias) { return books::open_table(giro_layout(), order, alias); }
bool open_giro_pi(int order, std::string_view alias) { return books::open_table(giro_pi_layout(), order, alias); }
bool open_giro_rl(int order, std::string_view alias) { return books::open_table(giro_rl_layout(), order, alias); }

void create_giro_tables(const std::string& dir) {
    books::create_table(dir, giro_layout());
    books::create_table(dir, giro_pi_layout());
    books::create_table(dir, giro_rl_layout());
}

// A form shorter than four characters, including an empty one, compares as false.
bool is_return_kind(std::string_view form) { return form.substr(0, 4) == "RETR"; }

NoteSums note_sums(std::string_view nomor, std::string_view skip_receipt, std::string_view alias) {
    storage::WorkArea* a = data::ws().find(alias);
    return a ? note_sums(*a, nomor, skip_receipt) : NoteSums{};
}

NoteSums note_sums(storage::WorkArea& giro, std::string_view nomor, std::string_view skip_receipt) {
    NoteSums s;
    storage::WorkArea& a = giro;
    // A blank number returns zero sums without walking any rows.
    if (data::trim(nomor).empty()) return s;
    const std::string key = data::pad(nomor, books::kNomorWidth);
    // Padded to 13 characters, the KDCB width 6 plus the TT width 7, so it matches the raw KDCB
    // and TT joined below.
    const std::string skip = skip_receipt.empty() ? std::string() : data::pad(skip_receipt, 13);
    const int fd = a.field("DEBET"), fk = a.field("KREDIT");
    const int fc = a.field("KDCB"), ft = a.field("TT"), ff = a.field("FORM");
    books::walk_key(a, GIRO2, key, "NOMOR", [&] {
        // Only a row whose branch and receipt both match and whose FORM is "GIRO-" or "RETR-" is
        // skipped; a "GIRO+" row of the same receipt still counts.
        if (!skip.empty() && std::string(a.raw(fc)) + std::string(a.raw(ft)) == skip) {
            const std::string_view form = a.raw(ff);
            if (form == kGiroMinus || form == kRetrMinus) return;
        }
        s.debet += a.num(fd);
        s.kredit += a.num(fk);
    });
    return s;
}

storage::Decimal note_balance(std::string_view nomor, std::string_view skip_receipt, std::string_view alias) {
    return note_sums(nomor, skip_receipt, alias).balance();
}

storage::Decimal note_balance(storage::WorkArea& giro, std::string_view nomor, std::string_view skip_receipt) {
    return note_sums(giro, nomor, skip_receipt).balance();
}

bool lock_register_row(storage::WorkArea& a, std::string_view form, const std::string& nomor20) {
    // The key puts form straight in front of the number, so form must fill the FORM width for
    // NOMOR to line up. An existing row is only locked and returned; it is not rewritten.
    if (a.seek(std::string(form) + nomor20)) return data::LOCK_REC(a);
    // When the append fails, it returns before any field is written.
    if (!data::APP_REC(a)) return false;
    a.put("FORM", form);
    a.put("NOMOR", nomor20);
    a.put("REALISASI", true);
    return true;
}

bool seek_unused_instrument(storage::WorkArea& g, const std::string& nomor20) {
    storage::KeepOrder kept(g);
    g.set_order(GIRO2);
    // On GIRO2 the key is the number followed by the kind, the reverse of the GIRO1 key below.
    const bool used = g.seek(nomor20 + std::string(kGiroMinus));
    g.set_order(GIRO1);
    // The GIRO1 seek runs only when no use row was found; a used number returns false without
    // seeking GIRO1.
    return !used && g.seek(std::string(kGiroPlus) + nomor20);
}

}  // namespace books
