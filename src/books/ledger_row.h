#pragma once
// The typed view of the receivable ledger PIUTANG's current row: its fields resolved
// once and read through raw views, or from a copy of the row taken earlier.
#include <cstddef>
#include <string_view>
#include <vector>

#include "storage/date.h"
#include "storage/decimal.h"
#include "storage/workarea.h"

namespace books {

// A raw "YYYYMMDD" field as a date (empty when blank or not a date).
storage::Date raw_date(std::string_view raw);

// The ledger's current row.
class LedgerRow {
public:
    explicit LedgerRow(storage::WorkArea& area);
    storage::WorkArea& area() { return a_; }

    std::string_view relasi() const { return raw(relasi_); }
    std::string_view tipe() const { return raw(tipe_); }
    std::string_view tanggal_raw() const { return raw(tanggal_); }
    storage::Date tanggal() const { return raw_date(raw(tanggal_)); }
    std::string_view nota() const { return raw(nota_); }
    std::string_view sales() const { return raw(sales_); }
    std::string_view kdcb() const { return raw(kdcb_); }
    std::string_view tt() const { return raw(tt_); }
    std::string_view ktr() const { return raw(ktr_); }
    storage::Decimal debet() const { return num(debet_); }
    storage::Decimal kredit() const { return num(kredit_); }
    std::string_view tempo_raw() const { return raw(tempo_); }
    storage::Date tempo() const { return raw_date(raw(tempo_)); }
    std::string_view nomor() const { return raw(nomor_); }
    std::string_view giro_raw() const { return raw(giro_); }
    std::string_view code_id() const { return raw(code_id_); }
    std::string_view form() const { return raw(form_); }
    // Whether a row filter (pass(code_id, tipe, form)) lets the row through.
    template <class Filter>
    bool pass(const Filter& f) const {
        return f.pass(code_id(), tipe(), form());
    }

    bool eof() const { return a_.eof(); }
    void skip() { a_.skip(1); }

    // A copy of the current row's fields read through this view (for reading them again
    // later without the table).
    std::size_t copy_size() const { return copy_size_; }
    void copy_row(char* to) const;
    // Reads the fields from such a copy instead of the table (nullptr: the table again).
    void use_copy(const char* copy) { copy_ = copy; }

private:
    std::string_view raw(int fi) const {
        if (!copy_) return a_.raw(fi);
        const auto& f = fields_[static_cast<std::size_t>(fi)];
        return std::string_view(copy_ + f.offset, f.length);
    }
    storage::Decimal num(int fi) const;

    storage::WorkArea& a_;
    int relasi_, tipe_, tanggal_, nota_, sales_, kdcb_, tt_, ktr_, debet_, kredit_, tempo_, nomor_, giro_,
        code_id_, form_;
    struct Field {
        std::size_t offset, length;
        int decimals;
    };
    std::vector<Field> fields_;  // by the table's field number; offsets in a copy
    std::vector<int> copied_;    // the fields a copy holds, in the table's order
    // Runs of neighbouring fields: from the record's start to the copy's place.
    struct Block {
        std::size_t from, to, length;
    };
    std::vector<Block> blocks_;
    std::size_t copy_size_ = 0;
    bool contiguous_ = false;
    const char* copy_ = nullptr;
};

}  // namespace books
