// The configuration file lookup and the CSV name maps of the global
// connection.
#include "global/config_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "global/name_maps.h"
#include "platform/system.h"
#include "support/config_dir.h"
#include "support/os.h"

namespace vorn::global {
namespace {

using vorn::testing::ConfigDir;

// The lookup of one key in a configuration file holding `content`; nullopt
// when not found.
std::optional<std::string> Lookup(const ConfigDir& dir, const std::string& content,
                                  const char* key) {
  dir.WriteConfig(content);
  char out[kConfigValueSize];
  std::memset(out, 'x', sizeof out);
  if (!ReadConfigValue(key, out)) {
    // Not found: the buffer is left as it was.
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'x'));
    return std::nullopt;
  }
  EXPECT_NE(std::memchr(out, 0, sizeof out), nullptr);
  return std::string(out);
}

TEST(ReadConfigValueTest, LinesAndKeys) {
  ConfigDir dir;
  struct Case {
    const char* content;
    const char* key;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"  Port = 5000   # primary\n", "port", "5000"},
      {"IP=a\nIP=b\n", "IP", "a"},           // the first line wins
      {"IP=1.2=3\n", "IP", "1.23"},          // an "=" in the value is dropped
      {"Port\t=1\n", "Port", std::nullopt},  // tabs are not trimmed
      {"IP=\n", "IP", ""},                   // an empty value counts as found
      {"IP=", "IP", ""},                     // also on a last line without line feed
      {"IP = my host \r\nPort=1\r\n", "IP", "my host"},
      {"IP=x\r\nPort = 7\r\n", "Port", "7"},
      {"# IP=commented\nIP2=other\n", "IP", std::nullopt},
      {"IP2=other\nIP=this\n", "IP", "this"},
      {"IP=x # comment = here\n", "IP", "x"},
      {"iP=mixed\n", "Ip", "mixed"},
      {"Port=1\n", "IP", std::nullopt},
      {"", "IP", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lookup(dir, c.content, c.key), c.expected) << c.content;
  }
}

TEST(ReadConfigValueTest, LongValuesAreCutToTheBuffer) {
  ConfigDir dir;
  const std::string value(500, 'v');
  EXPECT_EQ(Lookup(dir, "IP=" + value + "\n", "IP"), value.substr(0, kConfigValueSize - 1));
}

TEST(ReadConfigValueTest, MissingFileFindsNothing) {
  ConfigDir dir;
  char out[kConfigValueSize] = "kept";
  EXPECT_FALSE(ReadConfigValue("IP", out));
  EXPECT_STREQ(out, "kept");
}

TEST(ReadConfigValueTest, FileIsReadAgainAtEachLookup) {
  ConfigDir dir;
  EXPECT_EQ(Lookup(dir, "Port=1\n", "Port"), "1");
  EXPECT_EQ(Lookup(dir, "Port=2\n", "Port"), "2");
}

TEST(ConfigPathTest, DirectoryFromTheEnvironmentElseTheSystemsOwn) {
  {
    ConfigDir dir;
    EXPECT_EQ(ConfigPath(kConfigFileName), dir.path() + "/VORNConfig.cfg");
    vorn::testing::SetEnv("VORN_CONFIG_DIR", "/some/dir/");
    EXPECT_EQ(ConfigPath(kShortIdFileName), "/some/dir/ShortIDMap.csv");
    vorn::testing::SetEnv("VORN_CONFIG_DIR", "D:\\vorn\\");
    EXPECT_EQ(ConfigPath(kShortIdFileName), "D:\\vorn\\ShortIDMap.csv");
  }
  // "C:/" on Windows, "/etc/vorn" elsewhere; never a doubled separator.
  const std::string system_dir = platform::DefaultConfigDir();
  EXPECT_TRUE(system_dir == "C:/" || system_dir == "/etc/vorn") << system_dir;
  EXPECT_EQ(ConfigPath(kPortPrefixFileName),
            system_dir + (system_dir.back() == '/' ? "" : "/") + "PortPrefixMap.csv");
}

TEST(ParseMapLineTest, Fields) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {" a.b.c,x y\n", "A.B.C", "X"},  // leading blanks skipped; field 2 ends at a blank
      {"502,abc\n", "502", "ABC"},    {"a.b.c\n", "A.B.C", ""},  // no comma: empty field 2
      {"a b,c\n", "A B", "C"},                                   // field 1 may hold blanks
      {"x,y,z\n", "X", "Y,Z"},        {"\n", "", ""},
  };
  for (const Case& c : cases) {
    std::optional<MapLine> line = ParseMapLine(c.line);
    ASSERT_TRUE(line) << c.line;
    EXPECT_EQ(line->key, c.key) << c.line;
    EXPECT_EQ(line->value, c.value) << c.line;
  }
  EXPECT_FALSE(ParseMapLine(""));
}

TEST(NameMapsTest, LoadKeepsTheFirstLineForAKeyAndSkipsWhatCannotBeStoredWhole) {
  ConfigDir dir;
  dir.Write("ShortIDMap.csv",
            " a.b.c,x y\r\n"
            "A.B.C,second\n"
            "srv.jsfw.t1,s1\n" +
                std::string(200, 'n') + ",long\n");
  dir.Write("PortPrefixMap.csv",
            "502,abc\n"
            "502,xyz\n"
            "503,prefix_ten\n"  // ten characters: no room in the feed's prefix field
            "504,tenchars10\n"
            "504,ok\n"
            "505,ninechars\n");
  NameMaps& maps = NameMaps::Instance();
  maps.Load();
  EXPECT_TRUE(maps.HasShortId("A.B.C"));
  EXPECT_TRUE(maps.HasShortId("SRV.JSFW.T1"));
  EXPECT_FALSE(maps.HasShortId("srv.jsfw.t1"));  // keys are upper-cased
  EXPECT_FALSE(maps.HasShortId(std::string(200, 'N')));
  EXPECT_EQ(maps.PortPrefix(502), "ABC");
  EXPECT_EQ(maps.PortPrefix(503), std::nullopt);
  EXPECT_EQ(maps.PortPrefix(504), "OK");
  EXPECT_EQ(maps.PortPrefix(505), "NINECHARS");
  EXPECT_EQ(maps.PortPrefix(506), std::nullopt);

  // Loading again adds new keys and never replaces old ones.
  dir.Write("PortPrefixMap.csv", "502,new\n506,six\n");
  maps.Load();
  EXPECT_EQ(maps.PortPrefix(502), "ABC");
  EXPECT_EQ(maps.PortPrefix(506), "SIX");
}

TEST(NameMapsTest, MissingFilesLeaveTheMapsEmpty) {
  ConfigDir dir;
  NameMaps::Instance().Load();
  EXPECT_FALSE(NameMaps::Instance().HasShortId("A.B.C"));
  EXPECT_EQ(NameMaps::Instance().PortPrefix(0), std::nullopt);
}

}  // namespace
}  // namespace vorn::global
