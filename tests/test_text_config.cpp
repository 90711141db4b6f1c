// The line and word helpers and the configuration file built on them.
#include "core/config.h"
#include "core/file.h"
#include "core/text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <utility>
#include <vector>

using namespace QELEngine;

TEST(TextHelpers, Words)
{
    struct Case {
        const char* line;
        int n;
        const char* word;
    } cases[] = {
        {"a  b", 2, "b"},               // runs of spaces are one separator
        {"a\tb", 1, "a\tb"},            // a tab belongs to the word
        {"a b", 3, ""},
        {"", 1, ""},
        {"a b", 0, ""},
        {"a b", -1, ""},
        {"  \tkey = 5", 1, "key"},      // leading spaces and tabs are skipped
        {"\t key = 5", 3, "5"},
        {"key = 5 ", 3, "5"},
        {"key = 5 ", 4, ""},            // trailing space: no fourth word
        {"   ", 1, ""},
        {"one", 1, "one"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getWord(c.line, c.n), c.word) << "'" << c.line << "' word " << c.n;

    struct CountCase {
        const char* line;
        int count;
    } counts[] = {
        {"", 0}, {"   ", 0}, {" a b ", 2}, {"a", 1}, {"a  b   c", 3},
        {"a\tb c", 2},
        {"\ta b", 2}, // only spaces are skipped in front when counting
    };
    for (const CountCase& c : counts)
        EXPECT_EQ(wordCount(c.line), c.count) << "'" << c.line << "'";

    EXPECT_FLOAT_EQ(getWordFloat("speed = 2.5", 3), 2.5f);
    EXPECT_FLOAT_EQ(getWordFloat("speed =", 3), 0);
    EXPECT_FLOAT_EQ(getWordFloat("speed = fast", 3), 0);
    EXPECT_EQ(intToString(-42), "-42");
    EXPECT_EQ(intToString(0), "0");
}

TEST(TextHelpers, Extensions)
{
    struct Case {
        const char* name;
        const char* extension;
    } cases[] = {
        {"dir/file.ogg", "ogg"},
        {"a.b.png", "png"},
        {"", "UNKNOWN_EXT"},
        {"name.", ""},
        {"photo.JPG", "JPG"}, // no case folding
        {"README", ""},       // no dot: no extension
        {"png", ""},          // not an image just because of its name
        {"ogg", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getExtension(c.name), c.extension) << "'" << c.name << "'";
}

TEST(TextHelpers, QuoteForMessage)
{
    struct Case {
        std::string text;
        std::size_t maxLength;
        std::string quoted;
    } cases[] = {
        {"plain words", 120, "'plain words'"},
        {"", 120, "''"},
        {std::string("10\0" "20", 5), 120, "'10\\x0020'"},
        {"a\tb\r\n\x1b\x7f", 120, "'a\\tb\\x0D\\x0A\\x1B\\x7F'"},
        // Well-formed UTF-8 stays readable and counts as one character;
        // any other byte above 127 is spelled out.
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82", 120, "'caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82'"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "'\xC3\xA9\xC3\xA9...'"},
        {"\xFF\xFE\x80", 120, "'\\xFF\\xFE\\x80'"},
        {"cut \xC3", 120, "'cut \\xC3'"},                    // a sequence that ends early
        {"\xC0\xAF \xED\xA0\x80", 120, "'\\xC0\\xAF \\xED\\xA0\\x80'"}, // overlong, a surrogate
        {"\xC2\x9B[2J", 120, "'\\xC2\\x9B[2J'"},               // a C1 control (CSI)
        {"abcdef", 6, "'abcdef'"},
        {"abcdefg", 6, "'abcdef...'"},
        {std::string(5000000, '7'), 120, "'" + std::string(120, '7') + "...'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quoteForMessage(c.text, c.maxLength), c.quoted) << c.quoted;
}

TEST(TextHelpers, ReadLine)
{
    QELTest::TempDir dir;
    dir.write("lines.txt", "first\nsecond\r\n\nlast");
    FILE* file = std::fopen("lines.txt", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readLine(file), "first");
    EXPECT_EQ(readLine(file), "second"); // CRLF reads like LF
    EXPECT_EQ(readLine(file), "");
    EXPECT_EQ(readLine(file), "last");   // a last line without a line break
    EXPECT_TRUE(std::feof(file));
    EXPECT_EQ(readLine(file), "");
    std::fclose(file);

    // A file that ends with a line break yields one more empty line.
    dir.write("ends.txt", "only\n");
    file = std::fopen("ends.txt", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readLine(file), "only");
    EXPECT_FALSE(std::feof(file));
    EXPECT_EQ(readLine(file), "");
    EXPECT_TRUE(std::feof(file));
    std::fclose(file);

    EXPECT_EQ(readLine(nullptr), "");
}

TEST(Config, ReadsEntriesAsTheFileHasThem)
{
    QELTest::TempDir dir;
    dir.write("settings.txt",
              "# window_height = 999\n"
              "window_width = 1024 # trailing words ignored\n"
              "  spaced = 7\n"
              "\t\ttabbed = 8\n"
              "joined=9\n"
              "two words\n"
              "\n"
              " # = 3\n"
              "dup = 1\n"
              "dup = 2\n"
              "flag = true\n"
              "level = 2\n"
              "neg = -5\n"
              "last = 11");
    Config* config = Config::create("settings.txt");
    ASSERT_NE(config, nullptr);

    struct Case {
        const char* key;
        int value;
        bool flag;
    } cases[] = {
        {"window_width", 1024, true},
        {"window_height", 0, false}, // commented out
        {"spaced", 7, true},
        {"tabbed", 8, true},
        {"joined=9", 0, false},      // one word: ignored
        {"joined", 0, false},
        {"two", 0, false},           // two words: ignored
        {"#", 3, true},              // a space first: not a comment
        {"dup", 1, true},            // the first of duplicates wins
        {"flag", 0, false},          // "true" is not a number
        {"level", 2, true},          // any non-zero value is true
        {"neg", -5, true},
        {"last", 11, true},          // last line without a line break
        {"missing", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(config->getInt(c.key), c.value) << c.key;
        EXPECT_EQ(config->getBool(c.key), c.flag) << c.key;
    }

    const std::size_t entryCount = config->entries().size();
    config->setInt("missing_key", 5); // a missing key is not added
    EXPECT_EQ(config->entries().size(), entryCount);
    EXPECT_EQ(config->getInt("missing_key"), 0);

    config->setInt("dup", 40); // writes act on the first entry too
    EXPECT_EQ(config->getInt("dup"), 40);
    EXPECT_EQ(config->entries()[config->entries().size() - 5].value, "2");
    config->setBool("level", false);
    EXPECT_FALSE(config->getBool("level"));
    EXPECT_EQ(config->getInt("level"), 0);
    config->setBool("level", true);
    EXPECT_EQ(config->getInt("level"), 1);

    // Later calls keep the first instance and ignore their argument.
    EXPECT_EQ(Config::create("does_not_exist.txt"), config);
    EXPECT_EQ(Config::get(), config);
}

TEST(Config, MissingFileIsFatal)
{
    QELTest::TempDir dir;
    EXPECT_EXIT(Config::create("qel_conf.txt"), testing::ExitedWithCode(1),
                "Config::create\\(\\) error: config file 'qel_conf.txt' not found");
    // A directory of that name is no configuration file either, and is
    // named for what it is.
    dir.write("qel_conf.txt/inside", "");
    EXPECT_EXIT(Config::create("qel_conf.txt"), testing::ExitedWithCode(1),
                "Config::create\\(\\) error: config file 'qel_conf.txt' is a directory, not a file");
}

// Windows editors save "UTF-8 with BOM", whose mark became part of the first
// key; UTF-16 cannot be read at all and is named.
TEST(Config, ByteOrderMarksAndUtf16)
{
    QELTest::TempDir dir;
    const std::string utf16le("\xFF\xFEw\0i\0d\0t\0h\0", 12);
    struct Case {
        const char* name;
        std::string bytes;
        std::string encoding; // "" when readable
        std::string firstKey;  // then the first key read
    } cases[] = {
        {"ASCII", "window_width = 5\n", "", "window_width"},
        {"UTF-8 with BOM", "\xEF\xBB\xBFwindow_width = 5\n", "", "window_width"},
        {"UTF-8 without BOM, a non-ASCII key first", "\xC3\xA9t\xC3\xA9 = 5\n", "", "\xC3\xA9t\xC3\xA9"},
        {"UTF-16 little-endian", utf16le, "UTF-16 (little-endian)", ""},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0w\0i\0d\0t\0h", 12), "UTF-16 (big-endian)", ""},
        {"UTF-16 little-endian without its mark", utf16le.substr(2), "UTF-16 (little-endian)", ""},
        {"UTF-16 big-endian without its mark", std::string("\0w\0i\0d", 6), "UTF-16 (big-endian)", ""},
        {"only a BOM", "\xEF\xBB\xBF", "", ""},
        {"empty", "", "", ""},
        {"one byte", "x", "", ""},
    };
    for (const Case& c : cases) {
        dir.write("settings.txt", c.bytes);
        FILE* file = std::fopen("settings.txt", "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(Config::skipByteOrderMark(file), c.encoding) << c.name;
        if (c.encoding.empty()) {
            const std::vector<ConfigEntry> entries = Config::readEntries(file);
            EXPECT_EQ(entries.empty() ? "" : entries[0].key, c.firstKey) << c.name;
        }
        std::fclose(file);
    }
    dir.write("qel_conf.txt", utf16le);
    EXPECT_EXIT(Config::create("qel_conf.txt"), testing::ExitedWithCode(1),
                "Config::create\\(\\) error: config file 'qel_conf.txt' is saved as UTF-16 \\(little-endian\\); "
                "save it as UTF-8 or ASCII");
}

#ifndef _WIN32 // Not on Windows: FIFOs, symbolic links and /dev are POSIX.
TEST(ContentFiles, OnlyRegularFilesOpen)
{
    QELTest::TempDir dir;
    dir.write("file.txt", "text");
    dir.write("folder/inside", "");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(symlink("file.txt", "link.txt"), 0);
    const std::string special = "is not a regular file (a device, a FIFO or a socket)";
    struct Case {
        std::string path;
        bool opens;
        std::string why; // what the messages say of it
    } cases[] = {
        {"file.txt", true, ""},
        {std::string("file.txt\0.png", 13), false, "not found (its name holds a NUL byte)"}, // not "file.txt" under another name
        {"link.txt", true, ""}, // a link to a file is that file
        {"missing.txt", false, "not found"},
        {"file.txt/below", false, "not found"},
        {"folder", false, "is a directory, not a file"},
        {"folder/", false, "is a directory, not a file"},
        {"", false, "not found"},
        // Neither may hang a reader: the device never ends, the FIFO would
        // block the open until a writer came.
        {"/dev/zero", false, special},
        {"fifo", false, special},
    };
    for (const Case& c : cases) {
        FILE* file = openForReading(c.path);
        EXPECT_EQ(file != nullptr, c.opens) << "'" << c.path.c_str() << "'";
        if (file)
            std::fclose(file);
        EXPECT_EQ(whyUnreadable(c.path), c.why) << "'" << c.path.c_str() << "'";
    }
}
#endif

TEST(Config, LinesThatLookLikeSettingsButAreSkippedAreListed)
{
    struct Case {
        std::string line;
        bool listed;
    } cases[] = {
        {"window_width=1024", true},        // one word: the usual slip
        {"window_width\t=\t1024", true},    // tabs do not separate words
        {"window_width =", true},           // no value
        {"two words", true},
        {std::string("bin\0ary", 7), true},
        {"window_width = 1024", false},     // read
        {"", false},
        {"  \t \r", false},                 // blank
        {"# window_width=1024", false},     // a comment
        {"   # note", false},               // meant as one, though not one by the format
        {"\t#x", false},
    };
    QELTest::TempDir dir;
    std::string text;
    for (const Case& c : cases)
        text += c.line + "\n";
    dir.write("settings.txt", text);
    FILE* file = std::fopen("settings.txt", "r");
    ASSERT_NE(file, nullptr);
    std::vector<Config::SkippedLine> skipped;
    const std::vector<ConfigEntry> entries = Config::readEntries(file, &skipped);
    std::fclose(file);

    std::vector<std::pair<int, std::string>> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].listed)
            expected.emplace_back(static_cast<int>(i) + 1, cases[i].line);
    std::vector<std::pair<int, std::string>> listed;
    for (const Config::SkippedLine& s : skipped)
        listed.emplace_back(s.number, s.text);
    EXPECT_EQ(listed, expected);
    // What is read does not change.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "window_width");
    EXPECT_EQ(entries[0].value, "1024");
}

TEST(Config, SkippedLinesAreWarnedInTheLogWithFileLineAndText)
{
    QELTest::TempDir dir;
    std::string text = "window_width=1024\n"
                       "window_height = 768\n"
                       "\n"
                       "window_bpp\t=\t32\n"
                       "# a comment\n" +
                       std::string(100, 'x') + "\n";
    // A binary file would skip a line every few bytes: the log gets the
    // first ten and a count of the rest.
    for (int i = 0; i < 12; ++i)
        text += std::string("\x7f\x01junk", 6) + "\n";
    dir.write("settings.txt", text);
    // Config is created once per process: this one is made in a child.
    EXPECT_EXIT(
        {
            Config* config = Config::create("settings.txt");
            std::exit(config->getInt("window_height") == 768 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");

    const std::string prefix = "Config::create() warning: 'settings.txt' line ";
    const std::string why = " ignored, a setting needs a key, a separator and a value separated by spaces "
                            "('key = value'): ";
    std::vector<std::string> expected = {
        prefix + "1" + why + "'window_width=1024'",
        prefix + "4" + why + "'window_bpp\\t=\\t32'",
        prefix + "6" + why + "'" + std::string(80, 'x') + "...'",
    };
    for (int line = 7; line < 7 + 7; ++line)
        expected.push_back(prefix + std::to_string(line) + why + "'\\x7F\\x01junk'");
    expected.push_back("Config::create() warning: 'settings.txt': 5 more lines ignored");
    EXPECT_EQ(QELTest::readLines("qel_log.txt"), expected);
}
