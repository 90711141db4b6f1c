// The configuration file reader: lines, comments and the word splitting
// every line-based format shares.
#include "core/config.h"
#include "core/text.h"
#include "support/fuzz_support.h"

#include <cstdlib>

using namespace QELEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QELFuzz::InputStream input(data, size);
    std::vector<Config::SkippedLine> skipped;
    const std::vector<ConfigEntry> entries = Config::readEntries(input.get(), &skipped);
    // Keys and values are single words: never holding the space that
    // separates words. (They can be empty: a line of tabs counts three words
    // but getWord skips tabs in front, as the format defines.)
    for (const ConfigEntry& entry : entries)
        if (entry.key.find(' ') != std::string::npos || entry.value.find(' ') != std::string::npos)
            std::abort();
    // The lines warned about are skipped ones, in file order, numbered from 1.
    int previous = 0;
    for (const Config::SkippedLine& line : skipped) {
        if (line.number <= previous || wordCount(line.text) >= 3)
            std::abort();
        previous = line.number;
    }
    return 0;
}
