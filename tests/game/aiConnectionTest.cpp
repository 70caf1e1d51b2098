// AI connections: scripts make them with "aiConnect", set their one move
// field by field, and the server's process list applies that move to the
// controlled object on every tick.
#include <cmath>
#include <string>

#include "console/console.h"
#include "game/aiConnection.h"
#include "math/mConstants.h"
#include "sim/simBase.h"
#include "gameTestSupport.h"

namespace
{
using gameTest::TestShape;

// Creates AI connections through the script function "aiConnect" and drives them by script,
// checking the stored move from both script and C++. The id returned as text is pasted into later
// scripts, while the pointer found from it gives direct access to the same connection. A move set
// once stays in force, so the last test can let the server tick and count what the controlled
// object received.
class AIConnectionTest : public gameTest::GameTest
{
protected:
   void SetUp() override
   {
      GameTest::SetUp();
      // Joins the three values with bars, so a test can see where each one ends and that none was
      // split or changed.
      Con::evaluate("function AIConnection::onConnect(%this, %a, %b, %c) { $aiArgs = %a @ \"|\" @ %b @ \"|\" @ %c; }",
                    false, "ai.cs");
      // Cleared so that a value from an earlier connection cannot satisfy a check.
      Con::setVariable("aiArgs", "");
   }

   static const char* run(const std::string& script) { return Con::evaluate(script.c_str(), false, "ai.cs"); }

   /// A connection made by "aiConnect"; its id as script text in id.
   AIConnection* connectAI(std::string& id)
   {
      id = run("return aiConnect(\"bot\");");
      return dynamic_cast<AIConnection*>(Sim::findObject(id.c_str()));
   }
};

TEST_F(AIConnectionTest, AiConnectMakesAClientConnectionAndHandsOnItsValuesAsData)
{
   // The middle value is text that would close its own string and call and then set $hacked if it
   // were pasted into a script. It must arrive in onConnect character for character, between "one"
   // and 3.
   const std::string id = run("return aiConnect(\"one\", \"\\\"); $hacked = 1; (\\\"\", 3);");
   AIConnection* connection = dynamic_cast<AIConnection*>(Sim::findObject(id.c_str()));
   ASSERT_NE(connection, nullptr) << id;
   EXPECT_TRUE(Sim::getClientGroup()->containsObject(connection)) << "a member of ClientGroup";
   EXPECT_STREQ(Con::getVariable("aiArgs"), "one|\"); $hacked = 1; (\"|3");
   EXPECT_STREQ(Con::getVariable("hacked"), "") << "no value was run as script";
   EXPECT_STREQ(run("return " + id + ".isAIControlled();"), "1");
   EXPECT_STREQ(run("return " + id + ".getAddress();"), "ai:local");
   EXPECT_FALSE(connection->isNetworkConnection());
}

TEST_F(AIConnectionTest, MoveFieldsAreClampedAndAnglesMadePositive)
{
   std::string id;
   AIConnection* connection = connectAI(id);
   ASSERT_NE(connection, nullptr);
   // A reference, not a copy: the yaw check further down reads through it what setMove stored in
   // the meantime.
   const Move& move = connection->getMove();
   EXPECT_EQ(move.px, 16) << "the null move";
   EXPECT_EQ(move.x, 0.0f);

   struct Case
   {
      const char* field;
      F32 value;
      F32 stored;
   };
   // Angles are limited to half a turn first and made positive afterwards. Yaw -1 becomes 2 pi -
   // 1, about 5.28; roll -4 is cut to -pi and then becomes pi, where wrapping first would give
   // about 2.28. The axes x, y and z are limited to -1 to 1, and field names match in any case.
   const Case cases[] = {
      {"YAW", -1, M_2PI_F - 1}, {"x", 5, 1},       {"y", -5, -1},         {"z", 0.25f, 0.25f},
      {"pitch", 4, M_PI_F},     {"Roll", -4, M_PI_F}, {"roll", 0.5f, 0.5f},
   };
   for (const Case& c : cases)
   {
      run(id + ".setMove(\"" + c.field + "\", " + std::to_string(c.value) + ");");
      EXPECT_NEAR(F32(dAtof(run("return " + id + ".getMove(\"" + c.field + "\");"))), c.stored, 1e-5f) << c.field;
   }
   // Still the value of the first case: setting the other fields left yaw alone.
   EXPECT_NEAR(move.yaw, M_2PI_F - 1, 1e-5f);
   run(id + ".setMove(\"speed\", 1);");
   EXPECT_STREQ(run("return " + id + ".getMove(\"speed\");"), "0") << "an unknown field";
}

TEST_F(AIConnectionTest, TriggersZeroToFiveAndFreeLook)
{
   std::string id;
   AIConnection* connection = connectAI(id);
   ASSERT_NE(connection, nullptr);
   // Trigger 5 is the last valid index; 6 is dropped without stopping the calls after it.
   run(id + ".setTrigger(5, 1); " + id + ".setTrigger(6, 1); " + id + ".setFreeLook(true);");
   EXPECT_STREQ(run("return " + id + ".getTrigger(5, 0);"), "1");
   EXPECT_STREQ(run("return " + id + ".getTrigger(6, 0);"), "0") << "index 6 changes nothing";
   EXPECT_STREQ(run("return " + id + ".getTrigger(-1, 0);"), "0");
   EXPECT_STREQ(run("return " + id + ".getFreeLook();"), "1");
   EXPECT_TRUE(connection->getMove().trigger[5]);
   // The empty result tells a refused call apart from "0", the answer for a trigger that is off or
   // out of range.
   EXPECT_STREQ(run("return " + id + ".getTrigger(5);"), "") << "refused: it needs exactly two values";
}

TEST_F(AIConnectionTest, TheControlledObjectGetsTheMoveOnEveryTick)
{
   std::string id;
   AIConnection* connection = connectAI(id);
   ASSERT_NE(connection, nullptr);
   TestShape* shape = makeShape(makeData());
   connection->setControlObject(shape);
   run(id + ".setMove(\"y\", 0.5); " + id + ".setTrigger(0, 1);");
   // Each frame here gives one tick, and the test shape records every move it is handed, so five
   // frames leave five equal moves though the script set the move once.
   frames(5);
   ASSERT_EQ(shape->moves.size(), 5u);
   for (const Move& move : shape->moves)
   {
      EXPECT_EQ(move.y, 0.5f);
      EXPECT_TRUE(move.trigger[0]);
   }
   // Three more ticks bring the total to eight, the last of them with the new y.
   run(id + ".setMove(\"y\", -1);");
   frames(3);
   ASSERT_EQ(shape->moves.size(), 8u);
   EXPECT_EQ(shape->moves.back().y, -1.0f) << "until the next change";
}
} // namespace
