#pragma once
// Picture clauses of form fields and of formatted output: a function part ("@!",
// "@S20", "@K", "@E", "@Z", combined as in "@S37!" or "@!S15") and a mask of
// 9 # A N X ! L Y with literal characters ("999,999,999.99", "GIRO !!!!!!!!!!!!!!!").
#include <string>
#include <string_view>

#include "storage/date.h"
#include "storage/decimal.h"
#include "storage/value.h"

namespace screen {

struct Picture {
    bool upper = false;       // @!  every character upper case
    int scroll = 0;           // @S<n>  shown in n columns, scrolling inside
    bool clear_first = false; // @K  the first typed key clears the field
    bool european = false;    // @E  numbers with "." for thousands and "," for decimals
    bool blank_zero = false;  // @Z  a zero number shows as blanks
    bool left = false;        // @B  numbers left-justified
    std::string mask;         // the template part (may be empty)

    static Picture parse(std::string_view text);
    bool has_mask() const { return !mask.empty(); }
};

// True for the mask characters that take a typed character.
bool is_mask_char(char c);
// True when a typed character fits a mask position (for text fields).
bool mask_accepts(char mask, unsigned char c);

// A number laid into a numeric mask: digits right-aligned before the point, commas only
// between digits, a leading "-" before the first digit, "*" everywhere when it does not fit.
// Without a mask the number is shown in `width` columns with its own decimals
// (width 0: as wide as needed).
std::string format_number(storage::Decimal v, const Picture& p, int width = 0);
std::string format_number(storage::Decimal v, std::string_view picture, int width = 0);

// The mask used to edit a number: the picture's own, else `width` digits with
// `decimals` after a point.
std::string number_mask(const Picture& p, int width, int decimals);

// A value shown through a picture as a form or a grid shows it when not editing
// (dates "dd-mm-yyyy", logicals "Y"/"T", text through the mask and "@!").
std::string format_value(const storage::Value& v, std::string_view picture, int width = 0);

// Text shown through a mask: literal characters of the mask replace the value's characters
// at their places, "!" positions are upper-cased (all of them with "@!").
std::string apply_text_mask(std::string_view value, const Picture& p);

}  // namespace screen
