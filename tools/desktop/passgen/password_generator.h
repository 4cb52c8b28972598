// How the Password Generator window makes a password: the options it shows
// (letter case, the kinds of characters, the minimum and maximum length),
// the generation itself and the rules that keep the two lengths in order.
// Plain C++ without a window, so the rules are tested headless; the window
// (pass_gen_form.h) only reads its controls into TPassGenOptions and shows
// what GeneratePassword answers.
//
// Every random choice goes through a TRandomDraw. The window uses
// SystemRandomDraw, the operating system's cryptographically strong
// generator (getrandom), since what comes out is a password; tests give a
// draw of their own to steer the generation step by step.
#pragma once

#include <functional>
#include <string>

// A uniform whole number from 0 to Range - 1. REQUIRES: Range >= 1.
using TRandomDraw = std::function<int(int Range)>;

inline constexpr int kPasswordMinLength = 1;
inline constexpr int kPasswordMaxLength = 1024;

enum class TPassGenCase {
    Upper,  // "Only UPPERCASE characters"
    Lower,  // "Only lowercase characters"
    Mix,    // "Mix of Upper and Lower case"
};

// The window's options, with its defaults.
struct TPassGenOptions {
    TPassGenCase Case = TPassGenCase::Lower;
    bool IncludeAlpha = true;
    bool IncludeNum = true;
    bool IncludeSymbols = false;
    bool IncludeSpaces = false;
    int MinLength = 6;
    int MaxLength = 12;
};

// A new password for Options, drawing from Draw in a fixed order (per pass:
// an upper-case letter, a lower-case letter, a digit, a symbol of "!".."/",
// a symbol of ":".."@", then a 0..99 draw for each choice the options make).
// Empty when none of the four kinds is ticked. At most MaxLength characters,
// all 8-bit (ASCII).
std::string GeneratePassword(const TPassGenOptions& Options, const TRandomDraw& Draw);

// A uniform draw from the operating system's generator (rejection sampling,
// so no value is favoured). Throws std::system_error when the kernel refuses.
int SystemRandomDraw(int Range);

// A length typed as text: text that is not a whole number counts as 0; the
// answer lies in kPasswordMinLength..kPasswordMaxLength (lower values become
// the smallest length, higher ones the largest).
int PasswordLengthFromText(const std::string& Text);
int ClampPasswordLength(int Length);

// The two lengths as the window's edits hold them. Changing one may move
// the other so that the minimum never exceeds the maximum; the edit that
// is moved this way makes no correction of its own.
class TPassGenLengths {
public:
    int Min() const { return min_; }
    int Max() const { return max_; }
    // Both at once (settings read at creation): each clamped, and a minimum
    // above the maximum raises the maximum to it.
    void Set(int Min, int Max);
    // A new minimum; a minimum above the maximum raises the maximum to it.
    // True when the maximum moved.
    bool ChangeMin(int Min);
    // A new maximum; a maximum below the minimum lowers the minimum to it.
    // True when the minimum moved.
    bool ChangeMax(int Max);

private:
    int min_ = 6;
    int max_ = 12;
};
