#include "dgl/dgl.h"
