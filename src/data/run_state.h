#pragma once
// The run's global variables: one instance for the run (g()), a fresh one per test.
#include <array>
#include <memory>
#include <string>

#include "storage/date.h"

namespace storage {
class Workspace;
}

namespace data {

struct RunState {
    // Setup array: slots 1..13 are text (index 0 unused), slot 14 is today's date.
    std::array<std::string, 14> STP{};
    storage::Date STP14;
    std::string SERVER;      // share name of the data
    std::string DRVDATA;     // data directory, always ending in "\"
    std::string SEARCHPATH;  // extra search directories, each preceded by ";"
    std::string TABLEPATH;   // the table search path (";"-separated directories)
    std::array<std::string, 14> WARNA{};  // colour palette, slots 1..13 (index 0 unused)
    std::string CSAVER = "PEGAWAI";
    double NMENIT = 1;
    std::string PERWAKILAN;
    storage::Date ZTGLBATAS, ZTGPROSES;
    std::string ZHARIBATAS, ZHARICETAK, ZBATASTT;
    double NLEFTMARGIN = 0, NTOPMARGIN = 0, NRIGHTMARGIN = 0, NBOTTOMMARGIN = 0;
    int NBARISLAND = 45, NBARISPORT = 70;
    std::string MNIK = std::string(10, ' ');
    std::string MNAMAK = std::string(20, ' ');
    std::string MDEPT;
    std::string MKODEP = std::string(50, ' ');
    std::string MLEVEL = " ";
    std::string PNIK = std::string(8, ' ');
    std::string PROGKODE;
    std::string MCAB;  // branch of the logged-in user, as its record holds it
    long JC = 0, XC = 0;  // progress counter and step of long loops
    bool colour_screen = true;
};

RunState& g();
// Starts a fresh run state (tests; the program once at start-up).
void reset_state();

}  // namespace data
