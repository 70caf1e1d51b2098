// Sphere: a centre and a radius.
#pragma once

#include "math/mPoint.h"

class SphereF
{
public:
   Point3F center;
   F32 radius = 0;
};
