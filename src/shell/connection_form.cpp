// The connection set-up: "Piutang.ini", the connection form and its line entry.
#include <string>

#include "os/files.h"
#include "os/ini.h"
#include "screen/alert.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "shell/program_start.h"
#include "data/run_state.h"
#include "data/text.h"

namespace shell {

namespace {

// The ini section that holds all four connection keys.
constexpr std::string_view kSourceData = "SourceData";

}  // namespace

// Gives nullopt when the file cannot be read, when any of the four keys is missing, or when the
// server, user or password fails to decipher. Only a failed read fills `error`, so the other cases
// leave it untouched. The directory is stored plain.
std::optional<Connection> read_connection(std::string_view path, std::string* error) {
    os::Ini ini;
    if (!os::read_ini(path, ini, error)) return std::nullopt;
    auto host = ini.get(kSourceData, "Host_ID");
    auto user = ini.get(kSourceData, "User_ID");
    auto pass = ini.get(kSourceData, "Pass_ID");
    auto dir = ini.get(kSourceData, "Database");
    if (!host || !user || !pass || !dir) return std::nullopt;
    auto h = os::decipher_value(*host, kCipherKey);
    auto u = os::decipher_value(*user, kCipherKey);
    auto p = os::decipher_value(*pass, kCipherKey);
    if (!h || !u || !p) return std::nullopt;
    return Connection{*h, *u, *p, *dir};
}

// Writes the same four keys read_connection expects: the server, user and password enciphered with
// kCipherKey, the directory plain. Fixed description lines and comments go around them.
bool write_connection(std::string_view path, const Connection& c, std::string* error) {
    os::Ini ini;
    ini.leading_comments.push_back("Start comment");
    ini.trailing_comments.push_back("End comment");
    ini.set(os::kMainSection, "Desc", "Aplikasi Piutang");
    ini.set(os::kMainSection, "Ver", "Version (2018)");
    ini.set(kSourceData, "Host_ID", os::encipher_value(c.server, kCipherKey));
    ini.set(kSourceData, "User_ID", os::encipher_value(c.user, kCipherKey));
    ini.set(kSourceData, "Pass_ID", os::encipher_value(c.password, kCipherKey));
    ini.set(kSourceData, "Database", c.directory);
    return os::write_ini(path, ini, error);
}

// A "-" followed by nine blanks marks the field. Keys are read until Enter, which returns the text
// typed. Esc returns an empty string.
std::string ENTERPASWORD(int row, int col, std::string_view colour) {
    auto& s = screen::scr();
    std::string prompt(10, ' ');
    prompt[0] = '-';
    s.put(row, col, prompt);
    const auto shape = screen::CursorShape::Normal;
    s.cursor_shape(screen::CursorShape::Hidden);
    std::string text;
    // The echoed text uses the standard attribute of `colour`, while the marker is drawn in the
    // screen's current colour.
    const screen::Attr attr = screen::parse_colour(colour).standard();
    for (;;) {
        const int k = s.read_key_seconds(1);
        if (k == 0) continue;  // polled once a second; the wait never ends by itself
        if (k == screen::key::Enter) break;
        if (k == screen::key::Esc) {
            text.clear();
            break;
        }
        if (k == screen::key::Backspace) {
            if (text.empty()) continue;
            text.pop_back();
        } else if (k >= 32 && k <= 126) {
            text.push_back(static_cast<char>(k));
        } else {
            continue;
        }
        // A blank after the text wipes a character just removed.
        s.put(row, col, text + " ", attr);
    }
    // The cursor ends in the normal shape.
    s.cursor_shape(shape);
    return text;
}

bool SETCONNECTIONDATA(std::string& server, std::string& user, std::string& password, std::string& directory) {
    auto& s = screen::scr();
    // A colour screen gets a coloured box, any other screen a grey one.
    const std::string colour = data::g().colour_screen ? "W+/bg" : "W/w";
    s.clear(s.colour_set().standard());
    SHADOW(6, 7, 14, 73, colour);
    s.set_colour(colour);
    const char* lines[7] = {" Aplikasi Piutang", "", "    SerVer :", " Direktory :", "      User :", "  Password :", ""};
    for (int i = 0; i < 7; ++i) TENGAH(7 + i, data::pad_min(lines[i], 65));

    // The four answers are read in screen order: server, directory, user, password, on rows 9 to
    // 12 beside their labels.
    const std::string sv = data::trim(ENTERPASWORD(9, 20, colour));
    const std::string dir = data::trim(ENTERPASWORD(10, 20, colour));
    const std::string us = data::trim(ENTERPASWORD(11, 20, colour));
    const std::string pw = data::trim(ENTERPASWORD(12, 20, colour));

    // Server and directory are required. An empty user or password is accepted.
    if (sv.empty() || dir.empty()) {
        screen::alert("setup data connection fail");
        return false;
    }
    std::string error;
    // A failed write is only reported. The values are still returned with true, so this run uses
    // them even though the next start will not find them.
    if (!write_connection(kIniFile, Connection{sv, us, pw, dir}, &error))
        screen::alert(std::string(kIniFile) + " tidak dapat ditulis;" + error);
    server = sv;
    user = us;
    password = pw;
    directory = dir;
    return true;
}

std::string unreachable_message(std::string_view directory) {
    return "Direktori data " + std::string(directory) + " tidak dapat dibuka;periksa sambungan ke server data";
}

// The connection comes from kIniFile when it reads back whole, and otherwise from the form. A
// cancelled form returns false. A directory that is not found returns false with `*unreachable`
// set, which lets the caller tell it from the cancelled form. Only on success is the saved screen
// dismissed.
bool LISENSI(bool* unreachable) {
    if (unreachable) *unreachable = false;
    screen::SavedScreen saved;
    data::RunState& st = data::g();
    std::string user, password, directory;
    std::optional<Connection> c;
    if (os::exists(kIniFile)) {
        std::string error;
        c = read_connection(kIniFile, &error);
        if (!c && !error.empty()) screen::alert(error);  // then asked again, as for any unreadable file
    }
    if (c) {
        // On the form path SETCONNECTIONDATA fills st.SERVER itself.
        st.SERVER = c->server;
        user = c->user;
        password = c->password;
        directory = c->directory;
    } else if (!SETCONNECTIONDATA(st.SERVER, user, password, directory)) {
        return false;
    }
    // The share is mounted outside the program; here it is only checked.
    if (!os::is_directory(directory)) {
        screen::alert(unreachable_message(directory));
        if (unreachable) *unreachable = true;
        return false;
    }
    // The data directory is kept with a trailing backslash.
    st.DRVDATA = directory + "\\";
    saved.dismiss();
    return true;
}

}  // namespace shell
