// GL resource listeners: called in the order they were added, both ways.
#include <gtest/gtest.h>

#include <string>

#include "dgl/glResourceListeners.h"

namespace
{
// Checks the order in which GL resource listeners are called and what removing one does to it,
// also in the middle of a notification. Each Owner is registered with its own address as userData,
// and the callbacks append a sign and its name to gCalls, so a whole run compares as one string.
// The listeners and gCalls outlive a test, so the fixture empties both first.
std::string gCalls;

struct Owner
{
   char name;
   GLResourceListeners::Handle handle = 0;
   /// Another owner this one removes when it is told to release.
   Owner* removesOnZombify = nullptr;
};

void resurrect(void* data) { gCalls += std::string("+") + static_cast<Owner*>(data)->name; }
void zombify(void* data)
{
   Owner* owner = static_cast<Owner*>(data);
   gCalls += std::string("-") + owner->name;
   // Runs while notifyZombify is still going through the entries, which is the case the last test
   // needs.
   if (owner->removesOnZombify)
      GLResourceListeners::remove(owner->removesOnZombify->handle);
}

GLResourceListeners::Handle add(Owner& owner)
{
   GLResourceListener entry;
   entry.onResurrect = resurrect;
   entry.onZombify = zombify;
   entry.userData = &owner;
   owner.handle = GLResourceListeners::add(entry);
   return owner.handle;
}

class GLResourceListenersTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      GLResourceListeners::releaseAll();
      gCalls.clear();
   }
   void TearDown() override { GLResourceListeners::releaseAll(); }
};

TEST_F(GLResourceListenersTest, EntriesRunInTheOrderTheyWereAdded)
{
   GLResourceListeners::notifyZombify();
   GLResourceListeners::notifyResurrect();
   EXPECT_EQ(gCalls, "") << "no entries, nothing to call";

   Owner a{'A'}, b{'B'}, c{'C'};
   add(a);
   add(b);
   add(c);
   GLResourceListeners::notifyZombify();
   GLResourceListeners::notifyResurrect();
   EXPECT_EQ(gCalls, "-A-B-C+A+B+C");

   // Removing one keeps the others' handles and order; a handle already removed changes nothing.
   GLResourceListeners::remove(a.handle);
   GLResourceListeners::remove(a.handle);
   Owner d{'D'};
   add(d);
   gCalls.clear();
   GLResourceListeners::notifyZombify();
   // D was added after A left, yet it runs last: a new entry goes to the end and not into the
   // freed place.
   EXPECT_EQ(gCalls, "-B-C-D");
   GLResourceListeners::remove(c.handle);
   gCalls.clear();
   GLResourceListeners::notifyResurrect();
   EXPECT_EQ(gCalls, "+B+D");
   EXPECT_EQ(GLResourceListeners::getCount(), 2u);

   // An entry may leave a callback out.
   GLResourceListener resurrectOnly;
   resurrectOnly.onResurrect = resurrect;
   resurrectOnly.userData = &a;
   // Registers A's address again without keeping the handle; a.handle still holds the removed one.
   GLResourceListeners::add(resurrectOnly);
   gCalls.clear();
   GLResourceListeners::notifyZombify();
   GLResourceListeners::notifyResurrect();
   EXPECT_EQ(gCalls, "-B-D+B+D+A");
}

TEST_F(GLResourceListenersTest, AnOwnerRemovedDuringANotificationIsNotCalled)
{
   Owner a{'A'}, b{'B'}, c{'C'};
   add(a);
   add(b);
   add(c);
   a.removesOnZombify = &b;
   GLResourceListeners::notifyZombify();
   // A removes B before B's turn, so "-B" is missing, while C must not be skipped by the shift.
   EXPECT_EQ(gCalls, "-A-C");
   EXPECT_EQ(GLResourceListeners::getCount(), 2u);
}
} // namespace
