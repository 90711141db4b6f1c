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

/// One setting as read: the first and third words of its line.
struct ConfigEntry {
    std::string key;   ///< e.g. "window_width"
    std::string value; ///< as written, e.g. "1024"; not checked here
};

/// The run's settings. Made once (Engine::create reads "qel_conf.txt") and
/// kept to the end of the process; never freed. Values are checked where
/// they are read, not here.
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
        std::string text; ///< the whole line as read
    };
    /// The entries of an open configuration stream, in file order: what
    /// create keeps. Comment lines and lines of fewer than three words are
    /// skipped; the skipped lines that look like settings go to `skipped`
    /// when it is given (create logs a warning for each).
    static std::vector<ConfigEntry> readEntries(FILE* file, std::vector<SkippedLine>* skipped = nullptr);
    /// At the start of a stream opened in binary mode: steps over a UTF-8
    /// byte-order mark, and names the encoding of a UTF-16 file, which
    /// cannot be read ("UTF-16 (little-endian)"); "" for anything else,
    /// with the stream back at its start.
    static std::string skipByteOrderMark(FILE* file);

    /// The value of the first entry whose key matches, as written; null when
    /// no entry matches.
    const std::string* getText(const std::string& key) const;

    /// Lookups act on the first entry whose key matches; a missing key reads
    /// as 0 / false and writing it adds nothing.
    /// The value as C's atoi reads it ("12px" is 12, "on" is 0).
    int getInt(const std::string& key) const;
    /// Whether getInt is not 0.
    bool getBool(const std::string& key) const;
    /// Replaces the value of the first entry; does nothing for a missing key.
    void setInt(const std::string& key, int value);
    /// setInt with 1 or 0.
    void setBool(const std::string& key, bool value);

    /// Every entry in file order, duplicates included.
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
