// Address texts to NetAddress records and back.
#include <gtest/gtest.h>

#include <string>

#include "../console/consoleTestSupport.h"
#include "net/net.h"

namespace
{
// Checks both directions of address conversion from one table: each row's text is parsed, the
// record's fields are compared, and the record is printed back. Further tests cover overlong host
// names, a small output buffer, the comparison of records, and connects that must be refused. Each
// test fills its own records, so their order does not matter.
struct AddressCase
{
   const char* text;
   bool ok;
   S32 type;
   U8 net[4];
   U8 node[6];
   U16 port;
   const char* printed; ///< NetAddressToString of the result
};


const U8 Zero[6] = {};

// A text without a port expects 28000. The ipx numbers are pairs of hex digits, so 0a0b0c0d is 10,
// 11, 12, 13.
const AddressCase Cases[] = {
   {"ip:10.0.0.5", true, 0, {10, 0, 0, 5}, {}, 28000, "IP:10.0.0.5:28000"},
   {"10.0.0.5:1234", true, 0, {10, 0, 0, 5}, {}, 1234, "IP:10.0.0.5:1234"},
   {"IP:broadcast:2000", true, 0, {255, 255, 255, 255}, {}, 2000, "IP:Broadcast:2000"},
   {"BROADCAST", true, 0, {255, 255, 255, 255}, {}, 28000, "IP:Broadcast:28000"},
   {"localhost:80", true, 0, {127, 0, 0, 1}, {}, 80, "IP:127.0.0.1:80"},
   {"ipx:broadcast:99", true, 1, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 99, ""},
   {"IPX:Broadcast", true, 1, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 28000, ""},
   {"ipx:0a0b0c0d:010203040506", true, 1, {10, 11, 12, 13}, {1, 2, 3, 4, 5, 6}, 28000, ""},
   {"ipx:0a0b0c0d:010203040506:77", true, 1, {10, 11, 12, 13}, {1, 2, 3, 4, 5, 6}, 77, ""},
   {"ipx:0a0b0c0d", false, 0, {}, {}, 0, nullptr},
   {"ipx:broadcastx", false, 0, {}, {}, 0, nullptr},
   {"no-such-host.invalid", false, 0, {}, {}, 0, nullptr},
};

class NetAddressTest : public consoleTest::ConsoleTest
{
};

TEST_F(NetAddressTest, TextsParseAndPrintBack)
{
   for (const AddressCase& c : Cases)
   {
      SCOPED_TRACE(c.text);
      NetAddress address;
      ASSERT_EQ(NetStringToAddress(c.text, address), c.ok);
      // A refused text has no expected record or printed form, so the row ends here.
      if (!c.ok)
         continue;
      EXPECT_EQ(address.type, c.type);
      EXPECT_EQ(0, memcmp(address.netNum, c.net, 4));
      EXPECT_EQ(0, memcmp(address.nodeNum, c.type == 1 ? c.node : Zero, 6));
      EXPECT_EQ(address.port, c.port);
      // The junk makes the empty results count: a call that left the buffer alone would fail the
      // rows expecting "".
      char text[Net::AddressTextSize] = "junk";
      NetAddressToString(address, text);
      EXPECT_STREQ(text, c.printed);
   }

}

TEST_F(NetAddressTest, OverlongTextsAreRefused)
{
   // With the extra b the host name is 256 characters long.
   const std::string host(255, 'a');
   NetAddress address;
   EXPECT_FALSE(NetStringToAddress(("ip:" + host + "b").c_str(), address));
   EXPECT_EQ(NetOpenConnectTo(("ip:" + host + "b").c_str()), -1);
   char small[8];
   NetStringToAddress("10.0.0.5:1234", address);
   NetAddressToString(address, small, sizeof(small));
   EXPECT_STREQ(small, "IP:10.0");
}

TEST_F(NetAddressTest, ComparisonIgnoresTheNodeOfIPAddresses)
{
   NetAddress a, b;
   ASSERT_TRUE(NetStringToAddress("10.0.0.5:1234", a));
   b = a;
   b.nodeNum[0] = 9;
   EXPECT_TRUE(NetCompareAddresses(a, b));
   b.port = 1235;
   EXPECT_FALSE(NetCompareAddresses(a, b));

   ASSERT_TRUE(NetStringToAddress("ipx:0a0b0c0d:010203040506:77", a));
   b = a;
   EXPECT_TRUE(NetCompareAddresses(a, b));
   b.nodeNum[5] = 7;
   EXPECT_FALSE(NetCompareAddresses(a, b));
}

TEST_F(NetAddressTest, ConnectRefusesIPXAndBroadcastQuietly)
{
   for (const char* text : {"ipx:broadcast", "IPX:0a0b0c0d:010203040506", "broadcast", "ip:Broadcast:80"})
   {
      SCOPED_TRACE(text);
      // Cleared for each text, so a failure is traced to the right one.
      prints.clear();
      EXPECT_EQ(NetOpenConnectTo(text), -1);
      EXPECT_TRUE(prints.lines().empty());
   }
}
} // namespace
