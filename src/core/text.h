#pragma once
/// @file
/// Line- and word-based text helpers shared by the configuration, shader,
/// material and material-list readers and the extension check.
///
/// Words are numbered from 1 and separated by runs of spaces. A tab does not
/// separate words, but getWord skips spaces and tabs before the first word.
#include <cstdio>
#include <string>

namespace QELEngine {

/// The next line of `file` without its line break; "" at the end of the file.
/// A carriage return right before the line feed is dropped, as a text-mode
/// stream does, so files written with CRLF line ends read the same.
std::string readLine(FILE* file);

/// Characters after the last '.'; "UNKNOWN_EXT" for an empty name and ""
/// for a name without any '.', so a file called "png" or "ogg" is not taken
/// for an image or a sound.
std::string getExtension(const std::string& fileName);

/// How many words `line` has.
int wordCount(const std::string& line);
/// Word `n` (from 1) of `line`; "" when it has fewer words.
std::string getWord(const std::string& line, int n);
/// Word `n` read as C's atof reads it: 0 for a missing word or one that
/// does not begin with a number.
float getWordFloat(const std::string& line, int n);
/// `value` in decimal.
std::string intToString(int value);

/// `text` as a whole decimal number with an optional sign, allowing the
/// blanks a word of a file can carry (tabs, a carriage return); false for
/// anything else, "12px" and "" included. Saturates far outside int.
bool parseWholeNumber(const std::string& text, long long& value);

/// `text` in single quotes, fit for a one-line message: control bytes spelled
/// out ("\t", "\x00"), and cut after `maxLength` characters with "...". A
/// name or value read from a broken file then neither cuts the message at a
/// NUL byte nor fills the terminal, the log and the error box.
std::string quoteForMessage(const std::string& text, std::size_t maxLength = 120);
/// For file names, which may be long and are still worth showing whole.
constexpr std::size_t kMaxQuotedPath = 1024;

} // namespace QELEngine
