#pragma once
/// @file
/// The settings of a run, read once from "qel_conf.txt".
///
/// One entry per line: key, a separator word that is never examined, value.
/// Changes made at run time live in memory only.
#include <cstdio>
#include <string>
#include <vector>

namespace QELEngine {

struct ConfigEntry {
    std::string key;
    std::string value;
};

class Config {
public:
    /// The first call reads `fileName` (fatal when it cannot be opened) and
    /// keeps the instance for the rest of the process; later calls ignore the
    /// argument and return it.
    static Config* create(const std::string& fileName);
    /// The instance, or null before the first create.
    static Config* get();
    /// A line that was skipped although it is neither blank nor a comment:
    /// fewer than three words, as 'window_width=1024' is.
    struct SkippedLine {
        int number; ///< from 1
        std::string text;
    };
    /// The entries of an open configuration stream, in file order: what
    /// create keeps. Comment lines and lines of fewer than three words are
    /// skipped; the skipped lines that look like settings go to `skipped`
    /// when it is given (create logs a warning for each).
    static std::vector<ConfigEntry> readEntries(FILE* file, std::vector<SkippedLine>* skipped = nullptr);

    /// The value of the first entry whose key matches, as written; null when
    /// no entry matches.
    const std::string* getText(const std::string& key) const;

    /// Lookups act on the first entry whose key matches; a missing key reads
    /// as 0 / false and writing it adds nothing.
    int getInt(const std::string& key) const;
    bool getBool(const std::string& key) const;
    void setInt(const std::string& key, int value);
    void setBool(const std::string& key, bool value);

    const std::vector<ConfigEntry>& entries() const { return entries_; }

    /// For a message about a missing `key`: when a skipped line begins with
    /// it ('window_width=1024'), a note naming that line, since it is what
    /// the user meant; "" otherwise.
    std::string skippedLineNote(const std::string& key) const;

private:
    Config() = default;
    const ConfigEntry* find(const std::string& key) const;

    std::vector<ConfigEntry> entries_; ///< file order, duplicates kept
    std::vector<SkippedLine> skipped_;
};

} // namespace QELEngine
