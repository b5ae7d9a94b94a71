#pragma once
// Four documents of branch P as workstations save them on one data directory: a receipt
// paying an invoice with a giro, a kwitansi, an invoice of two lines and a collection
// list, each typed on the virtual screen from a fresh form and saved.
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "books/giro_register.h"
#include "ledger/collection_lists.h"
#include "ledger/kwitansi.h"
#include "ledger/receipts.h"
#include "ledger/receivable_entry.h"
#include "receivable_entry_fixture.h"
#include "data/counters.h"

namespace pttest {

inline constexpr int kGiros = 3;
inline const char* const kInvoices[] = {"INV-1", "INV-2", "INV-3", "INV-4"};

class DocumentsTest : public PtTest {
protected:
    // F10 and "Y": the document saved; the clerk then stays in the form for `stay`.
    void saved_after(std::chrono::milliseconds stay) {
        keys({screen::key::F10, 'Y'});
        if (stay.count() > 0) pause(stay);
    }
    void SetUp() override {
        PtTest::SetUp();
        setup_rows.push_back({"\xFD" "BS", "1GIRO DALAM KOTA"});
        setup_rows.push_back({"ISINOMORBS", ""});
        setup_rows.push_back({"\xFD" "BT", "1TRANSFER"});
        setup_rows.push_back({"ISINOMORBT", ""});
        setup_rows.push_back({"ISINOMORCS", ""});
        setup_rows.push_back({"KWITANSI1", "BANDUNG"});
        setup_rows.push_back({"KWITANSI3", "PELUNASAN NOTA"});
        // The counters stand: the first number of a fresh counter is another matter.
        setup_rows.push_back({data::receipt_counter_key("P"), "P000100"});
        setup_rows.push_back({"KWITANSI2", "K000100"});
        setup_rows.push_back({ledger::list_counter_key("P"), "0000100"});
        masters();
        ledger::create_kwit_tables(data);
        ledger::create_tagihan_table(data);
        books::create_table(data, books::tt_hdr_layout());
        books::create_table(data, books::tt_dtl_layout());
        shellcore::make_table(data, "OTL_MBR", {{"KODE", 'C', 9, 0}, {"MEMBER", 'C', 9, 0}, {"NAMA", 'C', 30, 0}},
                              {{"G1", "C01", ""}}, {{"OTL_MBR.NTX", "KODE"}, {"OTL_MBR2.NTX", "MEMBER"}});
        auto& st = data::g();
        st.ZTGPROSES = storage::Date::from_ymd(2024, 3, 31).value();
        st.ZTGLBATAS = storage::Date::from_ymd(2024, 3, 31).value();
        st.ZHARIBATAS = "30";
        for (const char* n : kInvoices)
            add_piutang({{"RELASI", "C01"}, {"NOTA", n}, {"TANGGAL", "20240301"}, {"DEBET", "100000000"},
                         {"TEMPO", "20240331"}, {"FORM", "PIUT+"}, {"SALES", "S1"}, {"TIPE", "T1"}, {"KDCB", "P"},
                         {"CODE_ID", "01"}});
        std::vector<std::string> gx;
        for (const auto& ix : books::giro_layout().indexes) gx.push_back(ix.file);
        auto instrument = [&](const std::string& nomor, const std::string& ket) {
            add("GIRO",
                {{"FORM", "GIRO+"}, {"NOMOR", nomor}, {"RELASI", "C01"}, {"TANGGAL", "20240310"},
                 {"TG_TERIMA", "20240310"}, {"KET", ket}, {"DEBET", "300000"}, {"REALISASI", "T"}},
                gx);
        };
        for (int g = 1; g <= kGiros; ++g) instrument("BG-" + std::to_string(g), "GIRO BCA");
        instrument("TR-1", "TRSO BCA");
        instrument("CS-1", "CSHO KAS");
    }

    // A receipt on branch P under the number offered, its lines paying one invoice.
    struct PayLine {
        std::string code, nomor, amount;
    };
    void receipt_of(const std::string& nota, const std::vector<PayLine>& lines, const std::string& ktr,
                    std::chrono::milliseconds stay = {}) {
        text("P");
        keys({screen::key::Enter, screen::key::Enter, screen::key::Enter});
        for (const PayLine& l : lines) {
            text(nota);
            keys({screen::key::Enter});
            text(l.code);
            text(l.nomor);
            keys({screen::key::Enter});
            text(l.amount);
            keys({screen::key::Enter});
            text(ktr);
            keys({screen::key::Enter});
        }
        saved_after(stay);
        ledger::LN();
    }
    // One receipt: an invoice paid with a giro.
    void receipt(std::mt19937& rng, int ws) {
        receipt_of(kInvoices[rng() % 4],
                   {{"BS", "BG-" + std::to_string(1 + rng() % kGiros), std::to_string(10000 * (1 + rng() % 5))}},
                   "WS" + std::to_string(ws));
    }
    void kwitansi(std::mt19937& rng, int ws, std::chrono::milliseconds stay = {}) {
        keys({screen::key::Enter, screen::key::Enter});
        text("TOKO " + std::to_string(ws));
        keys({screen::key::Enter, screen::key::Enter, screen::key::Enter, screen::key::Enter});
        text(kInvoices[rng() % 4]);
        keys({screen::key::Enter});
        saved_after(stay);
        ledger::KW1();
    }
    // An invoice of two lines of 1,000 under one of a few numbers all workstations use.
    void invoice(std::mt19937& rng, const std::string& nota, std::chrono::milliseconds stay = {}) {
        login("ADM", "adm");
        new_header(nota);
        for (int l = 0; l < 2; ++l) line("0" + std::to_string(1 + rng() % 9) + "032024", "1000", "BARANG");
        saved_after(stay);
        ledger::PT1();
    }
    void collection_list(std::mt19937& rng, std::chrono::milliseconds stay = {}) {
        login("ADM", "adm");
        text("P");
        keys({screen::key::Enter, screen::key::Enter, screen::key::Enter});
        text("S1");
        keys({screen::key::Enter});
        text(kInvoices[rng() % 4]);
        keys({screen::key::Enter});
        saved_after(stay);
        ledger::DT1();
    }
};

}  // namespace pttest
