#pragma once
// The program's start: the run-wide conventions, the colour palette, the connection
// set-up with its file "Piutang.ini", and the main procedure (loading, login, menu).
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// ---- Connection file ------------------------------------------------------------
inline constexpr std::string_view kIniFile = "Piutang.ini";
// The key of the string cipher of the host, user and password values.
inline constexpr std::string_view kCipherKey = "bim-kalohu";

struct Connection {
    std::string server;     // share name of the data (_SERVER)
    std::string user;       // network user
    std::string password;   // network password
    std::string directory;  // data directory, without the closing "\"
};

// Reads the connection file. nullopt when it cannot be read, lacks the "SourceData"
// section or one of its four keys, or holds a value that does not decipher; a file that
// cannot be read (one past os::kMaxIniBytes among them) also gives its message.
std::optional<Connection> read_connection(std::string_view path, std::string* error = nullptr);
// Writes the whole connection file (main section "Desc", "Ver"; "SourceData" with the
// enciphered host, user and password and the plain directory). False with a message
// when it cannot be written.
bool write_connection(std::string_view path, const Connection& c, std::string* error = nullptr);

// ---- Start-up -------------------------------------------------------------------
// One line of free entry at the place: "-" and nine blanks first, then the text as
// typed in the colour; Backspace removes, Enter ends, Esc ends with an empty text.
std::string ENTERPASWORD(int row, int col, std::string_view colour);
// The connection form: server, directory, user and password. On success writes
// "Piutang.ini" and hands back the trimmed values; an empty server or directory shows
// "setup data connection fail" and gives false.
bool SETCONNECTIONDATA(std::string& server, std::string& user, std::string& password, std::string& directory);
// The connection set-up: the values from "Piutang.ini" (or the form when the file is
// missing or unreadable), a check that the data directory is reachable, then _DRVDATA.
// `unreachable` (when given) tells that the data directory could not be reached, which
// has been said already: the program then ends without its refusal alert.
bool LISENSI(bool* unreachable = nullptr);
// The message shown when the data directory cannot be reached.
std::string unreachable_message(std::string_view directory);

// The refusal shown when the connection set-up fails.
inline constexpr std::string_view kRefusal = "..... \"anda tidak berhak menggunakan program ini\" .....";

// The program's entry: conventions, palette, connection set-up, then PIUT (or the
// refusal). Runs on the screen set with screen::set_screen.
void MULAI();
// The main procedure: loading, start screen, login, main menu. Returns when loading or
// login fails, or when the user leaves from the pad bar.
void PIUT();

// Sets WARNA for a colour or a monochrome screen.
void set_palette(bool colour);

}  // namespace shell
