// The resolver's queue, stepped by hand, and its thread.
#include <gtest/gtest.h>

#include <dirent.h>

#include "net/netAsync.h"
#include "platform/platform.h"

namespace
{
// Steps the lookup queue on the test's own thread with NetAsyncResolveNext, then lets the resolver
// thread do the same work. A lookup is queued under a tag, resolved, and collected once through
// check. The queue outlives a single test, so the tests use different tags and leave no lookup of
// theirs behind.
struct Outcome
{
   bool done;
   S32 length;
   U8 address[4];
};

Outcome check(U32 tag)
{
   Outcome o = {};
   U8 buffer[1024] = {};
   o.done = NetAsyncCheckLookup(tag, buffer, o.length, sizeof(buffer));
   memcpy(o.address, buffer, 4);
   return o;
}

TEST(NetAsync, SameTagQueuedTwiceKeepsOneRecord)
{
   NetAsyncQueueLookup("localhost", 901);
   NetAsyncQueueLookup("no-such-host.invalid", 901);
   EXPECT_TRUE(NetAsyncResolveNext());
   // False means that nothing was left to resolve: the second queueing added no record.
   EXPECT_FALSE(NetAsyncResolveNext());
   const Outcome o = check(901);
   ASSERT_TRUE(o.done);
   EXPECT_EQ(o.length, 4); // the first queued host, localhost
   EXPECT_EQ(o.address[0], 127);
   EXPECT_FALSE(check(901).done);
}

TEST(NetAsync, LaterLookupIsResolvedFirst)
{
   NetAsyncQueueLookup("localhost", 911);
   NetAsyncQueueLookup("127.0.0.1", 912);
   ASSERT_TRUE(NetAsyncResolveNext());
   EXPECT_FALSE(check(911).done);
   const Outcome later = check(912);
   ASSERT_TRUE(later.done);
   EXPECT_EQ(later.length, 4);
   ASSERT_TRUE(NetAsyncResolveNext());
   EXPECT_TRUE(check(911).done);
}

TEST(NetAsync, FailedLookupArrivesOnceWithLengthMinusOne)
{
   NetAsyncQueueLookup("no-such-host.invalid", 921);
   EXPECT_FALSE(check(921).done);
   ASSERT_TRUE(NetAsyncResolveNext());
   const Outcome o = check(921);
   ASSERT_TRUE(o.done);
   EXPECT_EQ(o.length, -1);
   EXPECT_FALSE(check(921).done);
}

TEST(NetAsync, CancelledLookupIsForgotten)
{
   NetAsyncQueueLookup("localhost", 931);
   NetAsyncCancelLookup(931);
   EXPECT_FALSE(NetAsyncResolveNext());
   // The descriptor comes back for another host: that host is looked up.
   NetAsyncQueueLookup("no-such-host.invalid", 931);
   ASSERT_TRUE(NetAsyncResolveNext());
   EXPECT_EQ(check(931).length, -1);
}

U32 threadCount()
{
   // The directory has one entry per thread; the dot test leaves out "." and "..". The count is 0
   // if it cannot be opened.
   U32 count = 0;
   if (DIR* dir = opendir("/proc/self/task"))
   {
      while (dirent* entry = readdir(dir))
         count += entry->d_name[0] != '.';
      closedir(dir);
   }
   return count;
}

TEST(NetAsync, ThreadResolvesAndStartsOnce)
{
   const U32 before = threadCount();
   NetAsyncStart();
   NetAsyncStart();
   EXPECT_EQ(threadCount(), before + 1);

   NetAsyncQueueLookup("localhost", 941);
   Outcome o = {};
   // Polls for up to 5000 ms. It must stop at the first done result, because another check of the
   // same tag would overwrite it with a failure.
   for (U32 waited = 0; waited < 5000 && !o.done; waited += 10)
   {
      Platform::sleep(10);
      o = check(941);
   }
   ASSERT_TRUE(o.done);
   EXPECT_EQ(o.length, 4);
   EXPECT_EQ(o.address[0], 127);

   NetAsyncStop();
   // The thread leaves at its next check, after at most one idle sleep.
   for (U32 waited = 0; waited < 3000 && threadCount() > before; waited += 50)
      Platform::sleep(50);
   EXPECT_EQ(threadCount(), before);
}
} // namespace
