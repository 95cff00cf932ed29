// Settings table: the grammar, lookups, changes, save format, crash safety
// of saving, and the shared line reader.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/archive.h"
#include "runtime/file_channels.h"
#include "runtime/ini_commands.h"
#include "runtime/ini_file.h"
#include "runtime/line_reader.h"
#include "runtime/runtime_unit.h"
#include "archive_builder.h"
#include "files_test_support.h"
#include "byte_text.h"

namespace {

using files_test::FolderTest;
using files_test::PathExists;
using files_test::ReadFileBytes;
using files_test::WriteFileBytes;

// "[name]key=value;key=value;" for every section in order.
std::string Dump(const IniFile& table) {
    std::string out;
    for (int32_t s = 0; s < table.sections.Count(); ++s) {
        out += std::string("[") + StrValCStr(table.sections[s].name) + "]";
        for (int32_t k = 0; k < table.sections[s].keys.Count(); ++k)
            out += std::string(StrValCStr(table.sections[s].keys[k].key)) + "=" +
                   StrValCStr(table.sections[s].keys[k].value) + ";";
    }
    return out;
}

IniFile LoadText(const std::string& text) {
    WriteFileBytes("t.ini", text);
    IniFile table;
    StrVal name("t.ini");
    IniFileLoad(table, name);
    return table;
}

std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

using IniGrammar = FolderTest;

TEST_F(IniGrammar, BuildsSectionsAndKeysAsWritten) {
    struct Case {
        const char* text;
        const char* sections;
    };
    const Case cases[] = {
        {"Name=Bob\r\n[Player]\r\nname = Alice\r\n", "[]Name=Bob;[Player]name=Alice;"},
        {"key value\nkey\nkey =\n=x\n", "[]=x;"},
        {"[ Main ]\na=1\n", "[Main]a=1;"},
        {"[Main]]\na=1\n", "[Main]]a=1;"},
        {"[My Section]\na=1\n", "[My]a=1;"},
        // Empty brackets close the pending keys but keep the name.
        {"[S]\na=1\n[]\nb=2\n", "[S]a=1;[S]b=2;"},
        {"a = b ; note\n", "[]a=b ; note;"},
        {"a=b\t\r\nc=d  \n", "[]a=b;c=d  ;"},
        {"[Empty]\n[Full]\nk=v\n[Tail]\n", "[Full]k=v;"},
        {"; comment\n   \n\t  [X]\n  k  =  v = w", "[X]k=v = w;"},
        {"[A=B]\nk=v\n", "[A]k=v;"},
        {"[abc\nk=v\n", "[abc]k=v;"},
        {"k\t=\tv\n", "[]k=v;"},
        {"", ""},
        {"\n\n\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.sections, Dump(LoadText(c.text))) << c.text;
}

TEST_F(IniGrammar, LookupIgnoresCaseAndTakesTheFirstSection) {
    IniFile table = LoadText("Name=Bob\n[Player]\nname = Alice\n[Main]\na=1\n[main]\nb=2\n");
    EXPECT_STREQ("Bob", StrValCStr(IniFileGet(table, StrVal(""), StrVal("NAME"))));
    EXPECT_STREQ("Alice", StrValCStr(IniFileGet(table, StrVal("PLAYER"), StrVal("Name"))));
    EXPECT_STREQ("1", StrValCStr(IniFileGet(table, StrVal("main"), StrVal("a"))));
    // Only the first Main section is searched.
    EXPECT_STREQ("NO_DATA", StrValCStr(IniFileGet(table, StrVal("Main"), StrVal("b"))));
    EXPECT_STREQ("NO_DATA", StrValCStr(IniFileGet(table, StrVal("Nobody"), StrVal("a"))));
    EXPECT_EQ(0, table.dirty);
    EXPECT_EQ(16, table.sections.GrowStep());
    EXPECT_EQ(8, table.sections.MinimumCapacity());
}

TEST_F(IniGrammar, HostileFilesLoadWhatTheyCan) {
    // A 1100-byte key line: its first 1024 bytes are one line, the rest a
    // second line that has no '=' and is ignored.
    std::string longLine = "k=" + std::string(1098, 'x');
    IniFile table = LoadText(longLine + "\nnext=1\n");
    EXPECT_EQ(std::string(1022, 'x'), StrValCStr(IniFileGet(table, StrVal(""), StrVal("k"))));
    EXPECT_STREQ("1", StrValCStr(IniFileGet(table, StrVal(""), StrVal("next"))));
    // Zero bytes end a line's text; other binary bytes are kept as they are.
    table = LoadText(std::string("a=x\0y\nb=\xff\x01z\x02\n[\x80]\nc=1\n", 21));
    EXPECT_EQ("[]a=x;b=\xff\x01z;[\x80]c=1;", Dump(table));
    // A section line of 5000 bytes never overflows anything.
    table = LoadText("[" + std::string(5000, 'S') + "]\nk=v\n");
    EXPECT_EQ(1, table.sections.Count());
}

TEST_F(IniGrammar, SurvivesRandomBytes) {
    // The replay of the settings fuzz target over deterministic inputs biased
    // towards the grammar's own characters.
    std::mt19937 random(12345);
    const char alphabet[] = "[]=; \t\r\nab\0\xff";
    for (int round = 0; round < 400; ++round) {
        std::string text(random() % 3000, 0);
        for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
        IniFile table = LoadText(text);
        for (int32_t s = 0; s < table.sections.Count(); ++s)
            for (int32_t k = 0; k < table.sections[s].keys.Count(); ++k)
                ASSERT_GT(StrValLength(table.sections[s].keys[k].value), 0);
        // Whatever was loaded survives a save and a second load unchanged,
        // but for carriage returns inside values, which are saved as blanks.
        if (round % 20 != 0) continue;
        std::string first = Dump(table);
        for (char& c : first)
            if (c == '\r') c = ' ';
        table.dirty = 1;
        ASSERT_TRUE(IniFileSave(table));
        StrVal name("t.ini");
        IniFileLoad(table, name);
        ASSERT_EQ(first, Dump(table));
    }
}

TEST_F(IniGrammar, FindsTheFileWithoutRegardToCase) {
    WriteFileBytes("Settings.ini", "[a]\nb=c\n");
    IniFile table;
    StrVal name("SETTINGS.INI");
    IniFileLoad(table, name);
    EXPECT_STREQ("c", StrValCStr(IniFileGet(table, StrVal("A"), StrVal("B"))));
}

// Settings packed in an archive container that the media reader searches;
// entries are extracted into the test's own temporary folder.
class IniArchived : public FolderTest {
protected:
    void UseArchiveHolding(const char* entry, const char* text) {
        using namespace archive_test;
        ASSERT_EQ(0, mkdir("tmp", 0700));
        setenv("TMPDIR", (folder_ + "/tmp/").c_str(), 1);
        WriteFile("data.sbx", BuildContainer({{entry, Pack(Text(text))}}, false).bytes);
        engine.mediaArchive = CreateArchiveReader();
        SetArchiveNames(StrVal("data.sbx"), StrVal(""));
    }
    void TearDown() override {
        DestroyArchiveReader(engine.mediaArchive);
        engine.mediaArchive = nullptr;
        FolderTest::TearDown();
    }
};

TEST_F(IniArchived, LoadsAFilePackedInTheArchive) {
    UseArchiveHolding("Game.ini", "[Video]\r\nfull=1\r\n");
    ASSERT_EQ(0, mkdir("config", 0700));
    StrVal name("config/game.INI");
    IniFile table;
    IniFileLoad(table, name);
    std::string extracted = StrValCStr(name);
    EXPECT_EQ(folder_ + "/tmp/", extracted.substr(0, extracted.rfind('/') + 1)) << "the caller's name is resolved";
    EXPECT_STREQ("config/game.INI", StrValCStr(table.fileName)) << "saves go to the name the program gave";
    EXPECT_STREQ("1", StrValCStr(IniFileGet(table, StrVal("video"), StrVal("FULL"))));
    // The change survives: it is saved beside the program, and that file then
    // wins over the archive entry.
    IniFilePut(table, StrVal("Video"), StrVal("full"), StrVal("0"));
    ASSERT_TRUE(IniFileSave(table));
    EXPECT_EQ("[Video]\r\nfull=0\r\n", ReadFileBytes("config/game.INI"));
    name = StrVal("config/game.INI");
    IniFileLoad(table, name);
    EXPECT_STREQ("config/game.INI", StrValCStr(name));
    EXPECT_STREQ("0", StrValCStr(IniFileGet(table, StrVal("video"), StrVal("full"))));
}

TEST_F(IniArchived, ChangesSurviveTheNextOpen) {
    UseArchiveHolding("player.ini", "[Player]\r\nname=Ann\r\n");
    InitRuntimeUnit(true);
    IniOpen(StrVal("player.ini"));
    EXPECT_STREQ("Ann", StrValCStr(IniGet(StrVal("Player"), StrVal("name"))));
    IniPut(StrVal("Player"), StrVal("name"), StrVal("Bob"));
    IniOpen(StrVal("other.ini"));  // saves, then the lookup removes the extracted file
    IniOpen(StrVal("player.ini"));
    EXPECT_STREQ("Bob", StrValCStr(IniGet(StrVal("Player"), StrVal("name"))));
    EXPECT_EQ("[Player]\r\nname=Bob\r\n", ReadFileBytes("player.ini"));
    InitRuntimeUnit(false);
}

using IniSave = FolderTest;

TEST_F(IniSave, WritesTheFixedFormatAndReloads) {
    IniFile table = LoadText("top=1\n[Main]\nk = v\n");
    IniFilePut(table, StrVal("Extra"), StrVal("Name"), StrVal("Bob the 2nd "));
    IniFilePut(table, StrVal("main"), StrVal("K"), StrVal("w"));
    IniFilePut(table, StrVal("main"), StrVal("empty"), StrVal(""));
    ASSERT_EQ(1, table.dirty);
    ASSERT_TRUE(IniFileSave(table));
    EXPECT_EQ(1, table.dirty);
    EXPECT_EQ("[]\r\ntop=1\r\n[Main]\r\nk=w\r\nempty=\r\n[Extra]\r\nName=Bob the 2nd \r\n", ReadFileBytes("t.ini"));
    // The key saved without a value is dropped by the next load.
    StrVal name("t.ini");
    IniFileLoad(table, name);
    EXPECT_EQ("[]top=1;[Main]k=w;[Extra]Name=Bob the 2nd ;", Dump(table));
    EXPECT_EQ(std::vector<std::string>{"t.ini"}, FolderEntries());
}

TEST_F(IniSave, LineBreaksInsideTextsAreSavedAsBlanks) {
    // A player name that would otherwise write a section and a key of its own.
    IniFile table = LoadText("[Player]\r\nname=Ann\r\n");
    IniFilePut(table, StrVal("Player"), StrVal("name"), StrVal("Bob\r\n[Admin]\r\nlevel=99"));
    IniFilePut(table, StrVal("Player"), StrVal("key"), StrVal("v\rw"));
    IniFilePut(table, StrVal("Odd"), StrVal("x"), StrVal("1\n"));
    ASSERT_TRUE(IniFileSave(table));
    EXPECT_EQ("[Player]\r\nname=Bob  [Admin]  level=99\r\nkey=v w\r\n[Odd]\r\nx=1 \r\n", ReadFileBytes("t.ini"));
    // The file reloads with the grammar's usual reading of blanks.
    StrVal name("t.ini");
    IniFileLoad(table, name);
    EXPECT_EQ("[Player]name=Bob  [Admin]  level=99;key=v w;[Odd]x=1 ;", Dump(table));
    EXPECT_STREQ("NO_DATA", StrValCStr(IniFileGet(table, StrVal("Admin"), StrVal("level"))));
    // In memory the texts stay as they were given.
    IniFilePut(table, StrVal("Player"), StrVal("name"), StrVal("a\nb"));
    EXPECT_STREQ("a\nb", StrValCStr(IniFileGet(table, StrVal("Player"), StrVal("name"))));
}

TEST_F(IniSave, KeysTheFormatCannotHoldAreRefused) {
    // Each key is put between "before" and "after"; a key the file cannot
    // hold changes nothing, in memory or on disk, and never costs its
    // neighbours their place.
    struct Case {
        std::string key;
        bool fits;
    };
    using std::string;
    const Case cases[] = {
        {"a=b", false},          {";note", false},      {"two words", false}, {" lead", false},
        {"trail ", false},       {"tab\tkey", false},   {"line\nbreak", false}, {"cr\rkey", false},
        {"[x", false},           {"[x]", false},        {"[Admin]", false},   {"[Bob]", false},
        {string("a\0b", 3), false},
        {"Bob", true},           {"a]", true},          {"x[y", true},        {"semi;colon", true},
        {"\xc3\xa9t\xc3\xa9", true}, {"#hash", true},   {"a\x01", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        IniFile table = LoadText("[S]\r\nbefore=1\r\n");
        const StrVal key = Bytes(c.key);
        IniFilePut(table, StrVal("S"), key, StrVal("v"));
        EXPECT_EQ(c.fits ? 1 : 0, table.dirty);
        // Nor does it make a section of its own.
        IniFilePut(table, StrVal("Fresh"), key, StrVal("w"));
        IniFilePut(table, StrVal("S"), StrVal("after"), StrVal("2"));
        ASSERT_TRUE(IniFileSave(table));
        StrVal name("t.ini");
        IniFileLoad(table, name);
        if (c.fits) {
            EXPECT_EQ("[S]before=1;" + c.key + "=v;after=2;[Fresh]" + c.key + "=w;", Dump(table));
        } else {
            EXPECT_EQ("[S]before=1;after=2;", Dump(table));
            EXPECT_EQ("[S]\r\nbefore=1\r\nafter=2\r\n", ReadFileBytes("t.ini"));
        }
    }
    // A removal by such a key finds nothing to remove either.
    IniFile table = LoadText("[S]\r\nk=1\r\n");
    IniFilePut(table, StrVal("S"), StrVal("k "), StrVal(""));
    EXPECT_EQ("[S]k=1;", Dump(table));
    EXPECT_EQ(0, table.dirty);
}

TEST_F(IniSave, SectionNamesTheFormatCannotHoldAreRefused) {
    // A put into a section whose name a save and a load would not give back
    // as itself stores nothing; one whose name comes back is kept with its key.
    struct Case {
        std::string name;
        bool fits;
    };
    using std::string;
    const Case cases[] = {
        {"My Section", false},   {" lead", false},        {"trail ", false},     {"tab\tname", false},
        {"line\nbreak", false},  {"cr\rname", false},     {"a=b", false},        {"=", false},
        {string("a\0b", 3), false}, {string("\0", 1), false},
        // A section line longer than a line is cut by the reader.
        {string(1024, 'n'), false}, {string(1022, 'n') + "]", false}, {string(3000, 'n'), false},
        {"Main", true},          {"Main]", true},         {"]", true},           {"a]b", true},
        {"[x", true},            {"[Admin]", true},       {";note", true},       {"#hash", true},
        {"\xc3\xa9t\xc3\xa9", true}, {"a\x01", true},     {string(1022, 'n'), true},
        {string(1021, 'n') + "]", true},
        // Its closing bracket starts a line of its own, which the loader skips.
        {string(1023, 'n'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20) + " (" + std::to_string(c.name.size()) + " bytes)");
        IniFile table = LoadText("[S]\r\nbefore=1\r\n");
        const StrVal name = Bytes(c.name);
        IniFilePut(table, name, StrVal("k"), StrVal("v"));
        EXPECT_EQ(c.fits ? 1 : 0, table.dirty);
        EXPECT_EQ(c.fits ? 2 : 1, table.sections.Count());
        EXPECT_STREQ(c.fits ? "v" : "NO_DATA", StrValCStr(IniFileGet(table, name, StrVal("k"))));
        // Nor does a put of an empty value there.
        IniFilePut(table, name, StrVal("gone"), StrVal(""));
        EXPECT_EQ(c.fits ? 2 : 1, table.sections.Count());
        IniFilePut(table, StrVal("S"), StrVal("after"), StrVal("2"));
        ASSERT_TRUE(IniFileSave(table));
        StrVal file("t.ini");
        IniFileLoad(table, file);
        if (c.fits) {
            EXPECT_EQ("[S]before=1;after=2;[" + c.name + "]k=v;", Dump(table));
            EXPECT_STREQ("v", StrValCStr(IniFileGet(table, name, StrVal("k"))));
        } else {
            EXPECT_EQ("[S]before=1;after=2;", Dump(table));
            EXPECT_EQ("[S]\r\nbefore=1\r\nafter=2\r\n", ReadFileBytes("t.ini"));
        }
    }
}

TEST_F(IniSave, AnySectionInTheTableCanBeRemoved) {
    // A removal by a name no put would store finds nothing and changes nothing.
    IniFile table = LoadText("[My]\r\nk=1\r\n");
    IniFilePut(table, StrVal("My Section"), StrVal(""), StrVal(""));
    EXPECT_EQ("[My]k=1;", Dump(table));
    EXPECT_EQ(0, table.dirty);
    // A table built by other code than the puts may hold such a name; its
    // section is still removed by that name.
    IniSection odd;
    odd.name = StrVal("My Section");
    table.sections.Append(std::move(odd));
    IniFilePut(table, StrVal("my section"), StrVal(""), StrVal(""));
    EXPECT_EQ("[My]k=1;", Dump(table));
    EXPECT_EQ(1, table.dirty);
}

TEST_F(IniSave, UnnamedSectionsKeepTheirKeysThroughASave) {
    // Keys before every section line load into the unnamed section, so a save
    // writes the unnamed sections first, in their order, and then the others
    // in theirs.
    IniFile table = LoadText("[Main]\r\na=1\r\n[Other]\r\nb=2\r\n");
    IniFilePut(table, StrVal(""), StrVal("k"), StrVal("v"));
    IniFilePut(table, StrVal("Last"), StrVal("c"), StrVal("3"));
    ASSERT_TRUE(IniFileSave(table));
    EXPECT_EQ("[]\r\nk=v\r\n[Main]\r\na=1\r\n[Other]\r\nb=2\r\n[Last]\r\nc=3\r\n", ReadFileBytes("t.ini"));
    StrVal name("t.ini");
    IniFileLoad(table, name);
    EXPECT_EQ("[]k=v;[Main]a=1;[Other]b=2;[Last]c=3;", Dump(table));
    EXPECT_STREQ("v", StrValCStr(IniFileGet(table, StrVal(""), StrVal("k"))));
    EXPECT_STREQ("NO_DATA", StrValCStr(IniFileGet(table, StrVal("Other"), StrVal("k"))));

    // Several unnamed sections stay apart, so lookups answer as before the
    // save: only the first unnamed section is searched.
    table = LoadText("x=1\r\n[]\r\ny=2\r\n[]\r\nz=3\r\n[A]\r\na=1\r\n");
    ASSERT_EQ("[]x=1;[]y=2;[]z=3;[A]a=1;", Dump(table));
    IniFilePut(table, StrVal(""), StrVal(""), StrVal(""));  // A takes the first one's place
    ASSERT_EQ("[A]a=1;[]y=2;[]z=3;", Dump(table));
    IniFilePut(table, StrVal("B"), StrVal("b"), StrVal("1"));
    IniFilePut(table, StrVal(""), StrVal("w"), StrVal("4"));
    const char* probes[][2] = {{"", "y"}, {"", "z"}, {"", "w"}, {"A", "a"}, {"A", "y"}, {"B", "b"}};
    std::vector<std::string> before;
    for (const auto& probe : probes)
        before.push_back(StrValCStr(IniFileGet(table, StrVal(probe[0]), StrVal(probe[1]))));
    ASSERT_TRUE(IniFileSave(table));
    EXPECT_EQ("[]\r\ny=2\r\nw=4\r\n[]\r\nz=3\r\n[A]\r\na=1\r\n[B]\r\nb=1\r\n", ReadFileBytes("t.ini"));
    name = StrVal("t.ini");
    IniFileLoad(table, name);
    EXPECT_EQ("[]y=2;w=4;[]z=3;[A]a=1;[B]b=1;", Dump(table));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i], StrValCStr(IniFileGet(table, StrVal(probes[i][0]), StrVal(probes[i][1]))))
            << probes[i][0] << "/" << probes[i][1];
}

// The table as the plain first-match lists, for comparison.
struct ModelSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

std::string Folded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

void ModelPut(std::vector<ModelSection>& model, const std::string& section, const std::string& key,
              const std::string& value) {
    auto s = std::find_if(model.begin(), model.end(), [&](const ModelSection& m) { return Folded(m.name) == Folded(section); });
    if (key.empty()) {
        if (s == model.end()) return;
        *s = model.back();
        model.pop_back();
        return;
    }
    if (s == model.end()) s = model.insert(model.end(), ModelSection{section, {}});
    auto& keys = s->keys;
    auto k = std::find_if(keys.begin(), keys.end(), [&](const auto& e) { return Folded(e.first) == Folded(key); });
    if (k != keys.end() && !value.empty()) {
        k->second = value;
    } else if (k != keys.end()) {
        *k = keys.back();
        keys.pop_back();
    } else {
        keys.emplace_back(key, value);
    }
}

std::string ModelGet(const std::vector<ModelSection>& model, const std::string& section, const std::string& key) {
    for (const ModelSection& s : model) {
        if (Folded(s.name) != Folded(section)) continue;
        for (const auto& e : s.keys)
            if (Folded(e.first) == Folded(key)) return e.second;
        return "NO_DATA";
    }
    return "NO_DATA";
}

std::string ModelDump(const std::vector<ModelSection>& model) {
    std::string out;
    for (const ModelSection& s : model) {
        out += "[" + s.name + "]";
        for (const auto& e : s.keys) out += e.first + "=" + e.second + ";";
    }
    return out;
}

TEST_F(IniSave, PutsAndGetsFollowTheFirstMatchOfPlainLists) {
    // Duplicate keys in other letter cases and duplicate sections come from a
    // file; puts, removals and lookups then mix at random, from a fresh load
    // of that file each time.
    const std::string text = "[A]\nk=1\nK=2\nx=3\nk=4\n[b]\ny=1\n[a]\nk=9\n[c]\nz=1\nk=2\nK=3\n";
    const std::vector<ModelSection> loaded = {{"A", {{"k", "1"}, {"K", "2"}, {"x", "3"}, {"k", "4"}}},
                                              {"b", {{"y", "1"}}},
                                              {"a", {{"k", "9"}}},
                                              {"c", {{"z", "1"}, {"k", "2"}, {"K", "3"}}}};
    std::mt19937 random(77);
    const char* sections[] = {"A", "a", "B", "c"};
    const char* keys[] = {"k", "K", "x", "X", "y", "z", "Zz", ""};
    const char* values[] = {"", "1", "v", "w"};
    for (int run = 0; run < 120; ++run) {
        IniFile table = LoadText(text);
        std::vector<ModelSection> model = loaded;
        ASSERT_EQ(ModelDump(model), Dump(table));
        for (int round = 0; round < 100; ++round) {
            const std::string section = sections[random() % 4];
            const std::string key = keys[random() % (round % 25 == 24 ? 8 : 7)];
            const std::string value = values[random() % 4];
            if (random() % 2) {
                IniFilePut(table, StrVal(section.c_str()), StrVal(key.c_str()), StrVal(value.c_str()));
                ModelPut(model, section, key, value);
                ASSERT_EQ(ModelDump(model), Dump(table)) << run << " " << round;
            }
            for (const char* probe : keys) {
                ASSERT_EQ(ModelGet(model, section, probe),
                          StrValCStr(IniFileGet(table, StrVal(section.c_str()), StrVal(probe))))
                    << run << " " << round << " " << probe;
            }
        }
        // What a save writes loads back as the same lists, less the keys
        // without a value.
        table.dirty = 1;
        ASSERT_TRUE(IniFileSave(table));
        StrVal name("t.ini");
        IniFileLoad(table, name);
        for (ModelSection& s : model)
            s.keys.erase(std::remove_if(s.keys.begin(), s.keys.end(), [](const auto& e) { return e.second.empty(); }),
                         s.keys.end());
        model.erase(std::remove_if(model.begin(), model.end(), [](const ModelSection& s) { return s.keys.empty(); }),
                    model.end());
        ASSERT_EQ(ModelDump(model), Dump(table)) << run;
    }
}

TEST_F(IniSave, TensOfThousandsOfKeysLoadAndSave) {
    std::string text = "[Big]\r\n";
    const int n = 50000;
    for (int i = 0; i < n; ++i) text += "key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    text += "[Small]\r\nlast=1\r\n";
    IniFile table = LoadText(text);
    ASSERT_EQ(2, table.sections.Count());
    ASSERT_EQ(n, table.sections[0].keys.Count());
    for (int i = 0; i < n; i += 499)
        ASSERT_EQ(std::to_string(i * 7), StrValCStr(table.sections[0].keys[i].value)) << i;
    EXPECT_STREQ("349993", StrValCStr(IniFileGet(table, StrVal("big"), StrVal("KEY49999"))));
    EXPECT_STREQ("1", StrValCStr(IniFileGet(table, StrVal("small"), StrVal("last"))));
    table.dirty = 1;
    ASSERT_TRUE(IniFileSave(table));
    EXPECT_EQ(text, ReadFileBytes("t.ini"));
}

TEST_F(IniSave, RemovalsMoveTheLastEntryIntoTheGap) {
    IniFile table = LoadText("[Main]\na=1\n[A]\nk1=1\nk2=2\nk3=3\n[B]\nb=1\n");
    IniFilePut(table, StrVal("MAIN"), StrVal(""), StrVal(""));
    IniFilePut(table, StrVal("a"), StrVal("k1"), StrVal(""));
    IniFilePut(table, StrVal("Gone"), StrVal(""), StrVal(""));
    ASSERT_TRUE(IniFileSave(table));
    EXPECT_EQ("[B]\r\nb=1\r\n[A]\r\nk3=3\r\nk2=2\r\n", ReadFileBytes("t.ini"));
}

TEST_F(IniSave, WritesOnlyWhenChangedAndNamed) {
    IniFile table = LoadText("[a]\nb=c\n");
    EXPECT_FALSE(IniFileSave(table));
    IniFile unnamed;
    IniFilePut(unnamed, StrVal("a"), StrVal("b"), StrVal("c"));
    EXPECT_FALSE(IniFileSave(unnamed));
    // A missing file loads empty but keeps its name, so a save creates it.
    IniFile fresh;
    StrVal name("new.ini");
    IniFileLoad(fresh, name);
    EXPECT_STREQ("new.ini", StrValCStr(fresh.fileName));
    IniFilePut(fresh, StrVal("a"), StrVal("b"), StrVal("c"));
    ASSERT_TRUE(IniFileSave(fresh));
    EXPECT_EQ("[a]\r\nb=c\r\n", ReadFileBytes("new.ini"));
}

TEST_F(IniSave, AFailedWriteKeepsTheOldFile) {
    const std::string old = "[keep]\r\nme=1\r\n";
    WriteFileBytes("t.ini", old);
    pid_t child = fork();
    if (child == 0) {
        // The disk "fills up" after 100 bytes.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        IniFile table;
        StrVal name("t.ini");
        IniFileLoad(table, name);
        IniFilePut(table, StrVal("big"), StrVal("value"), StrVal(std::string(500, 'v').c_str()));
        _exit(IniFileSave(table) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the save reported success";
    EXPECT_EQ(old, ReadFileBytes("t.ini"));
    EXPECT_EQ(std::vector<std::string>{"t.ini"}, FolderEntries());
}

TEST_F(IniSave, KillingTheSaverNeverLeavesAPartialFile) {
    // Two complete versions of a large table; a saver alternates them and is
    // killed at different moments. The file is always one whole version.
    auto version = [](char fill) {
        IniFile table;
        table.fileName = StrVal("t.ini");
        for (int s = 0; s < 40; ++s)
            for (int k = 0; k < 40; ++k)
                IniFilePut(table, StrVal(s), StrVal(k), StrVal(std::string(100, fill).c_str()));
        return table;
    };
    IniFile a = version('a');
    IniFile b = version('b');
    ASSERT_TRUE(IniFileSave(a));
    const std::string contentA = ReadFileBytes("t.ini");
    ASSERT_TRUE(IniFileSave(b));
    const std::string contentB = ReadFileBytes("t.ini");
    for (int delayMs = 1; delayMs <= 40; delayMs += 2) {
        pid_t child = fork();
        if (child == 0) {
            for (;;) {
                IniFileSave(a);
                IniFileSave(b);
            }
        }
        usleep(static_cast<useconds_t>(delayMs) * 1000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::string now = ReadFileBytes("t.ini");
        EXPECT_TRUE(now == contentA || now == contentB) << "partial file after " << delayMs << " ms";
    }
}

using IniCommands = FolderTest;

TEST_F(IniCommands, OpenSavesTheChangedTableAndTheFinaliserSavesTheLast) {
    InitRuntimeUnit(true);
    WriteFileBytes("one.ini", "[Main]\r\nx=1\r\n[Other]\r\ny=2\r\n");
    StrVal file("one.ini");
    IniOpen(file);
    EXPECT_STREQ("one.ini", StrValCStr(file));
    EXPECT_STREQ("2", StrValCStr(IniGet(StrVal("other"), StrVal("y"))));
    IniPut(StrVal("Main"), StrVal(""), StrVal(""));
    IniOpen(StrVal("two.ini"));
    EXPECT_EQ("[Other]\r\ny=2\r\n", ReadFileBytes("one.ini"));
    EXPECT_STREQ("NO_DATA", StrValCStr(IniGet(StrVal("Other"), StrVal("y"))));
    IniPut(StrVal("Last"), StrVal("k"), StrVal("v"));
    // The program end: the settings reach their file, channels close.
    WriteFileBytes("data.bin", "abc");
    ASSERT_EQ(1.0, OpenFileChannel(2, StrVal("data.bin"), 1));
    engine.commandLine = StrVal("-x");
    InitRuntimeUnit(false);
    EXPECT_EQ("[Last]\r\nk=v\r\n", ReadFileBytes("two.ini"));
    EXPECT_EQ(-1, FileChannelRecord(2).file);
    EXPECT_EQ(0, GlobalIniFile().sections.Count());
    EXPECT_EQ(0, StrValLength(engine.commandLine));
    // Only once: a second call finds nothing more to do.
    WriteFileBytes("two.ini", "other");
    InitRuntimeUnit(false);
    EXPECT_EQ("other", ReadFileBytes("two.ini"));
}

struct LineCase {
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<uint32_t> consumed;
};

using IniLineReader = FolderTest;

TEST_F(IniLineReader, SplitsLinesAndPlacesThePosition) {
    const std::string longLine(1100, 'x');
    const LineCase cases[] = {
        {"A\r\nB", {"A", "B"}, {3, 2}},
        {longLine + "\n", {std::string(1024, 'x'), std::string(76, 'x')}, {1024, 77}},
        {std::string(64, 'y'), {std::string(64, 'y')}, {64}},
        {std::string(63, 'y') + "\r\nz\n", {std::string(63, 'y'), "z"}, {65, 2}},
        {"\r\n\nend\r", {"", "", "end"}, {2, 1, 5}},
        {"", {}, {}},
        {std::string(2048, 'q'), {std::string(1024, 'q'), std::string(1024, 'q')}, {1024, 1024}},
    };
    for (const LineCase& c : cases) {
        WriteFileBytes("lines.txt", c.bytes);
        int fd = open("lines.txt", O_RDONLY);
        char line[kLineLimit + 1];
        int length = 0;
        uint32_t consumed = 0;
        std::vector<std::string> lines;
        std::vector<uint32_t> steps;
        while (ReadEngineLine(fd, line, &length, &consumed)) {
            ASSERT_LE(length, kLineLimit);
            lines.emplace_back(line, static_cast<size_t>(length));
            steps.push_back(consumed);
        }
        close(fd);
        EXPECT_EQ(c.lines, lines) << c.bytes.substr(0, 20);
        EXPECT_EQ(c.consumed, steps) << c.bytes.substr(0, 20);
    }
}

}  // namespace
