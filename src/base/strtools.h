#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The 64 signs of the radix-64 text used for stored secrets (the database password setting).
// A sign's value is its position here; whatever writes such a setting must use this order.
inline constexpr char Radix64Alphabet[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";

// Reverses a radix-64 text: six bits per sign, one byte per whole eight bits, leftover bits
// dropped (4 signs give 3 bytes, 3 give 2, 2 give 1, 1 gives none). Decoding stops at the first
// character outside the alphabet, a padding "=" for instance.
QByteArray decodeRadix64(const QString &S);
// The inverse of decodeRadix64: three bytes give four signs, two give three, one gives two;
// no padding is written.
QString encodeRadix64(QByteArrayView bytes);

// The stored password setting as text: the decoded bytes read as UTF-8, so that a password
// with Persian letters logs in as typed. Bytes that are not UTF-8 (a setting written by a tool
// that stored one byte per character) are read one character per byte, as they always were;
// an ASCII password reads the same either way.
QString Decode(const QString &S);
// The inverse of Decode: the UTF-8 bytes of S in radix-64 signs. Every text round-trips.
QString Encode(const QString &S);

// Make the US English / Persian keyboard layout the program's active input layout (Windows);
// elsewhere the layout belongs to the desktop session and these do nothing.
void kbdeng();
void kbdfarsi();

// A left-to-right text (a path, a file name, a server, a range of serials) inside a
// right-to-left one: between two LEFT-TO-RIGHT MARKs, so that its slashes, dots and signs stay
// where they are and do not move to the other end.
QString ltrIsolated(const QString &text);

// A count for the user, its thousands separated ("999,960"). Serials and ids are never written
// so: they are read digit by digit.
QString countText(qint64 count);

// A number as it is typed or pasted: Persian and Arabic-Indic digits become ASCII digits, and
// the signs a copy from a right-to-left text brings along (the direction marks and isolates,
// zero-width joiners and spaces) and every blank are left out. Anything else is kept, for the
// caller to refuse.
QString typedNumber(const QString &text);
