// Every index file of the system's table of tables, built over generated rows; and a
// long randomized run of changes against an in-memory model.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "data/fields.h"
#include "data/index_table.h"
#include "storage/error.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "storage/workarea.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::TempDir;

namespace {

using data::fields::C;
using data::fields::D;
using data::fields::L;
using data::fields::N;

// The fields given generated rows for every table of the table of tables; the index
// files and keys are the program's own (data/index_table.h).
std::map<std::string_view, std::vector<FieldDef>> table_fields() {
    std::vector<FieldDef> piutang = {C("RELASI", 9),  C("TIPE", 2),    D("TANGGAL"),     C("NOTA", 20),     C("SALES", 4),
                                     C("KDCB", 6),    C("TT", 7),      C("KTR", 20),     N("DEBET", 16, 2), N("KREDIT", 16, 2),
                                     D("TEMPO"),      C("NOMOR", 20),  D("GIRO"),        D("CECKING"),      C("CODE_ID", 4),
                                     C("OPERATOR", 10), C("FORM", 5), C("PAJAK", 7),   C("URUT", 3),      C("JURNAL", 20),
                                     D("TG_JURNAL"),  C("ACCOUNT", 10)};
    std::vector<FieldDef> giro = {C("FORM", 5),     C("NOMOR", 20),   C("KDCB", 6),       C("TT", 7),     C("RELASI", 9),
                                  C("ACCOUNT", 10), D("TANGGAL"),     D("TG_TERIMA"),     C("KET", 20),   N("DEBET", 16, 2),
                                  N("KREDIT", 16, 2), D("AUDIT"),     C("CODE_ID", 4),    C("OPERATOR", 10), L("REALISASI"),
                                  C("JURNAL", 20),  D("TG_JURNAL")};
    return {
        {"LOGSETUP", {C("LOGEDPATH", 35), D("LOGEDDATE"), L("DEFAULT"), C("BUDGET", 35)}},
        {"SETUP", {C("SETUP", 10), C("KET", 60)}},
        {"TRANSAK", {C("NIK", 10), C("NAMA", 30), C("LEVEL", 1)}},
        {"PIUTANG", piutang},
        {"GIRO", giro},
        {"GIRO_PI", {C("NOMOR", 20), C("PRO_IN", 20), C("RELASI", 9), N("NILAI_PRO", 16, 2)}},
        {"GIRO_RL", {C("NOMOR", 20), C("RELASI", 9), N("NILAI", 16, 2)}},
        {"TT_HDR", {C("KDCB", 6), C("TT", 7), D("TANGGAL"), D("CECKING"), C("OPERATOR", 10), L("CETAK")}},
        {"TT_DTL",
         {C("KDCB", 6), C("TT", 7), C("CODE_ID", 4), C("NOTA", 20), C("ID", 2), C("KTR", 20), C("NOMOR", 20), D("GIRO"),
          N("KREDIT", 16, 2), C("URUT", 3)}},
        {"TT_TN", {C("KDCB", 6), C("TT", 7), C("NOTA", 20), C("RELASI", 9), D("TANGGAL"), N("KREDIT", 16, 2)}},
        {"KWIT_1", {C("NOMOR", 10), C("RELASI", 9), D("TANGGAL")}},
        {"KWIT_2", {C("NOMOR", 10), C("NOTA", 20), C("FORM", 5)}},
        {"FREECH1", {C("NOMOR", 10), D("TANGGAL"), C("RELASI", 9)}},
        {"FREECH2", {C("NOMOR", 10), C("NO_SJ", 20), D("TG_SJ"), N("N_INCLUDE", 16, 2)}},
        {"TAGIHAN", {C("NOMOR", 10), C("FORM", 5), C("CODE_ID", 4), C("RELASI", 9), C("NOTA", 20), D("TANGGAL")}},
        {"TITIPAN", {C("RELASI", 9), C("NOMOR", 20), D("TANGGAL"), C("NOTA", 20)}},
        {"POTT_BPT",
         {C("NOMOR", 10), C("KDCB", 6), D("TANGGAL"), C("NOTA", 20), C("KDTT", 2), N("TARIF", 6, 2), N("NILAI", 12, 2)}},
        {"POTT_HDR", {C("NOMOR", 7), D("TANGGAL"), C("RELASI", 9)}},
        {"POTT_DTL", {C("NOMOR", 7), C("NOTA", 20), C("KDTT", 2), N("POTONGAN", 12, 2)}},
        {"CR_DOC1", {C("INVOICE", 20), C("RELASI", 9), D("TANGGAL")}},
        {"CR_DOC2", {C("INVOICE", 20), C("KODE", 10), N("KELUAR", 9, 0)}},
        {"CR_DOC4", {C("FORM", 5), C("INVOICE", 15), C("NOMOR", 10), C("NO_SJ", 20), D("TANGGAL"), C("RELASI", 9)}},
    };
}

// Deterministic row values: few distinct values per field so that keys repeat.
void fill_row(WorkArea& a, const std::vector<FieldDef>& fields, std::mt19937& rng) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        int v = static_cast<int>(rng() % 23);
        switch (f.type) {
        case 'C': {
            std::string s = f.name.substr(0, 2) + std::to_string(v * 37 % 101);
            if (v == 0) s.clear();  // some blanks
            a.put(static_cast<int>(i), s);
            break;
        }
        case 'D':
            a.put(static_cast<int>(i), v == 0 ? Date() : Date::from_ymd(2020 + v % 5, 1 + v % 12, 1 + v)->add_days(0));
            break;
        case 'N':
            a.put(static_cast<int>(i), Decimal(v * 1234, f.decimals));
            break;
        case 'L':
            a.put(static_cast<int>(i), v % 2 == 0);
            break;
        }
    }
}

}  // namespace

// Per table: 400 generated rows with every 17th deleted, then each of the table's index files from
// kTables is built and checked, rows are changed with all of them open, and the table and files
// are checked on disk.
TEST(IndexTable, AllFiftySevenIndexFilesBuildSound) {
    TempDir dir;
    const auto fields = table_fields();
    std::size_t built = 0;
    // A fixed seed gives the same rows on every run, so a failure can be repeated.
    std::mt19937 rng(1112);
    for (const auto& t : data::index_table::kTables) {
        const std::string table(t.name);
        // Every table in kTables needs an entry in table_fields(); the message names the first one
        // missing.
        ASSERT_TRUE(fields.count(t.name)) << table;
        const std::vector<FieldDef>& tf = fields.at(t.name);
        std::string path = Table::create(dir.file(table), tf);
        Workspace ws;
        WorkArea& a = ws.use(path, "", true);
        for (int r = 0; r < 400; ++r) {
            a.append_blank();
            fill_row(a, tf, rng);
            // r = 0, 17, …, 391 makes 24 deleted records; the 400 build steps expected below count
            // them too.
            if (r % 17 == 0) a.delete_record();
        }
        a.flush();
        std::vector<std::string> files;
        for (const auto& ix : t.keys) {
            std::uint32_t steps = 0;
            // The progress callback's arguments are ignored; only the number of calls is checked.
            a.create_index(dir.file(std::string(ix.file)), ix.expr, {}, false, [&](std::uint32_t, std::uint32_t) { ++steps; });
            EXPECT_EQ(steps, 400u) << ix.file;
            // The test expects the index just built to be the current order, so its header and
            // path are read through a.order().
            EXPECT_EQ(a.index(a.order()).header().key_expr, ix.expr);
            files.push_back(a.index_path(a.order()));
            // The file name is upper-cased and given the .NTX ending, e.g. "ab1" becomes
            // "AB1.NTX".
            EXPECT_EQ(std::filesystem::path(files.back()).filename().string(),
                      [&] {
                          std::string u(ix.file);
                          for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                          return u + ".NTX";
                      }());
            ++built;
        }
        // Change rows through the area so that every index has to follow.
        a.set_order(1);
        // r = 1, 8, …, 400 rewrites 58 records, each time with fresh random values in every field.
        for (int r = 1; r <= 400; r += 7) {
            a.go_to(static_cast<std::uint32_t>(r));
            fill_row(a, tf, rng);
        }
        a.append_blank();
        fill_row(a, tf, rng);
        // All files are closed before integrity_check reads them from disk.
        ws.close_all();
        auto problems = integrity_check(path, files);
        EXPECT_TRUE(problems.empty()) << table << ": " << (problems.empty() ? "" : problems[0]);
    }
    // 57 is the total of key entries over all tables in kTables.
    EXPECT_EQ(built, 57u);
}

// Three indexes, one of them conditional, are kept through 100000 random appends, changes, deletes
// and recalls, and compared entry by entry with keys rebuilt from a plain vector of rows.
TEST(IndexTable, RandomizedChangesAgainstAModel) {
    TempDir dir;
    std::string path = Table::create(dir.file("RND"), {C("RELASI", 9), C("NOTA", 12), D("TANGGAL"), N("DEBET", 10, 2)});
    Workspace ws;
    // With deleted records shown, deletes and recalls leave every entry in place, so the model
    // keeps no deleted flag.
    ws.set_hide_deleted(false);
    WorkArea& a = ws.use(path);
    a.create_index(dir.file("RND1"), "RELASI+NOTA+DTOS(TANGGAL)");
    a.create_index(dir.file("RND2"), "DTOS(TANGGAL)+NOTA");
    // The condition matches model.debet > 50000 in expected(3), because DEBET holds cents with two
    // decimals.
    a.create_index(dir.file("RND3"), "NOTA", "DEBET > 500");
    struct Row {
        std::string relasi, nota;
        Date tanggal;
        std::int64_t debet = 0;  // cents
    };
    std::vector<Row> model;
    std::mt19937 rng(20240601);
    auto rel = [&] { return "C" + std::to_string(rng() % 300); };
    auto nota = [&] { return "N" + std::to_string(rng() % 5000); };
    auto tgl = [&] { return Date::from_ymd(2020, 1, 1)->add_days(static_cast<int>(rng() % 2000)); };
    // Pads to the field width, e.g. pad("C17", 9) gives "C17" and six spaces; generated values are
    // at most five characters, so nothing is cut.
    auto pad = [](std::string s, std::size_t w) {
        s.resize(w, ' ');
        return s;
    };
    // The pairs are sorted by key, then by record number, so rows with equal keys must come in
    // record order in the index walk as well.
    auto expected = [&](int which) {
        std::vector<std::pair<std::string, std::uint32_t>> v;
        for (std::size_t i = 0; i < model.size(); ++i) {
            const Row& r = model[i];
            std::uint32_t recno = static_cast<std::uint32_t>(i + 1);
            if (which == 1) v.emplace_back(pad(r.relasi, 9) + pad(r.nota, 12) + r.tanggal.dtos(), recno);
            if (which == 2) v.emplace_back(r.tanggal.dtos() + pad(r.nota, 12), recno);
            if (which == 3 && r.debet > 50000) v.emplace_back(pad(r.nota, 12), recno);
        }
        std::sort(v.begin(), v.end());
        return v;
    };
    // Every other thousand changes run in one transaction, as a bulk caller's do; the
    // others each commit on its own, as a clerk's do.
    std::unique_ptr<Transaction> tx;
    // The area is flushed before the commit so that its pending writes belong to the transaction.
    auto end_tx = [&] {
        a.flush();
        if (tx) tx->commit();
        tx.reset();
    };
    // Any open transaction is ended first, so each check sees committed data.
    auto checkpoint = [&](int op) {
        end_tx();
        a.flush();
        for (int which = 1; which <= 3; ++which) {
            std::vector<std::pair<std::string, std::uint32_t>> got;
            a.index(which).walk([&](const NtxEntry& e) { got.emplace_back(e.key, e.recno); });
            ASSERT_EQ(got, expected(which)) << "index " << which << " after " << op << " operations";
        }
    };
    const int kOps = 100000;
    for (int op = 1; op <= kOps; ++op) {
        // Operations 1000 to 1999, 3000 to 3999 and so on run inside one transaction; e.g. op 1000
        // opens it and op 2000 commits it.
        if ((op / 1000) % 2 == 1) {
            if (!tx) tx = std::make_unique<Transaction>();
        } else if (tx) {
            end_tx();
        }
        // kind 0–29 appends (30%), 30–79 changes a field (50%), 80–91 deletes (12%), 92–99 recalls
        // (8%); an empty model always appends.
        unsigned kind = rng() % 100;
        if (kind < 30 || model.empty()) {
            Row r{rel(), nota(), tgl(), static_cast<std::int64_t>(rng() % 100000)};
            a.append_blank();
            a.put("RELASI", r.relasi);
            a.put("NOTA", r.nota);
            a.put("TANGGAL", r.tanggal);
            a.put("DEBET", Decimal(r.debet, 2));
            a.unlock_record();
            model.push_back(r);
            continue;
        }
        // Record numbers run from 1 to model.size(), and model[recno - 1] is that record's row.
        std::uint32_t recno = static_cast<std::uint32_t>(rng() % model.size() + 1);
        Row& m = model[recno - 1];
        a.go_to(recno);
        if (kind < 80) {
            a.lock_record();
            switch (rng() % 4) {
            case 0:
                m.relasi = rel();
                a.put("RELASI", m.relasi);
                break;
            case 1:
                m.nota = nota();
                a.put("NOTA", m.nota);
                break;
            case 2:
                m.tanggal = tgl();
                a.put("TANGGAL", m.tanggal);
                break;
            default:
                m.debet = static_cast<std::int64_t>(rng() % 100000);
                a.put("DEBET", Decimal(m.debet, 2));
                break;
            }
            // About one change in three also rewrites NOTA, so a record is changed twice before
            // its unlock or commit.
            if (rng() % 3 == 0) {  // a second change of the same record before the commit
                m.nota = nota();
                a.put("NOTA", m.nota);
            }
            a.unlock_record();
        } else if (kind < 92) {
            a.delete_record();
        } else {
            a.recall();
        }
        if (op % 20000 == 0) checkpoint(op);
        // A failed ASSERT inside checkpoint only leaves the lambda; this stops the loop as well.
        if (HasFatalFailure()) return;
    }
    // The last check also ends the final transaction, if one is open.
    checkpoint(kOps);
    // Seeks through the area agree with the model.
    a.set_order(1);
    for (int i = 0; i < 200; ++i) {
        std::size_t k = rng() % model.size();
        // The seek key is built exactly as in expected(1); equal keys from different records still
        // share RELASI, so the check below holds whichever record is found.
        ASSERT_TRUE(a.seek(pad(model[k].relasi, 9) + pad(model[k].nota, 12) + model[k].tanggal.dtos()));
        EXPECT_EQ(a.str("RELASI"), pad(model[k].relasi, 9));
    }
    ws.close_all();
    // Files are closed first so the check reads the complete table and all three indexes.
    auto problems = integrity_check(path, {dir.file("RND1.NTX"), dir.file("RND2.NTX"), dir.file("RND3.NTX")});
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << (problems.empty() ? "" : problems[0]);
}
