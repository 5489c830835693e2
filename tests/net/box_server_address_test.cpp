/*
 * Pins down which strings pass as a server address and where the address in use comes from. Two
 * tests feed spellings to isValidServerAddress, which takes a host or a bracketed literal with an
 * optional port and nothing around it. The last one reads boxServerAddress under three settings of
 * QVR_BOX_SERVER, so it touches state shared by the whole process while it runs.
 */
#include "net/box_server_address.h"

#include <gtest/gtest.h>

#include "support/box_test_server.h"

namespace qvr {
namespace {

TEST(IsValidServerAddress, AcceptsHostsAndLiteralsWithAnOptionalPort) {
  for (const char* address : {"localhost", "boxes.example.com", "a-b.c1", "127.0.0.1", "127.0.0.1:8080",
                              "boxes.example:1", "boxes.example:65535", "[::1]", "[::1]:80", "[2001:db8::7]:8080",
                              "[::ffff:127.0.0.1]", "0.0.0.0", "255.255.255.255:443", "x"})
    EXPECT_TRUE(isValidServerAddress(address)) << address;
}

TEST(IsValidServerAddress, RejectsAnythingThatIsNotAnAddressAlone) {
  for (const char* address : {"",
                              ":80",
                              "host:",
                              "host:0",
                              "host:65536",
                              "host:80:80",
                              "host:8o",
                              "host/path",
                              "host?q",
                              "user@host",
                              "host name",
                              " host",
                              "host#x",
                              "host%20",
                              "http://host",
                              "-host",
                              "host-",
                              "a..b",
                              ".host",
                              "host.",
                              "1.2.3",
                              "1.2.3.4.5",
                              "256.1.1.1",
                              "01.2.3.4",
                              "1234",
                              "[::1",
                              "[]",
                              "[::1]x",
                              "[::1]:",
                              "[::1]:99999",
                              "[::1/8]",
                              "[fe80::1%25eth0]",
                              "[g::1]",
                              "::1",
                              "host\r\nX-Injected: 1"})
    EXPECT_FALSE(isValidServerAddress(address)) << address;
  // A host label may have at most 63 characters, so 64 is the first length refused.
  EXPECT_FALSE(isValidServerAddress(std::string(64, 'a') + ".example"));
  EXPECT_TRUE(isValidServerAddress(std::string(63, 'a') + ".example"));
}

TEST(BoxServerAddress, TheEnvironmentOverridesTheBuiltInDefault) {
  {
    test::ScopedEnvironment set("QVR_BOX_SERVER", "boxes.example:8080");
    EXPECT_EQ(boxServerAddress(), "boxes.example:8080");
  }
  {
    test::ScopedEnvironment unset("QVR_BOX_SERVER", nullptr);
    EXPECT_EQ(boxServerAddress(), QVR_DEFAULT_BOX_SERVER);
  }
  // An empty variable counts as not set and gives the default.
  test::ScopedEnvironment empty("QVR_BOX_SERVER", "");
  EXPECT_EQ(boxServerAddress(), QVR_DEFAULT_BOX_SERVER);
}

}  // namespace
}  // namespace qvr
