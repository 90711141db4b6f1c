#include "core/text.h"

#include <cstdlib>

namespace QELEngine {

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
        pos = line.find_first_not_of(' ', space);
        if (pos == std::string::npos)
            break;
    }
    return count;
}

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
    if (at == end)
        return false;
    long long magnitude = 0;
    for (; at < end; ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            return false;
        if (magnitude < 100000000000LL)
            magnitude = magnitude * 10 + (c - '0');
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

std::string quoteForMessage(const std::string& text, std::size_t maxLength)
{
    std::string quoted = "'";
    std::size_t shown = 0;
    for (const char ch : text) {
        if (shown == maxLength) {
            quoted += "...";
            break;
        }
        ++shown;
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\t') {
            quoted += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            quoted += escaped;
        } else {
            quoted += ch;
        }
    }
    return quoted + "'";
}

} // namespace QELEngine
