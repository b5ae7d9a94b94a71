/*
 * Builds, before each receipt test, one branch's data in fresh tables along with the session
 * values that receipt entry reads. It also gives helpers that type grid input and read customer
 * balances back. SetUp runs the base fixture first and then sets the session globals. It then
 * fills settings, customers, outlet groups, staff, giro and ledger rows, and leaves the receipt
 * tables empty. After that it writes the setup table and starts recording screens. A test that
 * edits setup_rows must call write_setup again before running the routine under test, or the table
 * keeps the old values.
 */
#pragma once
// A branch's data for the receipt entry and form: settings with payment codes and
// branches, customers in an outlet group, invoices, giros and return notes.
#include <set>

#include "ledger/receipts.h"
#include "ledger_fixture.h"
#include "screen/keys.h"

namespace ledgertest {

namespace k = screen::key;

// Derived fixtures reuse SetUp and then change setup_rows or replace whole tables with table().
class ReceiptTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        auto& st = data::g();
        // Process date and limit date are both 31-03-2024. value() assumes the literal date is
        // valid.
        st.ZTGPROSES = storage::Date::from_ymd(2024, 3, 31).value();
        st.ZTGLBATAS = storage::Date::from_ymd(2024, 3, 31).value();
        st.ZHARIBATAS = "30";
        st.MNIK = data::pad("KASIR", 10);
        st.MLEVEL = "5";
        st.MKODEP = data::pad("M", 50);
        st.PROGKODE = "M";
        // NOTTSBY must stay the last entry, because tests overwrite setup_rows.back() to move the
        // counter. With S000041 stored, a clerk's new SBY receipt is saved as S000042, as the
        // tests expect.
        setup_rows = {{FD("BS"), "1GIRO DALAM KOTA"},
                      {FD("BT"), "1TRANSFER"},
                      {FD("CS"), "2CASH"},
                      {FD("RB"), "3RETUR BARANG"},
                      {FD("DB"), "4DISKON"},
                      {FD("DK"), "4DISKON KHUSUS"},
                      {FD("DM"), "5MATERAI"},
                      {FD("DZ"), "5BIAYA LAIN"},
                      {"ISINOMORBS", ""},
                      {"ISINOMORBT", ""},
                      {"ISINOMORCS", ""},
                      {"ISINOMORRB", ""},
                      {"KHUSUS_DK", "M"},
                      {"MAXDCSB_DB", "% 10"},
                      {"MAXDCSB_DM", "+ 5000"},
                      {"CABANGSB", "SBY      SURABAYA            SURABAYA"},
                      {"CABANGML", "MLG      MALANG              MALANG"},
                      {"NOTTSBY", "S000041"}};
        // The table is created empty, and relasi() fills it and builds its index.
        make_table(data, "RELASI",
                   {{"RELASI", 'C', 9, 0}, {"NAMA", 'C', 40, 0}, {"KOTA", 'C', 20, 0}, {"SALDO", 'N', 16, 2}}, {},
                   {});
        relasi({{"C001", "TOKO MAJU JAYA", "SURABAYA", "2000000.00"},
                {"C002", "TOKO SENTOSA", "MALANG", "500000.00"},
                {"C003", "TOKO MAJU CABANG", "SIDOARJO", "0"}});
        make_table(data, "OTL_MBR", {{"KODE", 'C', 9, 0}, {"MEMBER", 'C', 9, 0}, {"NAMA", 'C', 30, 0}},
                   {{"G1", "C001", ""}, {"G1", "C003", ""}, {"G2", "C002", ""}},
                   {{"OTL_MBR.NTX", "KODE"}, {"OTL_MBR2.NTX", "MEMBER"}});
        make_table(data, "KARYAWAN", shell::karyawan_fields(), {{"KASIR", "SITI KASIR"}}, {{"KARYAWAN.NTX", "NIK"}});
        table(books::giro_rl_layout(), {{"BG006", "C002", "100000"}});
        table(books::giro_pi_layout(), {});
        // RELASI TIPE TANGGAL NOTA SALES KDCB TT KTR DEBET KREDIT TEMPO NOMOR GIRO CECKING CODE_ID OPERATOR FORM PAJAK
        table(books::piutang_layout(),
              {inv("C001", "TK", "20240301", "INV001", "SBY", "", "1000000", "0", "A01", "PIUT+", "P0001"),
               inv("C001", "TK", "20240310", "INV001", "SBY", "S000010", "0", "100000", "A01", "PIUT-", ""),
               inv("C002", "TK", "20240305", "INV002", "SBY", "", "500000", "0", "B02", "PIUT+", "P0002"),
               inv("C001", "TK", "20240301", "INV003", "SBY", "", "200000", "0", "A01", "PIUTP", ""),
               inv("C001", "TK", "20240320", "INV004", "SBY", "", "100000", "0", "A01", "PIUT+", ""),
               inv("C001", "TK", "20240301", "INV005", "MLG", "", "100000", "0", "A01", "PIUT+", ""),
               inv("C001", "TK", "20240302", "S000042", "SBY", "S000042", "300000", "0", "A01", "PIUT+", "")});
        // FORM NOMOR KDCB TT RELASI ACCOUNT TANGGAL TG_TERIMA KET DEBET KREDIT AUDIT CODE_ID OPERATOR REALISASI JURNAL
        table(books::giro_layout(), {reg("GIRO+", "BG001", "", "", "C001", "20240310", "GIRO BCA", "500000", "0", "T"),
                                  reg("GIRO-", "BG001", "SBY", "S000009", "C001", "20240311", "", "0", "100000", ""),
                                  reg("GIRO+", "BG002", "", "", "C001", "20240310", "GIRO BNI", "500000", "0", "F"),
                                  reg("GIRO+", "BG003", "", "", "C001", "20240401", "GIRO BNI", "500000", "0", "T"),
                                  reg("GIRO+", "TR001", "", "", "C001", "20240310", "TRSO BCA", "300000", "0", "T"),
                                  reg("GIRO+", "CS001", "", "", "C001", "20240310", "CSHO KAS", "300000", "0", "T"),
                                  reg("RETR+", "RB001", "", "", "C001", "20240310", "RB RETUR", "150000", "0", "T"),
                                  reg("RETR+", "RB002", "", "", "C002", "20240310", "RB RETUR", "150000", "0", "T"),
                                  reg("GIRO+", "BG004", "", "", "C002", "20240310", "GIRO BRI", "500000", "0", "T"),
                                  reg("GIRO+", "BG005", "", "", "C003", "20240310", "GIRO BRI", "500000", "0", "T"),
                                  reg("GIRO+", "BG006", "", "", "C003", "20240310", "GIRO BRI", "500000", "0", "T"),
                                  reg("GIRO0", "BG001", "SBY", "S000042", "C001", "20240312", "JURNAL", "0", "1000", "")});
        // All three receipt tables start empty, so a snapshot taken before any save holds no
        // receipts.
        table(books::tt_hdr_layout(), {});
        table(books::tt_dtl_layout(), {});
        table(books::tt_tn_layout(), {});
        // The setup table is written only after setup_rows is complete.
        write_setup();
        record_screens();
    }
    void write_setup() { setup(setup_rows); }
    // One line of the receipt grid: invoice, payment code with its number (none: the
    // number cell passed with Enter), amount and text.
    void entry_line(const char* nota, const char* code, const char* nomor, const char* amount, const char* ktr) {
        text(nota);
        keys({k::Enter});
        text(code);
        if (*nomor) text(nomor);
        keys({k::Enter});
        if (!*nomor) keys({k::Enter});
        text(amount);
        keys({k::Enter});
        text(ktr);
        keys({k::Enter});
    }
    // One grid cell: text and Enter (a two-letter code ends the cell by itself).
    void cell(const std::string& t, bool enter = true) {
        text(t);
        if (enter) keys({k::Enter});
    }
    // On INV001 a giro line (BG001, 300000) and below it a discount line (DB, 50000), each
    // taken from the copy of the line above it.
    void giro_and_discount_lines() {
        cell("INV001");
        cell("BS", false);
        cell("BG001");
        cell("300000");
        cell("GIRO BCA");
        // The new line starts as a copy of the one above. These Enters keep copied cells until the
        // payment code cell is reached.
        keys({k::Enter, k::Enter});
        cell("DB", false);
        keys({k::Enter, k::Enter});
        cell("50000");
        cell("DISKON");
    }
    // Each row must hold four strings: code, name, city and a decimal balance. An unparsable
    // balance fails at value().
    void relasi(const Rows& rows) {
        std::string path = data + "RELASI.DBF";
        storage::Workspace w;
        auto& a = w.use(path, "R", true);
        // Zapping first makes the call replace the customers instead of adding to them.
        a.zap();
        for (const auto& r : rows) {
            a.append_blank();
            a.put("RELASI", r[0]);
            a.put("NAMA", r[1]);
            a.put("KOTA", r[2]);
            a.put("SALDO", storage::Decimal::parse(r[3]).value());
            // Each appended record is flushed before the next one is added.
            a.flush();
        }
        // The index is built after all rows are in, so it covers every customer.
        a.create_index(data + "RELASI.NTX", "RELASI");
    }
    // The 11 arguments are spread into the 18 ledger fields in the order listed above the piutang
    // table. SALES, TEMPO and CECKING get fixed values, and KTR, NOMOR, GIRO and OPERATOR are left
    // blank.
    static std::vector<std::string> inv(const char* rel, const char* tipe, const char* tgl, const char* nota,
                                        const char* kdcb, const char* tt, const char* debet, const char* kredit,
                                        const char* code_id, const char* form, const char* pajak) {
        return {rel, tipe, tgl, nota, "S1", kdcb, tt, "", debet, kredit, "20240331", "", "", "20240301", code_id, "",
                form, pajak};
    }
    // The result fills the 16 register fields. The date goes into both TANGGAL and TG_TERIMA,
    // CODE_ID is always A01, and ACCOUNT, AUDIT, OPERATOR and JURNAL stay blank.
    static std::vector<std::string> reg(const char* form, const char* nomor, const char* kdcb, const char* tt,
                                        const char* rel, const char* tgl, const char* ket, const char* debet,
                                        const char* kredit, const char* realisasi) {
        return {form, nomor, kdcb, tt, rel, "", tgl, tgl, ket, debet, kredit, "", "A01", "", realisasi, ""};
    }
    // Scans RELASI in file order and returns the first row whose trimmed code matches. An unknown
    // code returns a default Decimal.
    storage::Decimal saldo(const std::string& relasi) {
        storage::Workspace w;
        auto& a = w.use(data + "RELASI.DBF", "R");
        for (a.go_top(); !a.eof(); a.skip())
            if (trimmed(a.str("RELASI")) == relasi) return a.num("SALDO");
        return {};
    }
    // Holds the settings as key and value pairs. write_setup writes them all at once.
    Rows setup_rows;
};

}  // namespace ledgertest
