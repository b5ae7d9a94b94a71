#pragma once
// GCC 12 at -O2/-O3 reports -Wrestrict ("memcpy ... may overlap") inside libstdc++'s
// string copy for plain string code such as `s = "x"` or `"x" + std::string(y)`: two
// distinct buffers, nothing can overlap (GCC bug 105329 and its duplicates). The
// statements it reports are wrapped in this, which silences only that warning and only
// there.
#if defined(__GNUC__) && !defined(__clang__)
#define GCC12_NO_FALSE_RESTRICT(...)                                                     \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"") __VA_ARGS__ \
        _Pragma("GCC diagnostic pop")
#else
#define GCC12_NO_FALSE_RESTRICT(...) __VA_ARGS__
#endif
