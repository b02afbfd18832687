// Reversible scrambling of the text fields stored in definition files. Not encryption: the key
// travels inside the scrambled text.
#pragma once

#include <QString>

#include <functional>

namespace ladewart {

// Yields noise values; only the low four bits of each are used.
using NoiseSource = std::function<int()>;

// scramble true: a fresh random key and noise, so the same text scrambles differently each time.
// scramble false: the plain text back; never fails, any input gives some text.
//
// Layout: one group of four upper-case hex digits per byte of the text, then the key as the last
// group. A group is noise (4 bits), byte XOR key byte (8 bits), noise (4 bits). The bytes are the
// Windows-1252 codes of the text; a text holding any other character is stored as EF BB BF followed
// by its UTF-8 bytes instead, and unscrambling recognises that prefix.
QString ScrambleText(const QString& text, bool scramble);

// Scrambling with a given key and noise, for callers that need the exact layout.
QString ScrambleText(const QString& text, quint16 key, const NoiseSource& noise);

// The key byte of a position (from 1): key / 2^(position mod 8), halves rounded to the even
// neighbour, lowest eight bits.
quint8 ScrambleKeyByte(quint16 key, qsizetype position);

} // namespace ladewart
