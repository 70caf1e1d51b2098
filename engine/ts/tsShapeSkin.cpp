// Skins: an instance's private material list with every "base." texture name
// retagged, falling back to the plain texture where the skin lacks one.
#include <cstdio>
#include <cstring>

#include "net/netStringTable.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShapeInstance.h"

// Gives an instance its own skin by swapping the textures in its material list. applySkin turns
// the skin handle into a tag, makes the list private and asks buildSkinPath for each retagged
// path. buildSkinPath returns true only if the old tag was found: folder "a", name "base.head" and
// new tag "red" give "a/red.head".
bool TSShapeInstance::buildSkinPath(char* out, U32 size, const char* folder, const char* name, const char* oldTag,
                                    const char* newTag)
{
   const int prefix = std::snprintf(out, size, "%s%s", folder ? folder : "", folder && folder[0] ? "/" : "");
   // snprintf returns the length it wanted, not what it wrote; the clamp keeps out + used inside
   // the buffer.
   const size_t used = prefix > 0 ? std::min<size_t>(size_t(prefix), size - 1) : 0;
   char tag[64];
   const char* found = nullptr;
   if (oldTag && oldTag[0])
   {
      std::snprintf(tag, sizeof(tag), "%s.", oldTag);
      found = std::strstr(name, tag);
   }
   if (!found)
   {
      std::snprintf(out + used, size - used, "%s", name);
      return false;
   }
   std::snprintf(out + used, size - used, "%.*s%s.%s", int(found - name), name, newTag,
                 found + std::strlen(tag));
   return true;
}

void TSShapeInstance::applySkin(U32 skinHandle)
{
   const char* newTag = "base";
   if (skinHandle)
   {
      const NetStringTable* table = NetStringTable::get();
      newTag = table ? table->lookupString(skinHandle) : nullptr;
      // An unknown handle leaves the current materials untouched.
      if (!newTag)
         return;
   }
   // Must precede the writes below, which would otherwise change a list shared with others.
   makeMaterialListUnique();
   if (!mMaterialList)
      return;
   const char* folder = mShapeResourceHeld ? mShape->getDirectory() : nullptr;
   for (U32 i = 0; i < mMaterialList->size(); i++)
   {
      const char* name = mMaterialList->getMaterialName(i);
      if (!name)
         continue;
      char path[MaterialList::MaxTextureNameLength + 1];
      TextureRef texture;
      if (buildSkinPath(path, sizeof(path), folder, name, "base", newTag))
         texture = TextureRef(path, TextureType::Mesh, false);
      if (!texture || !texture.getGLName())
      {
         // A null old tag makes buildSkinPath write the name unchanged.
         buildSkinPath(path, sizeof(path), folder, name, nullptr, nullptr);
         texture = TextureRef(path, TextureType::Mesh, false);
      }
      mMaterialList->getMaterial(i) = texture;
   }
}
