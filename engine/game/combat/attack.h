// Attack: a named attack of the combat system, which level rows name in
// their attack slots. Only its identity is used so far: the shape base counts
// the attacks a row makes available.
#pragma once

#include "sim/simObject.h"

class Attack : public SimObject
{
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(Attack);
};
