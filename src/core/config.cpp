#include "core/config.h"

#include "core/file.h"
#include "core/log.h"
#include "core/text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace QELEngine {

namespace {
Config* g_config = nullptr; // lives until the process ends

// A binary file skips a line at every few bytes; the first warnings tell
// the story, the rest only fill the log.
constexpr std::size_t kMaxSkipWarnings = 10;
constexpr std::size_t kMaxQuotedLength = 80;

bool isBlank(const std::string& line)
{
    return line.find_first_not_of(" \t\r\v\f") == std::string::npos;
}

// Only a '#' in the first column makes a comment, but an indented one is
// plainly meant as a comment too and deserves no warning.
bool looksLikeComment(const std::string& line)
{
    const std::string::size_type first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] == '#';
}

std::string quoted(const std::string& line)
{
    return quoteForMessage(line, kMaxQuotedLength);
}
} // namespace

std::string Config::skipByteOrderMark(FILE* file)
{
    unsigned char head[3] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    // Windows editors write "UTF-8 with BOM": the mark would become part of
    // the first key.
    if (got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        return "";
    std::rewind(file);
    if (got < 2)
        return "";
    // UTF-16 puts a NUL beside every ASCII character; with or without its
    // mark it reads as lines of one-letter words.
    if ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] != 0 && head[1] == 0))
        return "UTF-16 (little-endian)";
    if ((head[0] == 0xFE && head[1] == 0xFF) || (head[0] == 0 && head[1] != 0))
        return "UTF-16 (big-endian)";
    return "";
}

Config* Config::create(const std::string& fileName)
{
    if (g_config)
        return g_config;
    g_config = new Config();

    const FilePtr file(openForReading(fileName, "rb"));
    if (!file)
        fatalError("Config::create() error: config file '" + fileName + "' " + whyUnreadable(fileName));
    const std::string encoding = skipByteOrderMark(file.get());
    if (!encoding.empty())
        fatalError("Config::create() error: config file '" + fileName + "' is saved as " + encoding +
                   "; save it as UTF-8 or ASCII");
    g_config->entries_ = readEntries(file.get(), &g_config->skipped_);
    const std::vector<SkippedLine>& skipped = g_config->skipped_;
    for (std::size_t i = 0; i < skipped.size() && i < kMaxSkipWarnings; ++i)
        logMessage("Config::create() warning: '" + fileName + "' line " + intToString(skipped[i].number) +
                   " ignored, a setting needs a key, a separator and a value separated by spaces "
                   "('key = value'): " + quoted(skipped[i].text));
    if (skipped.size() > kMaxSkipWarnings)
        logMessage("Config::create() warning: '" + fileName + "': " +
                   intToString(static_cast<int>(skipped.size() - kMaxSkipWarnings)) + " more lines ignored");
    return g_config;
}

std::vector<ConfigEntry> Config::readEntries(FILE* file, std::vector<SkippedLine>* skipped)
{
    std::vector<ConfigEntry> entries;
    int number = 0;
    while (!std::feof(file)) {
        const std::string line = readLine(file);
        ++number;
        if (!line.empty() && line[0] == '#')
            continue;
        if (wordCount(line) >= 3)
            entries.push_back({getWord(line, 1), getWord(line, 3)});
        else if (skipped && !isBlank(line) && !looksLikeComment(line))
            skipped->push_back({number, line});
    }
    return entries;
}

std::string Config::skippedLineNote(const std::string& key) const
{
    for (const SkippedLine& line : skipped_) {
        const std::string::size_type first = line.text.find_first_not_of(" \t");
        if (first == std::string::npos || line.text.compare(first, key.size(), key) != 0)
            continue;
        // 'window_width=1024' is meant for window_width; 'window_widths' is not.
        const std::string::size_type after = first + key.size();
        const unsigned char next = after < line.text.size() ? line.text[after] : ' ';
        if (!std::isalnum(next) && next != '_')
            return " (line " + intToString(line.number) + ", " + quoted(line.text) +
                   ", was ignored: its key, separator and value must be separated by spaces)";
    }
    return "";
}

Config* Config::get()
{
    return g_config;
}

const ConfigEntry* Config::find(const std::string& key) const
{
    for (const ConfigEntry& entry : entries_)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

const std::string* Config::getText(const std::string& key) const
{
    const ConfigEntry* entry = find(key);
    return entry ? &entry->value : nullptr;
}

int Config::getInt(const std::string& key) const
{
    const ConfigEntry* entry = find(key);
    return entry ? std::atoi(entry->value.c_str()) : 0;
}

bool Config::getBool(const std::string& key) const
{
    return getInt(key) != 0;
}

void Config::setInt(const std::string& key, int value)
{
    if (ConfigEntry* entry = const_cast<ConfigEntry*>(find(key)))
        entry->value = intToString(value);
}

void Config::setBool(const std::string& key, bool value)
{
    setInt(key, value ? 1 : 0);
}

} // namespace QELEngine
