#pragma once
// Errors of the storage layer. They stay inside the platform layers: the first
// application frame turns them into a message.
#include <stdexcept>
#include <string>

namespace storage {

enum class ErrorKind {
    NotFound,    // the file does not exist
    Sharing,     // another process holds the file or lock in a conflicting way
    Corrupt,     // the file's bytes are not a valid table or index
    Io,          // a read or write failed
    Expression,  // a key or condition expression does not compile or evaluate
    Usage,       // a call the table cannot take (unknown field, value too wide, ...)
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

}  // namespace storage
