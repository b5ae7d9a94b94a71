#pragma once
// Consistency check of a table and its index files.
#include <string>
#include <vector>

namespace storage {

// Returns the problems found (empty when sound): a header whose record count, header
// length or record length disagrees with the file size or the field descriptors; an
// index tree that is not sound; keys out of order; a record (deleted ones included)
// missing from an index, present twice or under a key other than its current one
// (the FOR condition respected); an entry pointing past the last record.
std::vector<std::string> integrity_check(const std::string& table_path, const std::vector<std::string>& index_paths);

}  // namespace storage
