// Full point names to server names: the naming rules, index references and
// the special groups decided by the short-ID set.
#include "global/name_resolution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VornProxyApi.h"
#include "global/global_connection.h"
#include "support/config_dir.h"
#include "support/dev_fixture.h"

namespace vorn::global {
namespace {

using vorn::testing::ConfigDir;
using vorn::testing::StartDevServer;

class NameResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StartDevServer();
    ASSERT_TRUE(server_);
    dir_.WriteServers(server_->port());
    dir_.Write("ShortIDMap.csv", "SRV.JSFW.T1,1\n srv.calc.ai01,2\n");
  }

  // The server name, or the code when resolution fails.
  std::string Resolve(const std::string& full_name) {
    char out[kServerNameSize] = {};
    int rc = ResolvePointName(full_name.c_str(), out);
    if (rc != 0) return "rc " + std::to_string(rc);
    EXPECT_NE(std::memchr(out, 0, sizeof out), nullptr);
    return out;
  }

  ConfigDir dir_;
  std::unique_ptr<dev::DevServer> server_;
};

TEST_F(NameResolutionTest, NamingRules) {
  uint32_t index = 0;
  ASSERT_EQ(FindPointIndex("A.REG.POINT7", &index), 0);
  ASSERT_EQ(index, 1u);
  struct Case {
    const char* full_name;
    const char* expected;
  };
  const Case cases[] = {
      {"SRV.UNIT1.AI0001", "UNIT1_AI0001"},
      {"SRV.UNIT1.ai0001", "UNIT1_ai0001"},  // group and tag keep their case
      {"SRV.UNIT1.TEMP", "UNIT1.TEMP"},
      {"SRV.UNIT1.AI00000001", "UNIT1.AI00000001"},  // 10 characters: length before prefix
      {"SRV.UNIT1.AI000001", "UNIT1_AI000001"},      // 8 characters still take the prefix
      {"  SRV.UNIT1.DI1", "UNIT1_DI1"},
      {"S.G.ki", "G_ki"},
      {"S.G.Pi9", "G_Pi9"},
      {"S.G.MHA", "G_MHA"},
      {"S.G.mhd1", "G_mhd1"},
      {"S.G.NSA1", "G_NSA1"},
      {"S.G.nsd1", "G_nsd1"},
      {"S.G.QSA1", "G_QSA1"},
      {"S.G.QSD1", "G_QSD1"},
      {"S.G.SBA1", "G_SBA1"},
      {"S.G.SBD1", "G_SBD1"},
      {"S.G.XSA1", "G_XSA1"},
      {"S.G.xsd1", "G_xsd1"},
      {"S.G.A1", "G.A1"},
      {"S.G.MH1", "G.MH1"},
      {"S.G.T.X", "G.T.X"},  // the tag is the rest, dots included
      {"SRV.UNIT1.1", "REG.POINT7"},  // index reference
      {"SRV.UNIT1.0001", "REG.POINT7"},
      {"SRV.UNIT1.7", "rc -1"},  // index 7 is not registered
      {"SRV.UNIT1.99999999999999999999", "rc -1"},
      {"SRV.UNIT1.", "rc -1"},
      {"SRV.UNIT1", "rc -1"},
      {".UNIT1.T", "rc -1"},
      {"SRV..T", "rc -1"},
      {"", "rc -1"},
      // Special groups: the short-ID set decides, not the type prefix.
      {"SRV.JSFW.T1", "JSFW_T1"},
      {"srv.jsfw.t1", "jsfw_t1"},      // tested upper-cased
      {" srv.jsfw.t1", "jsfw.t1"},     // tested as " SRV.JSFW.T1": not in the set
      {"SRV.JSFW.AI01", "JSFW.AI01"},  // not in the set: dot form despite the prefix
      {"SRV.calc.AI01", "calc_AI01"},  // the map's leading blank was skipped at load
      {" SRV.CALC.AI01", "CALC.AI01"}, // while the caller's blank counts
      {"SRV.Mhsdjl.T1", "Mhsdjl.T1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.full_name), c.expected) << c.full_name;
}

TEST_F(NameResolutionTest, NamesThatDoNotFitAreRefused) {
  const std::string tag179(179, 't');
  EXPECT_EQ(Resolve("N.G." + tag179), "G." + tag179);
  // A tag above 179 characters, or a full name above 199, would have to be cut.
  EXPECT_EQ(Resolve("N.G." + std::string(180, 't')), "rc -1007");
  EXPECT_EQ(Resolve(std::string(9, 'n') + "." + std::string(10, 'g') + "." + tag179), "rc -1007");
  char out[kServerNameSize] = {};
  EXPECT_EQ(ResolvePointName(nullptr, out), VORN_E_INVALID_ARGUMENT);
}

TEST(NameResolutionWithoutConnectionTest, FailsWithMinusOne) {
  ConfigDir dir;  // no configuration file
  ::testing::internal::CaptureStdout();
  char out[kServerNameSize] = {};
  EXPECT_EQ(ResolvePointName("SRV.UNIT1.TEMP", out), -1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_STREQ(out, "");
}

TEST(NameRulesTest, PrefixesAndGroups) {
  EXPECT_TRUE(IsTypePrefixed("AI"));
  EXPECT_TRUE(IsTypePrefixed("xsA"));
  EXPECT_FALSE(IsTypePrefixed("XSB1"));
  EXPECT_FALSE(IsTypePrefixed("A"));
  EXPECT_FALSE(IsTypePrefixed(""));
  EXPECT_TRUE(IsSpecialGroup("jsfw"));
  EXPECT_TRUE(IsSpecialGroup("MHSDJL"));
  EXPECT_TRUE(IsSpecialGroup("Calc"));
  EXPECT_FALSE(IsSpecialGroup("CALC1"));
}

}  // namespace
}  // namespace vorn::global
