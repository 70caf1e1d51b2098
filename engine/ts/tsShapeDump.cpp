// The text description of an instance's shape: details, node hierarchy
// with objects and decals, skins, sequences and materials.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <string>

#include "core/stream.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShapeInstance.h"

namespace
{
// Text is built in a 1024-byte buffer, so one call writes at most 1023 characters and cuts the
// rest. The node name goes through here too, so a very long one comes out shortened.
void put(Stream& out, const char* format, ...) PRINTF_FORMAT(2, 3);
void put(Stream& out, const char* format, ...)
{
   char text[1024];
   va_list args;
   va_start(args, format);
   const int length = std::vsnprintf(text, sizeof(text), format, args);
   va_end(args);
   // vsnprintf returns the length it wanted, not what it stored, hence the cap at the buffer size.
   // A negative result means a format error, and nothing is written.
   if (length > 0)
      out.write(U32(std::min<size_t>(size_t(length), sizeof(text) - 1)), text);
}

void spaces(Stream& out, size_t count)
{
   for (size_t i = 0; i < count; i++)
      out.write(U32(1), " ");
}

// A negative index stands for an item without a name and prints as empty text.
const char* nameOf(const TSShape& shape, S32 index) { return index >= 0 ? shape.getName(index) : ""; }
} // namespace

// Decals are matched by the address of their target, so object must be the element of meshObjects
// itself, not a copy of it.
void TSShapeInstance::dumpDecals(Stream& out, S32 indent, const MeshObjectInstance* object) const
{
   for (const DecalObjectInstance& decal : decalObjects)
      if (decal.target == object)
      {
         spaces(out, size_t(indent));
         put(out, "  Decal named \"%s\" on above object.\r\n", nameOf(*mShape, decal.decal->nameIndex));
      }
}

// Prints the node, its objects and then its children by recursion, three columns deeper per level.
// Later objects line up after the name: at depth 3 a five-letter name gives 3 * 3 + 5 = 14
// columns.
void TSShapeInstance::dumpNode(Stream& out, S32 depth, S32 node, const std::vector<S32>& sizes) const
{
   const TSShape& s = *mShape;
   const char* name = nameOf(s, s.nodes[node].nameIndex);
   spaces(out, size_t(3 * depth));
   put(out, "%s", name);
   const size_t lineIndent = size_t(3 * depth) + std::strlen(name);
   bool first = true;
   for (const MeshObjectInstance& mo : meshObjects)
   {
      if (mo.nodeIndex != node)
         continue;
      if (!first)
         spaces(out, lineIndent);
      first = false;
      put(out, " --> Object %s with following details: ", nameOf(s, mo.object->nameIndex));
      // Mesh l of an object belongs to the l-th detail of its subtree, which is how sizes is
      // ordered. A mesh beyond that list prints size 0.
      for (S32 l = 0; l < mo.object->numMeshes; l++)
         if (mo.getMesh(l))
            put(out, " %i", size_t(l) < sizes.size() ? sizes[size_t(l)] : 0);
      put(out, "\r\n");
      dumpDecals(out, S32(lineIndent) + 3, &mo);
   }
   // Without any object the line with the node's name is still open and has to be ended here.
   if (first)
      put(out, "\r\n");
   // The search starts after the node, which relies on parents being stored before their children
   // and also makes the recursion end.
   for (S32 child = node + 1; child < s.nodes.count; child++)
      if (s.nodes[child].parentIndex == node)
         dumpNode(out, depth + 1, child, sizes);
}

void TSShapeInstance::dump(Stream& out) const
{
   const TSShape& s = *mShape;
   put(out, "\r\nShape Hierarchy:\r\n");
   put(out, "\r\n   Details:\r\n");
   for (const TSShape::Detail& d : s.details)
      put(out, "      %s, Subtree %i, objectDetail %i, size %i\r\n", nameOf(s, d.nameIndex), d.subShapeIndex,
          d.objectDetailIndex, S32(d.size));

   put(out, "\r\n   Subtrees:\r\n");
   for (S32 ss = 0; ss < s.subShapeFirstNode.count; ss++)
   {
      put(out, "      Subtree %i\r\n", ss);
      // Sizes are gathered per subtree in detail order. With details 100 (subtree 0), 50 (subtree
      // 1) and 20 (subtree 0), subtree 0 gets {100, 20}.
      std::vector<S32> sizes;
      for (const TSShape::Detail& d : s.details)
         if (d.subShapeIndex == ss)
            sizes.push_back(S32(d.size));
      const S32 first = s.subShapeFirstNode[ss];
      // Only the roots are started here; dumpNode reaches the other nodes through their parents.
      for (S32 n = first; n < first + s.subShapeNumNodes[ss]; n++)
         if (s.nodes[n].parentIndex < 0)
            dumpNode(out, 3, n, sizes);
   }

   bool skins = false;
   for (const MeshObjectInstance& mo : meshObjects)
   {
      // Objects attached to a node were printed with the hierarchy; a negative node index marks a
      // skin.
      if (mo.nodeIndex >= 0)
         continue;
      if (!skins)
         put(out, "\r\n   Skins:\r\n");
      skins = true;
      put(out, "      Skin %s with following details: ", nameOf(s, mo.object->nameIndex));
      for (S32 l = 0; l < mo.object->numMeshes; l++)
         if (mo.getMesh(l))
            put(out, " %i", l < s.details.count ? S32(s.details[l].size) : 0);
      put(out, "\r\n");
   }
   if (skins)
      put(out, "\r\n");

   put(out, "\r\n   Sequences:\r\n");
   for (size_t i = 0; i < s.sequences.size(); i++)
   {
      const S32 name = s.sequences[i].nameCount > 0 ? s.sequences[i].names[0] : -1;
      put(out, "      %3d: %s\r\n", S32(i), name >= 0 ? s.getName(name) : "(none)");
   }

   const TSMaterialList* list = s.materialList;
   if (!list)
      return;
   put(out, "\r\n   Material list:\r\n");
   for (U32 i = 0; i < list->size(); i++)
   {
      // The flags array may be shorter than the list. A material without an entry counts as 0 and
      // so prints as not tiled.
      const U32 f = i < list->flags.size() ? list->flags[i] : 0;
      const char* name = list->getMaterialName(i);
      put(out, "   material #%i: \"%s\"%s.", S32(i), name ? name : "",
          f & (TSMaterialList::MatTileS | TSMaterialList::MatTileT) ? "" : " not tiled");
      const std::pair<U32, const char*> notes[] = {
         {TSMaterialList::MatIflSlot, "  Place holder for ifl."},
         {TSMaterialList::MatIflFrame, "  Ifl frame."},
         {TSMaterialList::MatUsedAsDetailMap, "  Used as a detail map."},
         {TSMaterialList::MatUsedAsBumpMap, "  Used as a bump map."},
         {TSMaterialList::MatUsedAsReflectanceMap, "  Used as a reflectance map."},
      };
      for (const auto& [bit, text] : notes)
         if (f & bit)
            put(out, "%s", text);
      // Additive is tested first, so a material with both blend bits is listed as additive.
      if (f & TSMaterialList::MatTranslucent)
         put(out, "%s", f & TSMaterialList::MatAdditive      ? "  Additive-translucent."
                        : f & TSMaterialList::MatSubtractive ? "  Subtractive-translucent."
                                                             : "  Translucent.");
      put(out, "\r\n");
   }
}
