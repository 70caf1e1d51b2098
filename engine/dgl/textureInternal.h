// What the texture manager's two source files share (not for other code).
#pragma once

#include "dgl/textureManager.h"

class GBitmap;

namespace TextureInternal
{
/// The manager's byte statistics, changed by every upload and deletion.
TextureManager::Statistics& statistics();
/// The error text's name of an object: its name or "nil".
const char* displayName(const TextureObject* object);
/// Whether the driver reports the texture resident (one query).
bool isResident(U32 glName);
/// Whether textures of this type get levels and mipmapped minification.
bool typeHasLevels(TextureType type);
/// Bytes of level 0 of one face: the whole size for one level (one face of a
/// cube), else the offset of level 1.
U32 level0Bytes(const GBitmap* bitmap);
} // namespace TextureInternal
