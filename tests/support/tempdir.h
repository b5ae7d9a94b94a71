#pragma once
// A temporary directory for one test, removed with everything in it afterwards.
#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    // Writes or reads a whole file of this directory.
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

// Whole-file helpers, standard output of a command, and Debian's python3 with a script.
void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);
std::string capture(const std::string& cmd, int* status = nullptr);
// Writes the script into `dir` and runs /usr/bin/python3 on it with the arguments;
// standard output and error together; *status gets the exit status.
std::string run_python(const std::string& dir, const std::string& script, const std::string& args,
                       int* status = nullptr);

}  // namespace testsupport
