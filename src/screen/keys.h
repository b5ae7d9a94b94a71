#pragma once
// Key codes in the original keyboard numbering, used by every screen of the system.
namespace screen::key {

inline constexpr int None = 0;
inline constexpr int Up = 5, Down = 24, Left = 19, Right = 4;
inline constexpr int Home = 1, End = 6, PgUp = 18, PgDn = 3;
inline constexpr int CtrlPgUp = 31, CtrlPgDn = 30, CtrlHome = 29, CtrlEnd = 23;
inline constexpr int CtrlLeft = 26, CtrlRight = 2, CtrlUp = 397, CtrlDown = 401;
inline constexpr int Enter = 13, CtrlEnter = 10, Esc = 27;
inline constexpr int Del = 7, Ins = 22, Backspace = 8, Tab = 9, ShiftTab = 271;
inline constexpr int CtrlY = 25, CtrlT = 20, CtrlW = 23, CtrlQ = 17, CtrlU = 21;
inline constexpr int F1 = 28, F2 = -1, F3 = -2, F4 = -3, F5 = -4, F6 = -5, F7 = -6, F8 = -7, F9 = -8, F10 = -9;
inline constexpr int F11 = -40, F12 = -41;
inline constexpr int ShiftF1 = -10, ShiftF2 = -11, ShiftF3 = -12, ShiftF4 = -13, ShiftF5 = -14;
inline constexpr int ShiftF6 = -15, ShiftF7 = -16, ShiftF8 = -17, ShiftF9 = -18, ShiftF10 = -19;
inline constexpr int CtrlF1 = -20, CtrlF10 = -29, AltF1 = -30, AltF10 = -39;
// Ctrl with the keypad's + and -.
inline constexpr int CtrlPlus = 400, CtrlMinus = 398;
// A typed character code page 437 has none for (last_foreign_char() in keydecode.h names
// it): refused by the field with a message, never taken as another character.
inline constexpr int Foreign = 0x110000;

// Alt+letter: the letter's scan code + 256.
inline constexpr int AltA = 286, AltB = 304, AltC = 302, AltD = 288, AltE = 274, AltF = 289, AltG = 290;
inline constexpr int AltH = 291, AltI = 279, AltJ = 292, AltK = 293, AltL = 294, AltM = 306, AltN = 305;
inline constexpr int AltO = 280, AltP = 281, AltQ = 272, AltR = 275, AltS = 287, AltT = 276, AltU = 278;
inline constexpr int AltV = 303, AltW = 273, AltX = 301, AltY = 277, AltZ = 300;

// Alt code of a letter ('a'..'z' or 'A'..'Z'); 0 for anything else.
int alt_of(char letter);
// The letter of an Alt code (upper case), or 0.
char letter_of_alt(int code);

}  // namespace screen::key
