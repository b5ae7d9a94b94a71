#pragma once
// Tables opened as handles: the opener gives the area it opened, so that a routine keeps
// the areas it works on in a struct of its own (t.giro, t.relasi) and never finds them
// again by alias or through the selected area.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "books/tables.h"

namespace books {

// Opens as open_unindexed does; the area opened, or null (the message has been shown).
storage::WorkArea* open_unindexed_area(std::string_view table, Access access, std::string_view alias = {},
                                       std::string_view directory = {});
// Opens as open_table does; the area opened, or null (the message has been shown).
storage::WorkArea* open_area(std::string_view table, const std::vector<std::string>& index_files, int order = 1,
                             std::string_view alias = {}, std::string_view directory = {});
storage::WorkArea* open_area(const TableLayout& desc, int order = 1, std::string_view alias = {});
// Opens an exchange table of the directory as open_exchange does (under its own name
// unless an alias is given; its fields checked when a layout is given); its area, or
// null (the message has been shown).
storage::WorkArea* open_exchange_area(std::string_view dir, std::string_view name, bool exclusive,
                                      const std::vector<storage::FieldDef>* expected = nullptr,
                                      bool with_index = true, std::string_view alias = {},
                                      const std::vector<storage::FieldDef>* also = nullptr);

// Puts an area's order and record back when it goes: a helper that seeks in an area its
// caller also uses leaves the caller where it was (past the end when it was there).
// Going back writes the pending record: its failure is thrown as usual, but not while
// another exception is already on its way out.
class KeepPlace {
public:
    explicit KeepPlace(storage::WorkArea& a);
    ~KeepPlace() noexcept(false);
    KeepPlace(const KeepPlace&) = delete;
    KeepPlace& operator=(const KeepPlace&) = delete;

private:
    void put_back();
    storage::WorkArea& a_;
    int order_;
    std::uint32_t recno_;
    bool past_end_;
    int unwinding_;
};

}  // namespace books
