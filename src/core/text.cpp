/*
 * Turns raw lines and bytes into the words, numbers and messages that the configuration reader and
 * engine start-up work with. A stream is cut into lines, a line into words separated by spaces,
 * and a word is then converted leniently (C's atof) or strictly (whole numbers only). Going the
 * other way, text from outside is escaped and shortened before it enters a message. The functions
 * share no state.
 */
#include "core/text.h"

#include <cstdlib>

namespace QELEngine {

// An empty result can be a blank line, a null stream or the end of the file, so callers loop on
// feof. A file that ends in a newline yields one last empty line, because feof turns true only
// after a read fails.
std::string readLine(FILE* file)
{
    std::string line;
    if (!file || std::feof(file))
        return line;
    int c = std::fgetc(file);
    while (c != '\n') {
        if (c == EOF)
            break;
        line += static_cast<char>(c);
        c = std::fgetc(file);
    }
    // Drops the CR of a CR LF ending; a last line without a newline keeps its CR.
    if (c == '\n' && !line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string getExtension(const std::string& fileName)
{
    if (fileName.empty())
        return "UNKNOWN_EXT";
    const std::string::size_type dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return "";
    return fileName.substr(dot + 1);
}

int wordCount(const std::string& line)
{
    std::string::size_type pos = 0;
    if (!line.empty() && line[0] == ' ') {
        pos = line.find_first_not_of(' ');
        if (pos == std::string::npos)
            return 0;
    }
    if (pos >= line.size())
        return 0;
    int count = 0;
    for (;;) {
        ++count;
        const std::string::size_type space = line.find(' ', pos);
        if (space == std::string::npos)
            break;
        // Runs of spaces count as one separator, and trailing spaces add no word: "a  b " gives 2.
        pos = line.find_first_not_of(' ', space);
        if (pos == std::string::npos)
            break;
    }
    return count;
}

// Words count from 1, and a word that does not exist reads as "": in "key = a b" word 3 is "a" and
// word 5 is "".
std::string getWord(const std::string& line, int n)
{
    std::string::size_type pos = line.find_first_not_of(" \t");
    if (pos == std::string::npos)
        return "";
    for (int i = 1;; ++i) {
        const std::string::size_type space = line.find(' ', pos);
        if (i == n)
            return line.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
        if (space == std::string::npos)
            return "";
        pos = line.find_first_not_of(' ', space);
        if (pos == std::string::npos)
            return "";
    }
}

// A missing word reaches atof as "" and reads as 0.
float getWordFloat(const std::string& line, int n)
{
    return static_cast<float>(std::atof(getWord(line, n).c_str()));
}

std::string intToString(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

bool parseWholeNumber(const std::string& text, long long& value)
{
    const char* const blanks = " \t\r\v\f";
    const std::string::size_type begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return false;
    const std::string::size_type end = text.find_last_not_of(blanks) + 1;
    std::string::size_type at = begin;
    const bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+')
        ++at;
    // A sign alone is not a number.
    if (at == end)
        return false;
    long long magnitude = 0;
    for (; at < end; ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            return false;
        // Stops accumulating at twelve significant digits, so no input overflows, while later
        // characters are still checked. "1234567890123" gives 123456789012: inexact, but still
        // beyond any int limit a caller compares with.
        if (magnitude < 100000000000LL)
            magnitude = magnitude * 10 + (c - '0');
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

namespace {
// Length of the well-formed UTF-8 character at `text[at]` (2 to 4 bytes),
// or 0 when the bytes there are not one. C1 control characters count as
// not well-formed: they have no place in a message either.
std::size_t utf8Length(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        if (lead == 0xC2)
            low = 0xA0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The size test comes first, so a character cut off by the end of the text is never read past
    // it.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}
} // namespace

std::string quoteForMessage(const std::string& text, std::size_t maxLength)
{
    std::string quoted = "'";
    std::size_t shown = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Counts characters, not bytes, and an escape counts as one. Text of exactly maxLength
        // characters ends the loop first and gets no dots.
        if (shown == maxLength) {
            quoted += "...";
            break;
        }
        ++shown;
        // Unsigned, so that byte 0xFF prints as \xFF rather than as a sign-extended negative.
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            // Well-formed UTF-8 (a name in another script) stays readable;
            // other bytes would show as noise, or switch a terminal's state.
            if (const std::size_t length = utf8Length(text, at)) {
                quoted.append(text, at, length);
                at += length;
                continue;
            }
        }
        if (c == '\t') {
            quoted += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
        ++at;
    }
    return quoted + "'";
}

} // namespace QELEngine
