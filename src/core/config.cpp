#include "core/config.h"

#include "core/file.h"
#include "core/log.h"
#include "core/text.h"

#include <cstdio>
#include <cstdlib>

namespace QELEngine {

namespace {
Config* g_config = nullptr; // lives until the process ends
}

Config* Config::create(const std::string& fileName)
{
    if (g_config)
        return g_config;
    g_config = new Config();

    const FilePtr file(openForReading(fileName));
    if (!file)
        fatalError("Config::create() error: config file '" + fileName + "' not found");
    g_config->entries_ = readEntries(file.get());
    return g_config;
}

std::vector<ConfigEntry> Config::readEntries(FILE* file)
{
    std::vector<ConfigEntry> entries;
    while (!std::feof(file)) {
        const std::string line = readLine(file);
        if (!line.empty() && line[0] == '#')
            continue;
        if (wordCount(line) >= 3)
            entries.push_back({getWord(line, 1), getWord(line, 3)});
    }
    return entries;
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
