/*
 * Reads the text description into a ShapeDesc and then fits that shape to the file version asked
 * for. parseDescription splits the text into words line by line and hands them to a Parser, which
 * finds the verb in the Statements table and runs its handler; names must be defined before a
 * later line uses them. Animation keys wait beside their sequences until Parser::finish sorts them
 * into the shape's pools and works out the bounds. prepareForVersion runs after that, since it
 * needs the finished sequences, details and meshes.
 */
#include "shapeDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <vector>

namespace shapeWriter
{
namespace
{
/// Where --help starts a statement's help when its arguments leave room.
constexpr size_t HelpColumn = 32;

/// Where the default pose puts a node (-1: the origin); default rotations are the identity here.
Point3F restPosition(const ShapeDesc& d, S32 node)
{
   // Adds up the translations from the node to its root: a child at (0,0,1) under a root at
   // (1,0,0) rests at (1,0,1). The walk ends because nodeStatement accepts only parents that
   // already exist, so a parent's index is always lower than its child's.
   Point3F place;
   for (S32 n = node; n >= 0; n = d.nodes[size_t(n)].parentIndex)
      place += d.defaultTranslations[size_t(n)];
   return place;
}

// A cursor over the words of one line. The small readers (word, number, point, takeWord) advance
// it and return false once an error is set, so the handlers chain them with || and stop at the
// first failure.
struct Parser
{
   Parser(ShapeDesc& desc, std::string& errorText) : d(desc), error(errorText) {}

   ShapeDesc& d;
   std::string& error;
   // Counted from 1. It is raised once more after the last line, so errors found by finish name
   // the line after the end of the text.
   S32 line = 0;
   std::vector<std::string> words;
   // Index of the next unread word; statement() starts by moving it past the verb.
   size_t at = 0;

   // Keys as the text gives them: pairs of a node or object index and one value per key frame, in
   // the order of the statements. finish sorts them by index before pooling.
   struct Keys
   {
      std::vector<std::pair<S32, std::vector<Quat16>>> rotations;
      std::vector<std::pair<S32, std::vector<Point3F>>> translations;
      /// Object visibility keys, by object.
      std::vector<std::pair<S32, std::vector<F32>>> visibility;
   };
   // Runs parallel to d.sequences: sequenceStatement appends to both, and finish pairs them by
   // index.
   std::vector<Keys> keys;

   // Returns false in all cases, so that a reader can set the message and leave with one "return
   // fail(...)".
   bool fail(const std::string& what)
   {
      error = "line " + std::to_string(line) + ": " + what;
      return false;
   }
   bool more() const { return at < words.size(); }
   bool word(std::string& out, const char* what)
   {
      if (!more())
         return fail(std::string("missing ") + what);
      out = words[at++];
      return true;
   }
   // The word must be a number to its last character: "1.5" passes, "1.5m" does not.
   bool number(F32& out, const char* what)
   {
      std::string w;
      if (!word(w, what))
         return false;
      char* end = nullptr;
      out = std::strtof(w.c_str(), &end);
      if (!end || *end)
         return fail(std::string("'") + w + "' is not a number (" + what + ")");
      return true;
   }
   // Read as a float first, so "3.0" is taken as 3 while "2.5" is refused.
   bool integer(S32& out, const char* what)
   {
      F32 f;
      if (!number(f, what))
         return false;
      if (f != std::floor(f))
         return fail(std::string(what) + " must be a whole number");
      out = S32(f);
      return true;
   }
   bool point(Point3F& p, const char* what) { return number(p.x, what) && number(p.y, what) && number(p.z, what); }
   // Moves on only when the next word matches, which makes it the test for optional words: on
   // false nothing has been consumed.
   bool takeWord(const char* w)
   {
      if (more() && words[at] == w)
      {
         at++;
         return true;
      }
      return false;
   }
   // Searches only the nodes read so far. If two nodes share a name, the first one is found.
   bool nodeIndex(const std::string& name, S32& out)
   {
      for (size_t i = 0; i < d.nodes.size(); i++)
         if (d.names[size_t(d.nodes[i].nameIndex)] == name)
         {
            out = S32(i);
            return true;
         }
      return fail("no node named " + name);
   }
   /// A node, or -1 for "-".
   bool nodeOrNone(const std::string& name, S32& out)
   {
      // Set before the lookup, so "-" succeeds with -1 already in place.
      out = -1;
      return name == "-" || nodeIndex(name, out);
   }
   bool objectIndex(const std::string& name, S32& out)
   {
      for (size_t i = 0; i < d.objects.size(); i++)
         if (d.names[size_t(d.objects[i].nameIndex)] == name)
         {
            out = S32(i);
            return true;
         }
      return fail("no object named " + name);
   }
   // "mat M" is optional and material 0 stands in for it, even when no material is defined. An
   // index that is given must belong to a material from an earlier line.
   bool material(U32& out)
   {
      out = 0;
      if (!takeWord("mat"))
         return true;
      S32 m;
      if (!integer(m, "material index"))
         return false;
      if (m < 0 || size_t(m) >= d.materials.size())
         return fail("material " + std::to_string(m) + " is not defined");
      out = U32(m);
      return true;
   }
   // Reads one mesh: the kind, its sizes, an optional material and an optional "list". The words
   // after it are left for the caller, which looks for "|".
   bool mesh(MeshDesc& m)
   {
      std::string kind;
      if (!word(kind, "mesh kind"))
         return false;
      U32 mat = 0;
      if (kind == "none")
      {
         m = MeshDesc();
         // Type 7 keeps a detail's slot without any geometry: writeMeshRecord writes nothing for
         // it, and prepareForVersion counts it as empty.
         m.type = 7;
         return true;
      }
      if (kind == "box")
      {
         Point3F h;
         if (!point(h, "box half size") || !material(mat))
            return false;
         m = makeBox(h, {}, mat);
      }
      else if (kind == "sphere")
      {
         F32 r;
         if (!number(r, "sphere radius") || !material(mat))
            return false;
         // Six rings of eight segments give 7 * 9 = 63 vertices and 6 * 8 * 2 = 96 triangles.
         m = makeSphere(r, 6, 8, {}, mat);
      }
      else if (kind == "cylinder")
      {
         F32 r, h;
         if (!number(r, "cylinder radius") || !number(h, "cylinder height") || !material(mat))
            return false;
         // Eight segments give 18 side vertices, with the seam doubled, and 8 for each cap, 34
         // together.
         m = makeCylinder(r, h, 8, {}, mat);
      }
      else
         return fail("unknown mesh kind " + kind);
      if (takeWord("list"))
         toTriangleLists(m);
      return true;
   }
   // The pointer goes into a vector that grows with each sequence statement, so handlers use it
   // within their own line and do not keep it. When it is null, the error is already set.
   TSShape::Sequence* lastSequence()
   {
      if (d.sequences.empty())
      {
         fail("no sequence yet");
         return nullptr;
      }
      return &d.sequences.back();
   }

   /// Reads the line's statement (its verb at the first word).
   bool statement();
   bool finish();

   // The statements (see Statements): each reads the words after its verb.
   bool versionStatement();
   bool nodeStatement();
   bool materialStatement() { return addMaterial(false); }
   bool iflStatement() { return addMaterial(true); }
   bool addMaterial(bool ifl);
   bool shaderStatement();
   bool paramStatement();
   bool objectStatement();
   bool skinStatement();
   bool decalStatement();
   bool detailStatement();
   bool sequenceStatement();
   template <class Key, class ReadKey>
   bool nodeKeys(std::vector<std::pair<S32, std::vector<Key>>> Keys::*pool, ReadKey readKey);
   bool rotateStatement();
   bool translateStatement();
   bool visibilityStatement();
   bool groundStatement();
   /// The last pooling step of finish: each sequence's object visibility keys.
   bool poolVisibility(TSShape::Sequence& s, Keys& k);
   bool triggerStatement();
};

bool Parser::versionStatement()
{
   if (!integer(d.version, "version"))
      return false;
   // Checked here even if --version replaces the value later, so a description with a version
   // outside the range fails either way.
   if (d.version < 13 || d.version > TSShape::CurrentVersion)
      return fail("the version must be 13 to 29");
   return true;
}

bool Parser::nodeStatement()
{
   std::string name, parent;
   Point3F pos;
   if (!word(name, "node name") || !word(parent, "parent"))
      return false;
   // The parent is looked up before the node is added, so a node cannot name itself and parents
   // have to come before their children.
   S32 parentIndex;
   if (!nodeOrNone(parent, parentIndex))
      return false;
   if (more() && !point(pos, "node position"))
      return false;
   d.addNode(name, parentIndex, pos);
   return true;
}

bool Parser::addMaterial(bool ifl)
{
   MaterialDesc m;
   if (!word(m.name, "material name"))
      return false;
   if (ifl)
   {
      // Assigned, not added, so the flags a material starts with are dropped for an IFL slot; the
      // settings read below still add to it.
      m.flags = TSMaterialList::MatIflSlot;
      TSShape::IflMaterial slot;
      slot.nameIndex = d.name(m.name);
      // The index this material will get from the push_back at the end, which is why the slot is
      // recorded before the material is stored.
      slot.materialSlot = S32(d.materials.size());
      d.iflMaterials.push_back(slot);
   }
   while (more())
   {
      if (takeWord("translucent"))
         m.flags |= TSMaterialList::MatTranslucent;
      else if (takeWord("additive"))
         m.flags |= TSMaterialList::MatAdditive;
      else if (takeWord("alphatest"))
         m.flags |= TSMaterialList::MatAlphaTest;
      else if (takeWord("notile"))
         m.flags &= ~U32(TSMaterialList::MatTileS | TSMaterialList::MatTileT);
      else if (takeWord("shader"))
      {
         if (!integer(m.shader, "shader index"))
            return false;
      }
      else
         return fail("unknown material setting " + words[at]);
   }
   d.materials.push_back(m);
   return true;
}

bool Parser::shaderStatement()
{
   ShaderDesc s;
   if (!word(s.type, "shader type"))
      return false;
   d.shaders.push_back(s);
   return true;
}

bool Parser::paramStatement()
{
   if (d.shaders.empty())
      return fail("no shader yet");
   std::array<std::string, 3> p;
   if (!word(p[0], "parameter name") || !word(p[1], "parameter type") || !word(p[2], "parameter value"))
      return false;
   // The value takes the rest of the line. Its words are joined with single blanks, so a run of
   // blanks in the text shrinks to one.
   while (more())
      p[2] += " " + words[at++];
   d.shaders.back().params.push_back(p);
   return true;
}

bool Parser::objectStatement()
{
   std::string name, node;
   S32 nodeI;
   if (!word(name, "object name") || !word(node, "node") || !nodeOrNone(node, nodeI))
      return false;
   std::vector<MeshDesc> meshes;
   // At least one mesh is required, and each further one follows a "|" standing as a word of its
   // own. The position in this list is the object detail that the details refer to.
   do
   {
      MeshDesc m;
      if (!mesh(m))
         return false;
      meshes.push_back(m);
   } while (takeWord("|"));
   if (more())
      return fail("unexpected " + words[at]);
   d.addObject(name, nodeI, meshes);
   return true;
}

bool Parser::skinStatement()
{
   std::string name, node;
   S32 nodeI;
   Point3F h, centre;
   if (!word(name, "skin name") || !word(node, "node") || !nodeOrNone(node, nodeI) || !point(h, "half size") ||
       (takeWord("at") && !point(centre, "skin centre")))
      return false;
   MeshDesc m = makeBox(h, centre);
   m.type = TSMesh::MeshSkin;
   std::vector<std::pair<S32, F32>> influences;
   // The bone and weight pairs run up to "mat" or the end of the line, so a node called "mat"
   // cannot serve as a bone here.
   while (more() && words[at] != "mat")
   {
      std::string bone;
      F32 weight;
      S32 boneNode = 0;
      if (!word(bone, "bone") || !nodeIndex(bone, boneNode) || !number(weight, "weight"))
         return false;
      influences.push_back({boneNode, weight});
   }
   U32 mat;
   if (!material(mat))
      return false;
   // The box was built before its material was known, so the index is put in now; the bits outside
   // the mask, which say how the primitive is drawn, are kept.
   for (MeshDesc::Primitive& p : m.primitives)
      p.material = (p.material & ~TSMeshPrimitive::MaterialMask) | mat;
   for (size_t b = 0; b < influences.size(); b++)
   {
      m.boneNodes.push_back(influences[b].first);
      // The rest transform undoes the bone's place in the default pose (default
      // rotations are the identity here), so the rest pose is the box itself.
      Matrix4F rest;
      // With a bone resting at (1,0,0), a vertex at (1.5,0,0) becomes (0.5,0,0) relative to the
      // bone, and the default pose carries it back to (1.5,0,0).
      rest.setPosition(-restPosition(d, influences[b].first));
      m.restTransforms.push_back(rest);
   }
   // Every vertex gets every influence: 24 box vertices with 2 bones make 48 entries in each of
   // the three lists, which must stay equally long. influenceBones holds positions in boneNodes,
   // not node indices. Weights are stored as given, without scaling them to a sum of 1.
   for (size_t v = 0; v < m.verts.size(); v++)
      for (size_t b = 0; b < influences.size(); b++)
      {
         m.influenceVertices.push_back(S32(v));
         m.influenceBones.push_back(S32(b));
         m.weights.push_back(influences[b].second);
      }
   d.addObject(name, nodeI, {m});
   return true;
}

bool Parser::decalStatement()
{
   std::string name, object;
   S32 objectI = 0;
   U32 mat = 0;
   if (!word(name, "decal name") || !word(object, "object") || !objectIndex(object, objectI) || !material(mat))
      return false;
   d.addDecal(name, objectI, mat);
   return true;
}

bool Parser::detailStatement()
{
   std::string name;
   F32 size;
   // Without an explicit index, the first detail shows each object's mesh 0, the second mesh 1 and
   // so on. Naming one lets a detail share or skip meshes.
   S32 objectDetail = S32(d.details.size());
   if (!word(name, "detail name") || !number(size, "detail size") ||
       (more() && !integer(objectDetail, "object detail")))
      return false;
   d.addDetail(name, size, objectDetail);
   return true;
}

bool Parser::sequenceStatement()
{
   TSShape::Sequence s;
   std::string name;
   if (!word(name, "sequence name") || !integer(s.numKeyframes, "key count") ||
       !number(s.duration, "duration"))
      return false;
   // Later statements size their key lists from this count, so it has to be at least 1 before the
   // sequence is stored.
   if (s.numKeyframes < 1)
      return fail("a sequence needs at least one key");
   s.names[0] = d.name(name);
   s.nameCount = 1;
   while (more())
   {
      if (takeWord("cyclic"))
         s.flags |= TSShape::Sequence::Cyclic;
      else if (takeWord("blend"))
         s.flags |= TSShape::Sequence::Blend;
      else if (takeWord("priority"))
      {
         if (!integer(s.priority, "priority"))
            return false;
      }
      else
         return fail("unknown sequence setting " + words[at]);
   }
   // The sequence and its key lists are added together; finish relies on both vectors having the
   // same length.
   d.sequences.push_back(s);
   keys.emplace_back();
   return true;
}

/// The keys of the node named next in the last sequence, one a key frame,
/// each read by readKey, added to the pool of that sequence's keys.
template <class Key, class ReadKey>
bool Parser::nodeKeys(std::vector<std::pair<S32, std::vector<Key>>> Keys::*pool, ReadKey readKey)
{
   std::string node;
   S32 nodeI = 0;
   const TSShape::Sequence* s = lastSequence();
   if (!s || !word(node, "node") || !nodeIndex(node, nodeI))
      return false;
   // The key count is fixed by the sequence: with 3 key frames, translate needs nine numbers. Too
   // few fail here as missing, too many are caught by statement() as unexpected words.
   std::vector<Key> k(size_t(s->numKeyframes));
   for (Key& key : k)
      if (!readKey(key))
         return false;
   (keys.back().*pool).push_back({nodeI, k});
   return true;
}

bool Parser::rotateStatement()
{
   // The axis word is optional before the node's keys: z when it is left out.
   Point3F axis{0, 0, 1};
   // The cursor is at the node name, so an axis word would be the one after it: in "rotate arm x 0
   // 90", at is 1 and the axis is word 2.
   const size_t axisAt = at + 1;
   if (axisAt < words.size() && (words[axisAt] == "x" || words[axisAt] == "y" || words[axisAt] == "z"))
   {
      const char which = words[axisAt][0];
      axis = {which == 'x' ? 1.0f : 0.0f, which == 'y' ? 1.0f : 0.0f, which == 'z' ? 1.0f : 0.0f};
      // Taking the axis word out leaves the node followed directly by its keys, the form nodeKeys
      // reads.
      words.erase(words.begin() + S32(axisAt));
   }
   return nodeKeys(&Keys::rotations, [this, axis](Quat16& key) {
      F32 degrees;
      if (!number(degrees, "rotation key"))
         return false;
      QuaternionF q;
      // Degrees become radians here, so 90 turns into about 1.5708; the result is then packed into
      // the 16-bit form of the rotation pool.
      q.fromAngleAxis(AngleAxisF{axis, degrees * 3.14159265f / 180});
      key.setFromQuat(q);
      return true;
   });
}

bool Parser::translateStatement()
{
   return nodeKeys(&Keys::translations, [this](Point3F& key) { return point(key, "translation key"); });
}

bool Parser::visibilityStatement()
{
   std::string object;
   S32 objectI = 0;
   const TSShape::Sequence* s = lastSequence();
   if (!s || !word(object, "object") || !objectIndex(object, objectI))
      return false;
   std::vector<F32> values(size_t(s->numKeyframes));
   for (F32& value : values)
      if (!number(value, "visibility key"))
         return false;
   keys.back().visibility.push_back({objectI, values});
   return true;
}

bool Parser::poolVisibility(TSShape::Sequence& s, Keys& k)
{
   // The engine shows an object by its node's visibility, so the keys go to
   // the object's states and to its node's visibility keys alike.
   std::sort(k.visibility.begin(), k.visibility.end(), [](auto& a, auto& b) { return a.first < b.first; });
   // The default states already fill the front of the table. With 2 objects, the first keyed
   // sequence starts at 2; if it keys one object over 3 frames, the next one starts at 5.
   s.baseObjectState = S32(d.objectStates.size());
   // Each node with a pointer to its values inside k.visibility; the pointers hold because that
   // list is not changed after the sort above.
   std::vector<std::pair<S32, const std::vector<F32>*>> nodes;
   for (auto& [object, values] : k.visibility)
   {
      // The bit is set as soon as an object is handled, so a second entry for the same object is
      // found here.
      if (s.animatedVisibility.test(U32(object)))
         return fail("an object's visibility is keyed twice in one sequence");
      s.animatedVisibility.set(U32(object));
      for (F32 value : values)
      {
         TSShape::ObjectState state;
         state.visibility = value;
         d.objectStates.push_back(state);
      }
      const S32 node = d.objects[size_t(object)].nodeIndex;
      if (node < 0)
         return fail("an object without a node cannot blink");
      // A node has one list of keys, so objects sharing it must have exactly equal values; the
      // list is then stored once.
      const auto same = std::find_if(nodes.begin(), nodes.end(), [node](auto& n) { return n.first == node; });
      if (same != nodes.end() && *same->second != values)
         return fail("objects on one node blink together: give them the same keys or nodes of their own");
      if (same == nodes.end())
         nodes.push_back({node, &values});
   }
   // Objects were walked in object order, which need not be node order, so the nodes are sorted
   // before their keys are added.
   std::sort(nodes.begin(), nodes.end(), [](auto& a, auto& b) { return a.first < b.first; });
   s.baseNodeVisibility = S32(d.visibilityKeys.size());
   for (auto& [node, values] : nodes)
   {
      s.animatedNodeVisibility.set(U32(node));
      d.visibilityKeys.insert(d.visibilityKeys.end(), values->begin(), values->end());
   }
   return true;
}

bool Parser::groundStatement()
{
   TSShape::Sequence* s = lastSequence();
   if (!s)
      return false;
   s->firstGroundFrame = S32(d.groundTranslations.size()) - s->numGroundFrames;
   while (more())
   {
      Point3F p;
      if (!point(p, "ground frame"))
         return false;
      d.groundTranslations.push_back(p);
      // One rotation goes in for each translation, because the writers address both pools with the
      // same frame index.
      d.groundRotations.push_back(Quat16());
      s->numGroundFrames++;
   }
   // The sequence's frames are the last ones in the pool: after 4 earlier frames and 3 new ones,
   // the first is 7 - 3 = 4. A second ground line extends the same run, since only the last
   // sequence receives frames.
   s->firstGroundFrame = S32(d.groundTranslations.size()) - s->numGroundFrames;
   return true;
}

bool Parser::triggerStatement()
{
   TSShape::Sequence* s = lastSequence();
   TSShape::Trigger t;
   // A trigger switches its state on unless the "off" word follows.
   t.on = 1;
   if (!s || !number(t.position, "trigger position") || !integer(t.state, "trigger state"))
      return false;
   while (more())
   {
      if (takeWord("off"))
         t.on = 0;
      else if (takeWord("invert"))
         t.invertWhenReversed = 1;
      else
         return fail("unknown trigger setting " + words[at]);
   }
   // A sequence stores its triggers as a first index and a count, so they have to lie side by side
   // in the shape's list.
   if (s->numTriggers == 0)
      s->firstTrigger = S32(d.triggers.size());
   else if (s->firstTrigger + s->numTriggers != S32(d.triggers.size()))
      return fail("a sequence's triggers must follow each other");
   d.triggers.push_back(t);
   s->numTriggers++;
   s->flags |= TSShape::Sequence::MakePath;
   return true;
}

/// The statements, one row each: the verb, its arguments and help as
/// --help prints them, and the handler that reads the words after the verb.
/// help: the text beside the arguments ("\n" and blanks continue it on the
/// lines below; starting with "\n", it starts below them).
struct Statement
{
   const char* verb;
   const char* arguments;
   const char* help;
   bool (Parser::*read)();
};

// parseDescription and --help both work from this table, so a new statement needs a row and a
// handler. The rows are printed in this order.
const Statement Statements[] = {
   {"version", "N", "file version, 13 to 29 (default 29)", &Parser::versionStatement},
   {"node", "NAME PARENT [X Y Z]", "PARENT is a node name or '-' for a root", &Parser::nodeStatement},
   {"material", "NAME [translucent] [additive] [alphatest] [notile] [shader N]", "", &Parser::materialStatement},
   {"ifl", "FILE.ifl", "an IFL material (a placeholder material slot)", &Parser::iflStatement},
   {"shader", "TYPE", "a shader of the shader block (toon, crap_toon)", &Parser::shaderStatement},
   {"param", "NAME TYPE VALUE...", "a parameter of the last shader", &Parser::paramStatement},
   {"object", "NAME NODE MESH [| MESH ...]",
    "one mesh per detail (NODE - for none); a MESH is\n"
    "        box HX HY HZ [mat M] [list] | sphere R [mat M] [list] | cylinder R H [mat M] [list] | none\n"
    "        (list: plain triangle lists, as collision details need)",
    &Parser::objectStatement},
   {"skin", "NAME NODE HX HY HZ [at X Y Z] BONE WEIGHT [BONE WEIGHT ...] [mat M]",
    "\n"
    "                                a skinned box centred at X Y Z in the rest pose, in\n"
    "                                the shape's space (so NODE is - unless the skin should\n"
    "                                move with a node as well); every vertex has these influences",
    &Parser::skinStatement},
   {"decal", "NAME OBJECT [mat M]", "a decal over the object's first triangle", &Parser::decalStatement},
   {"detail", "NAME SIZE [OBJECTDETAIL]", "sizes below 0 are never drawn (collision-1 ...)", &Parser::detailStatement},
   {"sequence", "NAME KEYS DURATION [cyclic] [blend] [priority N]", "", &Parser::sequenceStatement},
   {"rotate", "NODE [x|y|z] DEGREES...", "rotation keys about the axis (z when none) of the last sequence, one a key",
    &Parser::rotateStatement},
   {"translate", "NODE X Y Z [X Y Z ...]", "translation keys of the last sequence", &Parser::translateStatement},
   {"visibility", "OBJECT V [V ...]",
    "object visibility keys of the last sequence, one a key (below 0.5: hidden);\n"
    "                                the object's node carries them, so it needs a node of its own",
    &Parser::visibilityStatement},
   {"ground", "X Y Z [X Y Z ...]", "ground motion frames of the last sequence", &Parser::groundStatement},
   {"trigger", "POSITION STATE [off] [invert]", "a trigger of the last sequence", &Parser::triggerStatement},
};

bool Parser::statement()
{
   const std::string& verb = words[at++];
   const auto row = std::find_if(std::begin(Statements), std::end(Statements),
                                 [&](const Statement& s) { return verb == s.verb; });
   if (row == std::end(Statements))
      return fail("unknown statement " + verb);
   if (!(this->*row->read)())
      return false;
   // Words left over are refused here for all statements, so a handler can stop after its last
   // optional part without checking the rest of the line.
   if (more())
      return fail("unexpected " + words[at]);
   return true;
}

// Moves the collected keys into the shape's pools and completes what the text may leave out: the
// default states, a detail and the bounds. It runs once, after the last line, because sequences
// may still gain keys until then.
bool Parser::finish()
{
   if (d.nodes.empty())
      return fail("a shape needs a node");
   // The default object states come first in the object-state table.
   d.finish();
   // Keys go to the pools node by node, in node order, as the sets walk them.
   for (size_t i = 0; i < d.sequences.size(); i++)
   {
      TSShape::Sequence& s = d.sequences[i];
      Keys& k = keys[i];
      std::sort(k.rotations.begin(), k.rotations.end(), [](auto& a, auto& b) { return a.first < b.first; });
      std::sort(k.translations.begin(), k.translations.end(), [](auto& a, auto& b) { return a.first < b.first; });
      // A sequence stores just the start of its run. If it turns nodes 1 and 4 over 3 keys, node 1
      // has base to base + 2 and node 4 has base + 3 to base + 5, so the pool order has to follow
      // the node order.
      s.baseRotation = S32(d.rotations.size());
      for (auto& [node, values] : k.rotations)
      {
         if (s.animatedRotations.test(U32(node)))
            return fail("a node is rotated twice in one sequence");
         s.animatedRotations.set(U32(node));
         d.rotations.insert(d.rotations.end(), values.begin(), values.end());
      }
      s.baseTranslation = S32(d.translations.size());
      for (auto& [node, values] : k.translations)
      {
         if (s.animatedTranslations.test(U32(node)))
            return fail("a node is moved twice in one sequence");
         s.animatedTranslations.set(U32(node));
         d.translations.insert(d.translations.end(), values.begin(), values.end());
      }
      if (!poolVisibility(s, k))
         return false;
   }
   // Without a detail statement, one detail of size 1 shows the first mesh of each object.
   if (d.details.empty())
      d.addDetail("detail1", 1, 0);
   d.finish();
   // The bounds of every object mesh's vertices where the rest pose puts them:
   // at the object's node.
   bool first = true;
   for (const TSShape::Object& object : d.objects)
   {
      const Point3F place = restPosition(d, object.nodeIndex);
      for (S32 i = 0; i < object.numMeshes; i++)
         for (const Point3F& vertex : d.meshes[size_t(object.startMeshIndex + i)].verts)
         {
            const Point3F p = vertex + place;
            // The first vertex starts both corners, so the box does not take in the origin by
            // accident. A shape without vertices keeps the bounds it had.
            if (first)
               d.bounds.min = d.bounds.max = p;
            first = false;
            for (U32 c = 0; c < 3; c++)
            {
               d.bounds.min[c] = std::min(d.bounds.min[c], p[c]);
               d.bounds.max[c] = std::max(d.bounds.max[c], p[c]);
            }
         }
   }
   d.center = (d.bounds.min + d.bounds.max) * 0.5f;
   // Half the diagonal of the box: half sizes of 1, 2 and 2 give a radius of 3.
   d.radius = d.tubeRadius = (d.bounds.max - d.center).len();
   return true;
}
} // namespace

const std::string& descriptionHelp()
{
   // Built at the first call and kept, so the returned reference stays valid for later callers.
   static const std::string help = [] {
      std::string text = "Statements (one a line; '#' starts a comment; names have no blanks):\n";
      for (const Statement& s : Statements)
      {
         std::string line = std::string("  ") + s.verb + " " + s.arguments;
         // The help text starts at column 32: "  node NAME PARENT [X Y Z]" has 26 characters and
         // gets 6 blanks. A line that is already that long gets 3 blanks, and help that starts
         // with a line break gets none.
         if (s.help[0] && s.help[0] != '\n')
            line += std::string(line.size() < HelpColumn ? HelpColumn - line.size() : 3, ' ');
         text += line + s.help + "\n";
      }
      return text;
   }();
   return help;
}

// Stops at the first bad statement; desc then holds what the earlier lines added and is not meant
// to be written.
bool parseDescription(const std::string& text, ShapeDesc& desc, std::string& error)
{
   Parser p(desc, error);
   std::istringstream lines(text);
   std::string lineText;
   while (std::getline(lines, lineText))
   {
      p.line++;
      const size_t hash = lineText.find('#');
      // The comment is cut before the words are split, so a "#" ends the line even inside a word.
      if (hash != std::string::npos)
         lineText.resize(hash);
      std::istringstream in(lineText);
      p.words.clear();
      p.at = 0;
      // Splitting at white space also drops a carriage return at the end of a line, so text with
      // Windows line ends reads the same. Empty lines yield no words and are skipped.
      for (std::string w; in >> w;)
         p.words.push_back(w);
      if (!p.words.empty() && !p.statement())
         return false;
   }
   p.line++;
   return p.finish();
}

bool prepareForVersion(ShapeDesc& d, std::string& error)
{
   const S32 v = d.version;
   for (const TSShape::Sequence& s : d.sequences)
   {
      // Before 22 one node state holds both: the same nodes turn and move.
      if (v < 22 && (!(s.animatedRotations == s.animatedTranslations) || s.baseRotation != s.baseTranslation))
      {
         error = "before version 22 a sequence must rotate and translate the same nodes";
         return false;
      }
      if (v < 27 && s.animatedNodeVisibility.count() != 0)
      {
         error = "before version 27 a file cannot hold visibility keys";
         return false;
      }
      if ((v == 22 || v == 23) && s.numGroundFrames)
      {
         error = "versions 22 and 23 cannot hold ground frames";
         return false;
      }
   }
   if (v >= 23)
      return true;
   // Before 23 skins are stored apart, detail by detail; their objects keep no meshes.
   d.skins.clear();
   // The index of each detail's first skin in d.skins; the split writer works out the counts from
   // the gaps. With two skins in detail 0 and one in detail 1 it becomes {0, 2}.
   d.firstSkin.assign(d.details.size(), 0);
   for (size_t detail = 0; detail < d.details.size(); detail++)
   {
      d.firstSkin[detail] = S32(d.skins.size());
      for (TSShape::Object& o : d.objects)
      {
         const S32 k = d.details[detail].objectDetailIndex;
         // An object with fewer meshes than this detail asks for, or a detail without an object
         // detail, adds no skin.
         if (k < 0 || k >= o.numMeshes)
            continue;
         MeshDesc& m = d.meshes[size_t(o.startMeshIndex + k)];
         if (m.type != TSMesh::MeshSkin)
            continue;
         // The skin is copied out and an empty mesh takes its place, so the start indices of the
         // other objects still fit. A later detail that uses the same mesh finds it empty and adds
         // no second copy.
         d.skins.push_back(m);
         m = MeshDesc();
         m.type = 7;
      }
   }
   for (TSShape::Object& o : d.objects)
   {
      // Objects whose meshes are all empty now, and those described with "none" alone, end up with
      // no meshes. An object with even one real mesh keeps its full range, so its detail indices
      // stay right.
      bool onlyEmpty = o.numMeshes > 0;
      for (S32 k = 0; k < o.numMeshes; k++)
         onlyEmpty = onlyEmpty && d.meshes[size_t(o.startMeshIndex + k)].type == 7;
      if (onlyEmpty)
         o.numMeshes = 0;
   }
   return true;
}
} // namespace shapeWriter
