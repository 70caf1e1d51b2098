/*
 * Sorts a shape's meshes into slots and types by their names, and shows one type per slot while
 * hiding the others. buildFromShape fills the slots, and the other methods then find them by name,
 * switch mesh visibility through selectType and recolour shaders through applyMeshColors. Changes
 * mark a slot dirty; packUpdate writes the dirty slots and unpackUpdate applies them by index, so
 * both ends need the same slots in the same order. Snapshots live apart from the slots and use
 * interned names, so a look can be taken before a rebuild and applied after it.
 */
#include "game/crapItemSet.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/bitStream.h"
#include "core/stringTable.h"
#include "math/mRandom.h"
#include "net/netConnection.h"
#include "sceneGraph/shader.h"
#include "ts/tsShapeInstance.h"

// The bits are distinct powers of two, so one exclusionMask can name several bodies: 24 (8 + 16)
// rules out both female ones.
const CrapItemSet::BodyType CrapItemSet::BodyTypes[5] = {
   {1, "maleSkinny", "male1", true},       {2, "maleMuscular", "male2", true},  {4, "maleChubby", "male3", true},
   {8, "femaleSkinny", "female1", false}, {16, "femaleChubby", "female2", false},
};

namespace
{
const char* const ColorParameters[3] = {"redColor", "greenColor", "blueColor"};

/// The upper-cased copy of a name within the set's name buffers.
void upperCopy(char (&out)[CrapItemSet::NameBytes], const char* name)
{
   U32 i = 0;
   // Stops one short of the buffer to leave room for the terminator, so longer names are compared
   // by their first NameBytes - 1 characters. The cast keeps toupper defined for characters above
   // 127.
   for (; name[i] && i + 1 < CrapItemSet::NameBytes; i++)
      out[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
   out[i] = '\0';
}

/// The matching rule: the same interned name, or the upper-cased entry containing the upper-cased query.
bool nameMatches(StringTableEntry entry, const char* query)
{
   // Comparing pointers settles the common interned case without copying either name.
   if (entry == query)
      return true;
   char a[CrapItemSet::NameBytes], b[CrapItemSet::NameBytes];
   upperCopy(a, entry);
   upperCopy(b, query);
   // The test works one way: the query "nose" matches the entry "NOSE1", but the query "nose1"
   // does not match the entry "NOSE". An empty query matches any entry.
   return std::strstr(a, b) != nullptr;
}

/// A colour component of the ghost record.
U32 componentByte(F32 value)
{
   // Negative, infinite and NaN values are sent as the keep marker, so they never reach the
   // conversion to an integer.
   if (value < 0.0f || !std::isfinite(value))
      return CrapItemSet::KeepByte;
   // The scale is 254 so that the top value stays below the marker's place: 0.5 becomes 127 and
   // comes back as exactly 0.5, and anything above 1 becomes 254.
   return U32(std::fmin(value, 1.0f) * 254.0f + 0.5f);
}

F32 byteComponent(U32 byte) { return byte == CrapItemSet::KeepByte ? ColorHSV::Keep : F32(byte) / 254.0f; }

/// Replaces the components of base that the colour does not keep.
ColorHSV mergedColor(const ColorHSV& base, const ColorHSV& color)
{
   ColorHSV out = base;
   if (color.h != ColorHSV::Keep)
      out.h = color.h;
   if (color.s != ColorHSV::Keep)
      out.s = color.s;
   if (color.v != ColorHSV::Keep)
      out.v = color.v;
   return out;
}

// Matches by the shader's own "name" parameter, ignoring case; a shader without that parameter
// belongs to no slot.
bool shaderNamed(Shader* shader, StringTableEntry slotName)
{
   ShaderParamValue value = ShaderParamValue::ofKind(ShaderParamValue::KindString);
   return shader->getParameter(value, ShaderManager::hashName("name")) && value.text &&
          dStrcasecmp(value.text, slotName) == 0;
}

// The remainder is taken unsigned, because a negative random number would otherwise give a
// negative index: -1 with n = 10 gives 5. With n at 0 or below the answer is 0, so callers check
// for empty lists themselves.
S32 nextRandom(S32 n) { return n > 0 ? S32(U32(globalRandom.nextInt()) % U32(n)) : 0; }
} // namespace

// ---- body types ----

const char* CrapItemSet::bodyTypeSlot(U32 bit)
{
   // The bit must equal one entry's bit; 0 or a combination of bits falls back to the first body
   // type.
   for (const BodyType& type : BodyTypes)
      if (type.bit == bit)
         return type.name;
   return BodyTypes[0].name;
}

bool CrapItemSet::isMaleBodyType(U32 bit)
{
   for (const BodyType& type : BodyTypes)
      if (type.bit == bit)
         return type.male;
   // An unknown bit counts as male, in line with bodyTypeSlot's fallback to the first, male entry.
   return true;
}

// ---- building ----

void CrapItemSet::release()
{
   // The shape instance is borrowed, so it is forgotten here and not deleted; its meshes keep the
   // visibility they had.
   mSlots.clear();
   mInstance = nullptr;
}

// Reads mesh names of the form slot_type, with an optional tail after a further '_' or, failing
// that, a '-'. For example "hair_long_2" gives slot "hair" and type "long", and "torso_shirt-2"
// gives slot "torso" and type "shirt". Several meshes may share one type and are then shown and
// hidden together.
void CrapItemSet::buildFromShape(TSShapeInstance* instance)
{
   mSlots.clear();
   mInstance = instance;
   if (!instance)
      return;
   const TSShape* shape = instance->getShape();
   for (S32 mesh = 0; mesh < S32(instance->meshObjects.size()); mesh++)
   {
      const TSShape::Object* object = instance->meshObjects[size_t(mesh)].object;
      const char* name = object ? shape->getName(object->nameIndex) : "";
      const char* underscore = std::strchr(name, '_');
      // A mesh with no underscore, or with nothing before it, belongs to no slot and keeps its
      // visibility.
      if (!underscore || underscore == name)
         continue;
      const char* rest = underscore + 1;
      const char* end = std::strchr(rest, '_');
      if (!end)
         end = std::strchr(rest, '-');
      const size_t typeLength = end ? size_t(end - rest) : std::strlen(rest);
      // Interning the two parts lets later code compare names by pointer and keeps them valid
      // after the shape is gone.
      StringTableEntry slotName = StringTable::insertN(name, U32(underscore - name));
      StringTableEntry typeName = StringTable::insertN(rest, U32(typeLength));
      // The lookup goes by containment, so mesh order matters: "NOSE" met first and "NOSE1" second
      // give two slots, while in the reverse order the "NOSE" mesh joins the "NOSE1" slot.
      S32 slotIndex = findItem(slotName);
      if (slotIndex < 0)
      {
         mSlots.push_back({});
         mSlots.back().name = slotName;
         slotIndex = S32(mSlots.size()) - 1;
      }
      // The reference is taken after the push_back above, which may move the slots in memory.
      Slot& slot = mSlots[size_t(slotIndex)];
      const S32 typeIndex = findItemType(slotIndex, typeName);
      if (typeIndex < 0)
      {
         // An exclusion mask of 0 rules the type out for no body.
         slot.types.push_back({0, typeName, {mesh}});
         applyMeshColors(mesh, slot.colors, slot.name);
      }
      else
         slot.types[size_t(typeIndex)].meshes.push_back(mesh);
      setMeshShown(mesh, false);
   }
}

// Does nothing without an instance or for an index out of range, so callers can walk a slot's mesh
// lists without checks of their own.
void CrapItemSet::setMeshShown(S32 mesh, bool shown)
{
   if (mInstance && mesh >= 0 && size_t(mesh) < mInstance->meshObjects.size())
      mInstance->meshObjects[size_t(mesh)].enabled = shown;
}

bool CrapItemSet::isMeshShown(S32 mesh) const
{
   return mInstance && mesh >= 0 && size_t(mesh) < mInstance->meshObjects.size() &&
          mInstance->meshObjects[size_t(mesh)].enabled;
}

// ---- lookup ----

S32 CrapItemSet::findItemIn(const std::vector<Slot>& slots, const char* name) const
{
   if (!name)
      return -1;
   // The first match in slot order wins, so a query for part of a name can land on an earlier slot
   // than expected.
   for (size_t i = 0; i < slots.size(); i++)
      if (nameMatches(slots[i].name, name))
         return S32(i);
   return -1;
}

S32 CrapItemSet::findItem(const char* name) const { return findItemIn(mSlots, name); }

CrapItemSet::Slot* CrapItemSet::slotNamed(const char* name)
{
   const S32 i = findItem(name);
   return i < 0 ? nullptr : &mSlots[size_t(i)];
}

const CrapItemSet::Slot* CrapItemSet::slotNamed(const char* name) const
{
   // The cast is harmless because the other overload merely looks the slot up and changes nothing.
   return const_cast<CrapItemSet*>(this)->slotNamed(name);
}

// Takes the -1 of a failed findItem and passes it on as -1, so the two lookups can be chained with
// one check at the end.
S32 CrapItemSet::findItemType(S32 slot, const char* name) const
{
   if (slot < 0 || size_t(slot) >= mSlots.size() || !name)
      return -1;
   const std::vector<Type>& types = mSlots[size_t(slot)].types;
   for (size_t j = 0; j < types.size(); j++)
      if (types[j].name && nameMatches(types[j].name, name))
         return S32(j);
   return -1;
}

bool CrapItemSet::hasItemType(const char* slotName, const char* typeName) const
{
   return findItemType(findItem(slotName), typeName) >= 0;
}

U32 CrapItemSet::getItemTypeCount(const char* slotName) const
{
   const Slot* slot = slotNamed(slotName);
   return slot ? U32(slot->types.size()) : 0;
}

StringTableEntry CrapItemSet::getItemTypeName(U32 i, U32 j) const
{
   return i < mSlots.size() && j < mSlots[i].types.size() ? mSlots[i].types[j].name : nullptr;
}

StringTableEntry CrapItemSet::getItemTypeNameByIndex(const char* slotName, U32 j) const
{
   const S32 i = findItem(slotName);
   return i < 0 ? nullptr : getItemTypeName(U32(i), j);
}

// Null stands both for an unknown slot and for one with no type selected.
StringTableEntry CrapItemSet::getCurrentItemTypeName(const char* slotName) const
{
   const Slot* slot = slotNamed(slotName);
   return slot && slot->current >= 0 ? slot->types[size_t(slot->current)].name : nullptr;
}

S32 CrapItemSet::getCurrentItemTypeIndex(const char* slotName) const
{
   const Slot* slot = slotNamed(slotName);
   return slot ? slot->current : -1;
}

// An unknown type has index -1 and so leads to the first type; with 4 types, index 3 wraps round
// to 0. Exclusion masks are not consulted here, unlike in stepItemType.
StringTableEntry CrapItemSet::getNextItemType(const char* slotName, const char* typeName) const
{
   const S32 i = findItem(slotName);
   if (i < 0 || mSlots[size_t(i)].types.empty())
      return nullptr;
   const S32 n = S32(mSlots[size_t(i)].types.size());
   const S32 j = findItemType(i, typeName);
   return mSlots[size_t(i)].types[size_t((j + 1) % n)].name;
}

StringTableEntry CrapItemSet::getPreviousItemType(const char* slotName, const char* typeName) const
{
   const S32 i = findItem(slotName);
   if (i < 0 || mSlots[size_t(i)].types.empty())
      return nullptr;
   const S32 n = S32(mSlots[size_t(i)].types.size());
   // An unknown type steps back from none, as from the first: the last type.
   const S32 j = findItemType(i, typeName);
   return mSlots[size_t(i)].types[size_t(j <= 0 ? n - 1 : j - 1)].name;
}

// Judges by the meshes' visibility and not by the slot's current type. A slot out of range, or a
// set without an instance, counts as hidden.
bool CrapItemSet::isItemHiddenAt(S32 i) const
{
   if (i < 0 || size_t(i) >= mSlots.size())
      return true;
   for (const Type& type : mSlots[size_t(i)].types)
      for (S32 mesh : type.meshes)
         if (isMeshShown(mesh))
            return false;
   return true;
}

// ---- changes ----

void CrapItemSet::selectType(Slot& slot, S32 index, bool markDirty)
{
   // The old type is hidden before the new one is shown; the other order would leave a type hidden
   // when it is selected again. The index is not checked here, so callers must pass one within the
   // slot's types.
   if (slot.current >= 0)
      for (S32 mesh : slot.types[size_t(slot.current)].meshes)
         setMeshShown(mesh, false);
   for (S32 mesh : slot.types[size_t(index)].meshes)
      setMeshShown(mesh, true);
   slot.current = index;
   // unpackUpdate passes false, so a type received from the stream is not marked as a change to
   // send on.
   if (markDirty)
      slot.dirty = true;
}

bool CrapItemSet::setItemType(const char* slotName, const char* typeName)
{
   const S32 i = findItem(slotName);
   const S32 j = findItemType(i, typeName);
   // Testing the type alone is enough: an unknown slot also gives -1 here, so i is valid below.
   if (j < 0)
      return false;
   selectType(mSlots[size_t(i)], j);
   return true;
}

bool CrapItemSet::setItemTypeByIndex(const char* slotName, U32 j)
{
   Slot* slot = slotNamed(slotName);
   if (!slot || j >= slot->types.size() || !slot->types[j].name)
      return false;
   selectType(*slot, S32(j));
   return true;
}

void CrapItemSet::setNextItemType(const char* slotName, U32 bodyType, bool forward)
{
   // A hidden slot has index -1, so a forward step tries the first type first.
   stepItemType(slotName, getCurrentItemTypeIndex(slotName), bodyType, forward);
}

void CrapItemSet::stepItemType(const char* slotName, S32 from, U32 bodyType, bool forward)
{
   Slot* slot = slotNamed(slotName);
   if (!slot || slot->types.empty())
      return;
   const S32 n = S32(slot->types.size());
   S32 index = from;
   // At most one full cycle: a slot whose every type is excluded ends where it began.
   for (S32 step = 0; step < n; step++)
   {
      index = forward ? (index + 1) % n : (index + n - 1) % n;
      if (index < 0)
         index += n;
      // A type is skipped when its mask shares a bit with bodyType. With 4 types, starting from 2
      // and going forward with type 3 excluded, the loop passes 3 and stops at 0. Coming back to
      // the start ends the search even if that type is excluded.
      if (!(slot->types[size_t(index)].exclusionMask & bodyType) || index == from)
         break;
   }
   selectType(*slot, index);
}

void CrapItemSet::hideItem(S32 i)
{
   if (i < 0 || size_t(i) >= mSlots.size())
      return;
   Slot& slot = mSlots[size_t(i)];
   slot.dirty = true;
   slot.current = -1;
   // Goes through all the slot's types and not just the one that was current, so nothing of the
   // slot stays visible.
   for (const Type& type : slot.types)
      for (S32 mesh : type.meshes)
         setMeshShown(mesh, false);
}

// Recolours the mesh's shaders that carry the slot's name; colors must hold three entries, for the
// red, green and blue parameters in that order. A kept component is taken from the shader's
// present value and not from its first one, so after a hue of 0.3 has been applied, a later colour
// that keeps the hue leaves it at about 0.3.
void CrapItemSet::applyMeshColors(S32 mesh, const ColorHSV* colors, StringTableEntry slotName)
{
   if (!mInstance || mesh < 0 || size_t(mesh) >= mInstance->meshObjects.size())
      return;
   Shader* shaders[MaxShaders];
   const S32 count = mInstance->collectObjectShaders(shaders, S32(MaxShaders), mesh);
   for (S32 s = 0; s < count; s++)
   {
      if (!shaderNamed(shaders[s], slotName))
         continue;
      for (U32 k = 0; k < 3; k++)
      {
         const U32 hash = ShaderManager::hashName(ColorParameters[k]);
         ShaderParamValue value = ShaderParamValue::ofKind(ShaderParamValue::KindFloat3);
         // A shader may lack some of the three parameters; the ones it lacks are passed over.
         if (!shaders[s]->getParameter(value, hash))
            continue;
         const ColorHSV own = ColorConvert::rgbToHsv(value.floatValues[0], value.floatValues[1], value.floatValues[2]);
         F32 rgb[3];
         ColorConvert::hsvToRgb(mergedColor(own, colors[k]), rgb);
         shaders[s]->setParameter(hash, ShaderParamValue::makeFloat3(rgb[0], rgb[1], rgb[2]));
      }
   }
}

// Hidden types are recoloured too, because selectType touches visibility alone and a type shown
// later must already have the slot's colours.
void CrapItemSet::applySlotColors(Slot& slot)
{
   for (const Type& type : slot.types)
      for (S32 mesh : type.meshes)
         applyMeshColors(mesh, slot.colors, slot.name);
}

bool CrapItemSet::setItemColor(const char* slotName, const ColorHSV& c0, const ColorHSV& c1, const ColorHSV& c2)
{
   Slot* slot = slotNamed(slotName);
   if (!slot)
      return false;
   slot->colors[0] = c0;
   slot->colors[1] = c1;
   slot->colors[2] = c2;
   applySlotColors(*slot);
   slot->dirty = true;
   return true;
}

// Gives the colours as stored, where components may still be the keep marker; getItemColor reads
// real colours from the shaders. out needs room for three entries, and is left untouched for an
// unknown slot.
bool CrapItemSet::getItemColors(const char* slotName, ColorHSV* out) const
{
   const Slot* slot = slotNamed(slotName);
   if (!slot)
      return false;
   for (U32 k = 0; k < 3; k++)
      out[k] = slot->colors[k];
   return true;
}

// Looks through the matching shaders of the type's meshes and returns the brightest colour: of two
// with values 0.4 and 0.7, the second. A default ColorHSV comes back when the slot, type or
// parameter is not found.
ColorHSV CrapItemSet::getItemTypeColor(const char* slotName, const char* typeName, U32 k) const
{
   ColorHSV best;
   const S32 i = findItem(slotName);
   const S32 j = findItemType(i, typeName);
   if (j < 0 || k > 2 || !mInstance)
      return best;
   const Slot& slot = mSlots[size_t(i)];
   const U32 hash = ShaderManager::hashName(ColorParameters[k]);
   for (S32 mesh : slot.types[size_t(j)].meshes)
   {
      Shader* shaders[MaxShaders];
      const S32 count = mInstance->collectObjectShaders(shaders, S32(MaxShaders), mesh);
      for (S32 s = 0; s < count; s++)
      {
         ShaderParamValue value = ShaderParamValue::ofKind(ShaderParamValue::KindFloat3);
         if (!shaderNamed(shaders[s], slot.name) || !shaders[s]->getParameter(value, hash))
            continue;
         const ColorHSV color = ColorConvert::rgbToHsv(value.floatValues[0], value.floatValues[1], value.floatValues[2]);
         if (color.v > best.v)
            best = color;
      }
   }
   return best;
}

// Answers for the type now shown. The test for the mouth compares pointers, so the caller must
// pass an interned name to get the stored colour.
ColorHSV CrapItemSet::getItemColor(const char* slotName, U32 k) const
{
   const Slot* slot = slotNamed(slotName);
   if (!slot || k > 2)
      return {};
   if (slot->current < 0)
   {
      // The hidden mouth still answers with its stored first colour (the
      // preview reads it while the face shows the mouth's twin).
      if (slotName == StringTable::lookup("mouth"))
         return slot->colors[0];
      return {};
   }
   return getItemTypeColor(slot->name, slot->types[size_t(slot->current)].name, k);
}

void CrapItemSet::randomize(U32 bodyType)
{
   for (Slot& slot : mSlots)
   {
      if (slot.types.empty())
         continue;
      const S32 r = nextRandom(S32(slot.types.size()));
      // An excluded pick moves forward to the next allowed type instead of being drawn again, so
      // the work is bounded; if every type is excluded, the pick itself is selected.
      if (slot.types[size_t(r)].exclusionMask & bodyType)
         stepItemType(slot.name, r, bodyType, true);
      else
         selectType(slot, r);
   }
}

// Swaps numbered texture variants on toon shaders. A texture name must end in _count_variant:
// "shirt_red_4_2" has the prefix "shirt_red" and 4 variants, and is replaced by one of
// "shirt_red_4_0" to "shirt_red_4_3". Names of any other form are left alone.
void CrapItemSet::randomizeTextures()
{
   if (!mInstance)
      return;
   Shader* shaders[MaxShaders];
   const S32 count = mInstance->collectShaders(shaders, S32(MaxShaders));
   const U32 hash = ShaderManager::hashName("baseTexture");
   for (S32 s = 0; s < count; s++)
   {
      if (dStrcmp(shaders[s]->getName(), "ToonShader") != 0)
         continue;
      ShaderParamValue value = ShaderParamValue::ofKind(ShaderParamValue::KindTexture);
      if (!shaders[s]->getParameter(value, hash) || !value.text || !value.text[0])
         continue;
      const char* text = value.text;
      const char* underscores[16];
      U32 found = 0;
      // A name with more than 16 underscores fails the digit test below, since its supposed
      // variant still contains an underscore.
      for (const char* c = text; *c && found < 16; c++)
         if (*c == '_')
            underscores[found++] = c;
      if (found < 2)
         continue;
      const char* countStart = underscores[found - 2] + 1;
      const size_t countLength = size_t(underscores[found - 1] - countStart);
      const char* variant = underscores[found - 1] + 1;
      // Up to three digits are accepted, which keeps the count at 999 or less and clear of integer
      // overflow.
      auto digitsOnly = [](const char* from, size_t length) {
         if (length == 0 || length > 3)
            return false;
         for (size_t i = 0; i < length; i++)
            if (!std::isdigit(static_cast<unsigned char>(from[i])))
               return false;
         return true;
      };
      if (!digitsOnly(countStart, countLength) || !digitsOnly(variant, std::strlen(variant)))
         continue;
      const S32 n = dAtoi(countStart);
      // A count of 0 names no variants: the texture stays as it is.
      if (n <= 0)
         continue;
      char prefix[256];
      // The length runs up to the underscore before the count, plus one for the terminator.
      dStrcpyBounded(prefix, std::min<size_t>(sizeof(prefix), size_t(underscores[found - 2] - text) + 1), text);
      char name[300];
      std::snprintf(name, sizeof(name), "%s_%i_%i", prefix, n, nextRandom(n));
      shaders[s]->setParameter(hash, ShaderParamValue::makeTexture(name));
   }
}

void CrapItemSet::setDefaultAppearance()
{
   struct Choice
   {
      const char* slot;
      S32 type; ///< -1 hides the slot
   };
   // The numbers are zero-based positions in the slot's type list, which follows mesh order, so
   // they depend on the shape. An index past the end of the list leaves that slot unchanged.
   static const Choice Defaults[] = {
      {"hair", 12}, {"head", 2},     {"torso", 1},     {"hands", 0},     {"legs", 1},
      {"feet", 0},  {"NOSE", 1},     {"NOSE1", 1},     {"mouth", 3},     {"MOUTH1", 3},
      {"glasses", -1}, {"eyebrows", 1}, {"EYEBROWS1", 1}, {"eyes", 4}, {"EYES1", 4},
   };
   for (const Choice& choice : Defaults)
      if (choice.type < 0)
         hideItemByName(choice.slot);
      else
         setItemTypeByIndex(choice.slot, U32(choice.type));
}

// ---- snapshots ----

void CrapItemSet::takeSnapshot(bool isMale)
{
   mSnapshot.clear();
   for (const Slot& slot : mSlots)
   {
      Record record;
      record.slot = slot.name;
      // A null type records that the slot had none selected; applySnapshot tests for it.
      record.type = slot.current >= 0 ? slot.types[size_t(slot.current)].name : nullptr;
      for (U32 k = 0; k < 3; k++)
         record.colors[k] = slot.colors[k];
      mSnapshot.push_back(record);
   }
   // With the sex unchanged, the look just recorded is the snapshot, and the two memories are left
   // alone.
   if (isMale == mMale)
      return;
   // Going from male to female stores the present look as the male memory and brings back the
   // female one. On the first change that memory is empty, so the snapshot stays the look just
   // recorded and carries over.
   std::vector<Record>& leaving = isMale ? mFemaleMemory : mMaleMemory;
   const std::vector<Record>& returning = isMale ? mMaleMemory : mFemaleMemory;
   leaving = mSnapshot;
   if (!returning.empty())
      mSnapshot = returning;
   mMale = isMale;
}

// Puts the recorded look onto the present slots. Slots are paired by interned pointer, not by
// containment. A slot with no record, or whose recorded type the shape lacks, gets a random type,
// and an excluded choice steps forward to an allowed one.
void CrapItemSet::applySnapshot(U32 bodyType)
{
   for (Slot& slot : mSlots)
   {
      S32 chosen = -1;
      bool keepType = false;
      for (const Record& record : mSnapshot)
      {
         if (record.slot != slot.name)
            continue;
         for (U32 k = 0; k < 3; k++)
            slot.colors[k] = record.colors[k];
         applySlotColors(slot);
         slot.dirty = true;
         // The slot had no type selected when recorded: it takes the colours, but its present type
         // is neither changed nor drawn at random.
         if (!record.type)
         {
            keepType = true;
            break;
         }
         const bool hands = dStrcmp(slot.name, "hands") == 0;
         const bool gloved = std::strstr(record.type, "Glove") != nullptr;
         // Hands are matched on being gloved or bare and not on the exact type: a recorded glove
         // picks the first type with "Glove" in its name, a bare hand the first without. The
         // comparison is case-sensitive.
         for (size_t j = 0; j < slot.types.size() && chosen < 0; j++)
            if (hands ? (std::strstr(slot.types[j].name, "Glove") != nullptr) == gloved
                      : slot.types[j].name == record.type)
               chosen = S32(j);
         if (chosen >= 0)
            break;
      }
      if (keepType || slot.types.empty())
         continue;
      if (chosen < 0)
         chosen = nextRandom(S32(slot.types.size()));
      if (slot.types[size_t(chosen)].exclusionMask & bodyType)
         stepItemType(slot.name, chosen, bodyType, true);
      else
         selectType(slot, chosen);
   }
}

// ---- ghosting ----

void CrapItemSet::packUpdate(BitStream* stream)
{
   // The count goes out ahead of the records, so the dirty slots are counted before any is
   // written.
   U32 changed = 0;
   for (const Slot& slot : mSlots)
      changed += slot.dirty ? 1 : 0;
   // The record counts in one byte: slots past 255 wait for the next update.
   changed = std::min<U32>(changed, 255);
   stream->writeInt(S32(changed), RecordBits);
   U32 written = 0;
   // Lower slots go first: with 300 dirty slots, 255 are written now and the last 45 keep their
   // mark.
   for (size_t i = 0; i < mSlots.size() && written < changed; i++)
   {
      Slot& slot = mSlots[i];
      if (!slot.dirty)
         continue;
      // A record is eleven fields of RecordBits: slot index, type, then hue, saturation and value
      // of the three colours. unpackUpdate must read the same layout.
      stream->writeInt(S32(i), RecordBits);
      stream->writeInt(slot.current < 0 ? S32(KeepByte) : slot.current, RecordBits);
      for (const ColorHSV& color : slot.colors)
      {
         stream->writeInt(S32(componentByte(color.h)), RecordBits);
         stream->writeInt(S32(componentByte(color.s)), RecordBits);
         stream->writeInt(S32(componentByte(color.v)), RecordBits);
      }
      // Clearing the mark means that a slot is written once per change; a later call sends it
      // again only after it has been marked anew.
      slot.dirty = false;
      written++;
   }
}

// Applies records one by one and returns false at the first bad one; the slots of earlier records
// keep their new state.
bool CrapItemSet::unpackUpdate(BitStream* stream)
{
   const U32 count = U32(stream->readInt(RecordBits));
   if (count > getItemCount())
   {
      NetConnection::setLastError("Invalid packet: %u changed appearance items, the set holds %u", count,
                                  getItemCount());
      return false;
   }
   for (U32 i = 0; i < count; i++)
   {
      const U32 index = U32(stream->readInt(RecordBits));
      if (index >= getItemCount())
      {
         NetConnection::setLastError("Invalid packet: appearance item %u of %u", index, getItemCount());
         return false;
      }
      const U32 type = U32(stream->readInt(RecordBits));
      U32 bytes[ColorChannels];
      for (U32& byte : bytes)
         byte = U32(stream->readInt(RecordBits));
      // Checked after the whole record is read and before the slot is touched, so a truncated
      // record changes nothing.
      if (stream->getErrorFlag())
      {
         NetConnection::setLastError("Invalid packet: the appearance record is cut short");
         return false;
      }
      Slot& slot = mSlots[index];
      // A number past the slot's types selects nothing, yet the colours below still apply.
      if (type < slot.types.size())
         selectType(slot, S32(type), false);
      for (U32 k = 0; k < 3; k++)
         slot.colors[k] = {byteComponent(bytes[k * 3]), byteComponent(bytes[k * 3 + 1]),
                           byteComponent(bytes[k * 3 + 2]), 0.0f};
      // Kept components are stored as such, and applyMeshColors then leaves those parts of the
      // shader's colour alone.
      applySlotColors(slot);
   }
   return true;
}

void CrapItemSet::dump() const
{
   const char* const Line = "=============================================";
   Con::printf("%s", Line);
   for (const Slot& slot : mSlots)
   {
      // One buffer serves each name in turn, so a lowered name must be printed before the next one
      // is made; two in a single printf would show the same text.
      char lower[NameBytes];
      auto lowerCopy = [&lower](const char* name) {
         U32 i = 0;
         for (; name[i] && i + 1 < NameBytes; i++)
            lower[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
         lower[i] = '\0';
         return lower;
      };
      Con::printf("%s", lowerCopy(slot.name));
      for (const Type& type : slot.types)
         Con::printf("  %s", lowerCopy(type.name));
   }
   Con::printf("%s", Line);
}
