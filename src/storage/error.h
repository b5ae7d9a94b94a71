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
    // A failed system call on a file: "<action> <path>: <cause>", its parts kept apart so
    // that a message can put the cause first and shorten the path.
    Error(ErrorKind kind, const std::string& action, const std::string& path, const std::string& cause)
        : std::runtime_error(action + " " + path + ": " + cause), kind_(kind), action_(action), path_(path),
          cause_(cause) {}
    ErrorKind kind() const { return kind_; }
    const std::string& action() const { return action_; }
    const std::string& path() const { return path_; }  // empty: not about one file
    const std::string& cause() const { return cause_; }

private:
    ErrorKind kind_;
    std::string action_, path_, cause_;
};

}  // namespace storage
