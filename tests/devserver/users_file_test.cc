/*
 * Tests ParseUsers and LoadUsersFile, which read "user password" lines into a map, skip blank and
 * comment lines, and report an error with the number of the offending line.
 */
#include "devserver/users_file.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vorn::dev {
namespace {

TEST(UsersFileTest, ReadsAccountsSkippingCommentsAndBlankLines) {
  // "#" starts a comment only as the first non-blank character, so "p#ss" stays a password. A tab
  // separates the fields, and trailing blanks are dropped.
  std::istringstream in(
      "# accounts\n"
      "alice secret\n"
      "\n"
      "   # indented comment\n"
      "bob\tp#ss  \n");
  std::map<std::string, std::string> users;
  std::string error;
  ASSERT_TRUE(ParseUsers(in, &users, &error)) << error;
  EXPECT_EQ(users, (std::map<std::string, std::string>{{"alice", "secret"}, {"bob", "p#ss"}}));
}

TEST(UsersFileTest, RejectsBadLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"alice secret\nbob\n", "line 2: "},
      {"alice secret extra\n", "line 1: "},
      {"alice a\n#\nalice b\n", "line 3: user alice is listed twice"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    std::map<std::string, std::string> users;
    std::string error;
    EXPECT_FALSE(ParseUsers(in, &users, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(UsersFileTest, MissingFileIsAnError) {
  std::map<std::string, std::string> users;
  std::string error;
  // The error names the path that could not be opened.
  EXPECT_FALSE(LoadUsersFile("/nonexistent/users.txt", &users, &error));
  EXPECT_NE(error.find("/nonexistent/users.txt"), std::string::npos);
}

}  // namespace
}  // namespace vorn::dev
