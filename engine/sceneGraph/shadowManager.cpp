#include "sceneGraph/shadowManager.h"

F32 Shadow::smDetailLevel = 1.0f;
