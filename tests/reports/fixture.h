/*
 * Gives the report tests a shared receivables ledger and the master tables it refers to.
 * fixture_rows() lists the ledger rows as text. ReportsTest::SetUp writes the customer, settings,
 * type and outlet-group tables, then write_ledger() creates the ledger table, attaches its indexes
 * and appends those rows in order. The small width helpers build the fixed-width pieces that
 * expected report lines are compared against. put_text stores a text value according to the
 * column's type.
 */
#pragma once
// A small ledger for the report tests: five customers, invoices of several types,
// payments before and after the cut-off, a "PIUTP" row, rows of three companies and
// an invoice whose balance is below one rupiah.
#include <string>
#include <vector>

#include "books/ledger.h"
#include "shell/shell_fixture.h"
#include "storage/workarea.h"

namespace reportsfx {

using storage::FieldDef;

// One ledger row as text, stored field by field by write_ledger. Dates are "YYYYMMDD", or empty
// for no date, and amounts must parse as decimals. FORM is stored as given: PIUT+, PIUT-, PIUTP or
// PIUT0.
struct LedgerRow {
    const char* relasi;
    const char* tipe;
    const char* tanggal;
    const char* nota;
    const char* sales;
    const char* tt;
    const char* ktr;
    const char* debet;
    const char* kredit;
    const char* tempo;
    const char* nomor;
    const char* giro;
    const char* code_id;
    const char* form;
};

// The rows are built on the first call and then shared by reference with every caller. Record
// order is the order listed.
inline const std::vector<LedgerRow>& fixture_rows() {
    // Worked balances: C001's N1 (1,000,000.00) is paid off by 400,000.00 + 100,000.00 +
    // 500,000.00, the last on 05-04-2024. C002's M3 is 120.00 less a 119.40 return, leaving 0.60.
    // P2's 100.00 return of C004 carries note P2, not P1.
    static const std::vector<LedgerRow> rows = {
        {"C001", "A1", "20240115", "N1", "S01", "", "", "1000000.00", "0", "20240214", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240210", "N1", "S01", "T000001", "BG BAYAR GIRO", "0", "400000.00", "20240220", "GR-001",
         "20240220", "01", "PIUT-"},
        {"C001", "A1", "20240310", "N1", "S01", "T000002", "TN TUNAI", "0", "100000.00", "", "", "", "01", "PIUT-"},
        {"C001", "A1", "20240405", "N1", "S01", "T000003", "TN TUNAI", "0", "500000.00", "", "", "", "01", "PIUT-"},
        {"C001", "K ", "20240305", "N2", "S02", "", "", "250000.50", "0", "20240404", "", "", "01", "PIUT+"},
        {"C001", "B ", "20231001", "N3", "S01", "", "", "75000.00", "0", "20231031", "", "", "01", "PIUT+"},
        {"C002", "KS", "20240201", "M1", "S01", "", "", "300000.00", "0", "20240302", "", "", "02", "PIUT+"},
        {"C002", "A1", "20240312", "M2", "S01", "", "", "50000.00", "0", "20240411", "", "", "02", "PIUTP"},
        {"C002", "A1", "20240320", "M3", "S02", "", "", "120.00", "0", "20240419", "", "", "02", "PIUT+"},
        {"C002", "A1", "20240325", "M3", "S02", "JB001", "RT RETUR", "0", "119.40", "", "", "", "02", "PIUT0"},
        {"C003", "A1", "20240315", "X1", "S03", "", "", "10000.00", "0", "20240414", "", "", "03", "PIUT+"},
        {"C004", "A1", "20240301", "P1", "S01", "", "", "100.00", "0", "20240331", "", "", "01", "PIUT+"},
        {"C004", "A1", "20240302", "P2", "S01", "J2", "RT RETUR", "0", "100.00", "", "", "", "01", "PIUT0"},
    };
    return rows;
}

class ReportsTest : public shellcore::ShellCoreTest {
protected:
    // The base SetUp runs first. Each master table is then written under data as a name, a list of
    // (field, type, width), its rows and its (index file, key) pairs. The ledger is written last.
    void SetUp() override {
        ShellCoreTest::SetUp();
        using shellcore::make_table;
        // C005 has no ledger rows.
        make_table(data, "RELASI", {{"RELASI", 'C', 9}, {"NAMA", 'C', 40}, {"KOTA", 'C', 20}},
                   {{"C001", "TOKO ABADI", "JAKARTA"},
                    {"C002", "CV BARU", "BANDUNG"},
                    {"C003", "UD CERIA", "SURABAYA"},
                    {"C004", "PT DUA", "MEDAN"},
                    {"C005", "TANPA MUTASI", "BOGOR"}},
                   {{"RELASI.NTX", "RELASI"}});
        make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                   {{"\xFD" "BG", "1BILYET GIRO MASUKXYZ"}, {"\xFD" "RT", "3RETUR PENJUALAN"}},
                   {{"SETUP.NTX", "SETUP"}});
        // GENERAL gets no rows, only its index.
        make_table(data, "GENERAL", {{"SETUP", 'C', 10}, {"KET", 'C', 60}}, {}, {{"GENERAL.NTX", "SETUP"}});
        make_table(data, "TIPE", {{"TIPE", 'C', 2}, {"NAMA", 'C', 30}}, {{"A1", "UMUM"}}, {{"TIPE.NTX", "TIPE"}});
        // G2 is stored before G1, so a listing in key order has to go through the index.
        make_table(data, "OTL_GRP", {{"KODE", 'C', 9}, {"NAMA", 'C', 30}},
                   {{"G2", "GROUP DUA"}, {"G1", "GROUP SATU"}}, {{"OTL_GRP.NTX", "KODE"}});
        // C001 belongs to both groups, and G2 also names C009, which has no customer record. The
        // second index keys the table by member.
        make_table(data, "OTL_MBR", {{"KODE", 'C', 9}, {"MEMBER", 'C', 9}, {"NAMA", 'C', 30}},
                   {{"G1", "C004", ""}, {"G1", "C001", ""}, {"G2", "C001", ""}, {"G2", "C009", ""}},
                   {{"OTL_MBR.NTX", "KODE"}, {"OTL_MBR2.NTX", "MEMBER"}});
        write_ledger(fixture_rows());
    }

    // Creates the ledger table from books::piutang_layout() and opens it as area P. Every index of
    // the layout is attached before the first append, so each row is indexed as it is written. The
    // workspace is then closed, so tests open the ledger themselves.
    void write_ledger(const std::vector<LedgerRow>& rows) {
        const books::TableLayout& desc = books::piutang_layout();
        std::string path = books::create_table(data, desc);
        storage::Workspace w;
        storage::WorkArea& a = w.use(path, "P", true);
        for (const auto& ix : desc.indexes) a.set_index(data + "/" + ix.file + ".NTX");
        for (const LedgerRow& r : rows) {
            a.append_blank();
            a.put("RELASI", r.relasi);
            a.put("TIPE", r.tipe);
            a.put("TANGGAL", date(r.tanggal));
            a.put("NOTA", r.nota);
            a.put("SALES", r.sales);
            a.put("TT", r.tt);
            a.put("KTR", r.ktr);
            // Both amounts are dereferenced without a check, so each must be a valid decimal such
            // as "0" or "250000.50".
            a.put("DEBET", *storage::Decimal::parse(r.debet));
            a.put("KREDIT", *storage::Decimal::parse(r.kredit));
            a.put("TEMPO", date(r.tempo));
            a.put("NOMOR", r.nomor);
            a.put("GIRO", date(r.giro));
            a.put("CODE_ID", r.code_id);
            a.put("FORM", r.form);
            // Each row is flushed before the next append_blank.
            a.flush();
        }
        w.close_all();
    }

    // An empty string and a string that does not parse both give the empty Date.
    static storage::Date date(const char* s) {
        return *s ? storage::Date::from_dtos(s).value_or(storage::Date{}) : storage::Date{};
    }
    // The result of from_ymd is dereferenced unchecked, so callers must pass a real calendar date.
    static storage::Date ymd(int y, int m, int d) { return *storage::Date::from_ymd(y, m, d); }
};

// Fixed-width pieces of expected lines.
// Puts a field given as text: numbers "123.45", dates "YYYYMMDD", logicals "T".
inline void put_text(storage::WorkArea& a, const std::string& name, const std::string& v) {
    // Finds the field by name and stores the value by column type. 'N' parses a decimal, which
    // must parse. 'D' gives the empty Date for empty or bad text. 'L' is true only for exactly
    // "T". Anything else is stored as text.
    const int fi = a.field(name);
    switch (a.table().fields()[static_cast<std::size_t>(fi)].type) {
        case 'N': a.put(fi, *storage::Decimal::parse(v)); break;
        case 'D': a.put(fi, storage::Date::from_dtos(v).value_or(storage::Date{})); break;
        case 'L': a.put(fi, v == "T"); break;
        default: a.put(fi, v);
    }
}

inline std::string sp(std::size_t n) { return std::string(n, ' '); }
// ra below returns text wider than its width unchanged, while la cuts it: ra("350,000.00", 4)
// stays whole, and la("JAKARTA", 4) is "JAKA".
inline std::string ch(std::size_t n, char c) { return std::string(n, c); }
// The text right-aligned in the width.
inline std::string ra(const std::string& s, std::size_t w) { return s.size() >= w ? s : sp(w - s.size()) + s; }
// The text padded on the right to the width.
inline std::string la(const std::string& s, std::size_t w) { return s.size() >= w ? s.substr(0, w) : s + sp(w - s.size()); }

}  // namespace reportsfx
