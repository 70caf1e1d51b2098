// CombatButtonData: a script-side record of a battle menu button, its text
// id and menu name. The engine only stores it; clients never receive its
// fields.
//
// Rules: main thread only.
#pragma once

#include "sim/simDataBlock.h"

class CombatButtonData : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   CombatButtonData();

   static void initPersistFields();
   DECLARE_CONOBJECT(CombatButtonData);

   S32 buttonTextID = 0;
   StringTableEntry menuName;
};
