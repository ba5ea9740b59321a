#pragma once

#include <QString>

// The 64 signs of the radix-64 text used for stored secrets (the database password setting).
// A sign's value is its position here; whatever writes such a setting must use this order.
inline constexpr char Radix64Alphabet[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";

// Reverses a radix-64 text: six bits per sign, one output character per whole eight bits,
// leftover bits dropped (4 signs give 3 characters, 3 give 2, 2 give 1, 1 gives none). Decoding
// stops at the first character outside the alphabet, a padding "=" for instance. Each output
// character's code is one byte value (0..255); no code page is applied.
QString Decode(const QString &S);

// The inverse of Decode: every character of S is one byte value. Three characters give four
// signs, two give three, one gives two; no padding is written.
// Throws std::invalid_argument when a character's code is above 255.
QString Encode(const QString &S);

// Make the US English / Persian keyboard layout the program's active input layout (Windows);
// elsewhere the layout belongs to the desktop session and these do nothing.
void kbdeng();
void kbdfarsi();
