// The point-name table: point indexes, keyed names and short names.
#include "global/point_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VornProxyApi.h"
#include "global/name_forms.h"

namespace vorn::global {
namespace {

uint32_t IndexOf(const std::string& name) {
  uint32_t index = 0xDEAD;
  EXPECT_EQ(FindPointIndex(name.c_str(), &index), 0) << name;
  return index;
}

std::string NameOf(int32_t index) {
  char name[VORN_NAME_SIZE];
  std::memset(name, 'x', sizeof name);
  if (FindPointNameByIndex(index, name) != 0) return "<none>";
  return name;
}

TEST(NameFormsTest, ShortAndKeyedNames) {
  struct Case {
    const char* name;
    const char* short_name;
    const char* keyed_name;  // with index 7
  };
  const std::string tag179(179, 't');
  const std::string tag180(180, 't');
  const std::string long_tag_name = "N.G." + tag179;
  const std::string too_long_tag_name = "N.G." + tag180;
  const std::string short179 = "G." + tag179;
  const Case cases[] = {
      {"N.G.T", "G.T", "N.G.00000007"},
      {"  N.G.T", "G.T", "N.G.00000007"},        // leading blanks skipped
      {"N.G.T.X", "G.T", "N.G.00000007"},        // C ends at the next dot
      {"N.G", "G.", "N.G.00000007"},             // a missing part is empty
      {"N.G.", "G.", "N.G.00000007"},
      {"NODE1234.GROUP123.T", "GROUP123.T", "NODE1234.GROUP123.00000007"},  // 8 characters whole
      {"NODE12345.G.T", "", ""},                 // A has 9 characters
      {"N.GROUP1234.T", "", ""},                 // B has 9 characters
      {".G.T", "", ""},
      {"N..T", "", ""},
      {"N", "", ""},
      {"", "", ""},
      {long_tag_name.c_str(), short179.c_str(), "N.G.00000007"},
      {too_long_tag_name.c_str(), "", "N.G.00000007"},  // C above 179 characters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortName(c.name), c.short_name) << c.name;
    EXPECT_EQ(KeyedName(c.name, 7), c.keyed_name) << c.name;
  }
  EXPECT_EQ(KeyedName("N.G.T", 123456789), "N.G.123456789");
}

TEST(PointTableTest, IndexesAndNames) {
  EXPECT_EQ(IndexOf("N.G.T"), 1u);
  EXPECT_EQ(IndexOf("N.G.T"), 1u);
  EXPECT_EQ(IndexOf("n.g.t"), 2u);  // names are case-sensitive
  EXPECT_EQ(IndexOf("N.G.00000001"), 1u);  // a keyed name gives its index back
  EXPECT_EQ(IndexOf("n.g.00000002"), 2u);
  EXPECT_EQ(NameOf(1), "G.T");
  EXPECT_EQ(NameOf(2), "g.t");
  EXPECT_EQ(NameOf(0), "<none>");  // indexes start at 1
  EXPECT_EQ(NameOf(3), "<none>");
  EXPECT_EQ(NameOf(-1), "<none>");

  // A first part of 9 characters still gets an index, with an empty short name.
  EXPECT_EQ(IndexOf("NINECHARS.G.T"), 3u);
  EXPECT_EQ(NameOf(3), "");
  // Leading blanks make another raw name, with the same keyed form.
  EXPECT_EQ(IndexOf(" N.G.T"), 4u);
  EXPECT_EQ(IndexOf("N.G.00000004"), 4u);
}

TEST(PointTableTest, UnregisteredIndexLeavesTheBufferUntouched) {
  char name[VORN_NAME_SIZE];
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(FindPointNameByIndex(5, name), -1);
  EXPECT_EQ(std::string(name, sizeof name), std::string(sizeof name, 'x'));
}

TEST(PointTableTest, EmptyKeyedNamesAreNotShared) {
  // Neither name has a keyed form; the empty name must not find either.
  EXPECT_EQ(IndexOf("NINECHARS.G.T"), 1u);
  EXPECT_EQ(IndexOf(""), 2u);
  EXPECT_EQ(IndexOf(""), 2u);
}

TEST(PointTableTest, NamesSharingAShortNameShareOneCachedRecord) {
  EXPECT_EQ(IndexOf("X.G.T"), 1u);
  EXPECT_EQ(IndexOf("Y.G.T"), 2u);
  EXPECT_EQ(NameOf(1), "G.T");
  EXPECT_EQ(NameOf(2), "G.T");
  PointTable& table = PointTable::Instance();
  EXPECT_EQ(table.CachedNames(), std::vector<std::string>{"G.T"});
  const std::vector<std::string> names = {"G.T"};
  const NumericValue value{100, 2.5, 3};
  table.StoreValues(names, &value);
  NumericValue cached{};
  ASSERT_TRUE(table.CachedValue("G.T", &cached));
  EXPECT_EQ(+cached.time, 100u);
  EXPECT_EQ(+cached.value, 2.5);
  EXPECT_EQ(+cached.status, 3);
  EXPECT_FALSE(table.CachedValue("G.U", &cached));
}

TEST(PointTableTest, NamesLongerThan199CharactersAreRefused) {
  const std::string name = "N.G." + std::string(196, 't');
  uint32_t index = 77;
  EXPECT_EQ(FindPointIndex(name.c_str(), &index), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(FindPointIndex(nullptr, &index), VORN_E_INVALID_ARGUMENT);
  EXPECT_EQ(index, 77u);
  EXPECT_EQ(IndexOf(name.substr(0, 199)), 1u);
}

}  // namespace
}  // namespace vorn::global
