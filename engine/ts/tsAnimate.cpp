// Node animation, the lazy per-detail driver and the object states of a
// shape instance.
#include <algorithm>
#include <cmath>

#include "math/mMathFn.h"
#include "ts/tsAnimKeys.h"
#include "ts/tsShapeInstance.h"

namespace
{
// The numeric values matter: animateScale combines a sequence kind and a shape kind into one
// number as 3 * sequence + shape, so renumbering these changes which case it takes.
enum ScaleKind : S32
{
   UniformKind = 0,
   AlignedKind = 1,
   ArbitraryKind = 2,
};

// Uniform is tested first and arbitrary is the fallthrough, so a shape with none of the scale bits
// counts as arbitrary. The result decides which scale array of the scratch pose is filled, blended
// and applied.
ScaleKind shapeScaleKind(const TSShape& shape)
{
   if (shape.flags & TSShape::Sequence::UniformScale)
      return UniformKind;
   if (shape.flags & TSShape::Sequence::AlignedScale)
      return AlignedKind;
   return ArbitraryKind;
}

// The fallthrough differs from shapeScaleKind: a sequence with neither the aligned nor the
// arbitrary bit counts as uniform.
ScaleKind sequenceScaleKind(const TSShape::Sequence& seq)
{
   if (seq.flags & TSShape::Sequence::AlignedScale)
      return AlignedKind;
   if (seq.flags & TSShape::Sequence::ArbitraryScale)
      return ArbitraryKind;
   return UniformKind;
}

/// The current pose while one instance is animated; grown, never shrunk.
struct Scratch
{
   std::vector<QuaternionF> rotations;
   std::vector<Point3F> translations;
   std::vector<F32> uniformScales;
   std::vector<Point3F> alignedScales;
   std::vector<ArbitraryScale> arbitraryScales;
   std::vector<const TSAnimThread*> rotationThreads;
   std::vector<const TSAnimThread*> translationThreads;
   std::vector<const TSAnimThread*> scaleThreads;

   // All eight arrays grow together, so the size of rotations stands for the rest. They may be
   // longer than the current shape's node count, so loops have to be bounded by the shape and not
   // by these sizes.
   void size(size_t n)
   {
      if (rotations.size() >= n)
         return;
      rotations.resize(n);
      translations.resize(n);
      uniformScales.resize(n, 1.0f);
      alignedScales.resize(n, Point3F{1, 1, 1});
      arbitraryScales.resize(n);
      rotationThreads.resize(n);
      translationThreads.resize(n);
      scaleThreads.resize(n);
   }
};
// Shared by all instances and indexed by node number. It holds the pose of whichever instance was
// animated last, so anything that reads it later, such as captureTransitionReferences, depends on
// no other instance having been animated in between.
Scratch gScratch;

constexpr Quat16 IdentityQuat16{};

// The ordinal is the node's rank within the sequence's animatedRotations, not its node number;
// keys are stored only for animated nodes.
QuaternionF rotationKey(const TSShape& shape, const TSAnimThread& t, S32 ordinal, S32 key)
{
   const TSShape::Sequence& s = *t.sequence;
   return tsKeys::valueOr(tsKeys::key(shape.nodeRotations, s.baseRotation, ordinal, s.numKeyframes, key),
                          IdentityQuat16)
      .getQuat();
}

QuaternionF interpolatedRotation(const TSShape& shape, const TSAnimThread& t, S32 ordinal)
{
   QuaternionF q;
   interpolateRotation(rotationKey(shape, t, ordinal, t.firstKey), rotationKey(shape, t, ordinal, t.secondKey),
                       t.keyPosition, q);
   return q;
}

// Linear blend of the two keys around the thread's position: keys 2 and 6 with a keyPosition of
// 0.25 give 2 + 4 * 0.25 = 3. The pool, base and ordinal have to belong to the same channel, since
// nothing here can check that.
template <typename T>
T interpolatedKey(const std::vector<T>& pool, const TSAnimThread& t, S32 base, S32 ordinal, const T& fallback)
{
   const TSShape::Sequence& s = *t.sequence;
   const T a = tsKeys::valueOr(tsKeys::key(pool, base, ordinal, s.numKeyframes, t.firstKey), fallback);
   const T b = tsKeys::valueOr(tsKeys::key(pool, base, ordinal, s.numKeyframes, t.secondKey), fallback);
   return a + (b - a) * t.keyPosition;
}

// Rotations and factors lie in two parallel pools, so the same baseScale and ordinal address both.
// The rotation goes through interpolateRotation while the factors are blended linearly.
ArbitraryScale arbitraryKey(const TSShape& shape, const TSAnimThread& t, S32 ordinal)
{
   const TSShape::Sequence& s = *t.sequence;
   ArbitraryScale result;
   auto rotation = [&](S32 key) {
      return tsKeys::valueOr(tsKeys::key(shape.nodeArbitraryScaleRotations, s.baseScale, ordinal, s.numKeyframes, key),
                             IdentityQuat16)
         .getQuat();
   };
   interpolateRotation(rotation(t.firstKey), rotation(t.secondKey), t.keyPosition, result.rotate);
   result.scale = interpolatedKey(shape.nodeArbitraryScaleFactors, t, s.baseScale, ordinal, Point3F{1, 1, 1});
   return result;
}

/// The index in a sequence-own default table of the node, or -1.
S64 ownDefaultIndex(const TSShape::Sequence& seq, S32 table, S32 node)
{
   // The cast turns a negative node into a huge index, so it fails the size test like a node past
   // the end of the map.
   if (size_t(node) >= seq.nodeMap.size() || seq.nodeMap[size_t(node)] < 0)
      return -1;
   // The map gives the node's slot within this sequence's block of the table: a base of 40 and a
   // slot of 3 give index 43. The sum is done in 64 bits so that it cannot overflow S32.
   return S64(seq.defaultDataBases[table]) + seq.nodeMap[size_t(node)];
}

// Positions in a sequence's defaultDataBases, passed to ownDefaultIndex to pick the base of the
// matching table.
enum DefaultTable : S32
{
   DefaultRotations = 0,
   DefaultTranslations = 1,
   DefaultScales = 2,
   DefaultVisibility = 3,
};

/// Walks the members of set below end, counting ordinals from the lowest.
template <typename Fn> void walkSet(const TSIntegerSet& set, S32 end, Fn fn)
{
   // The walk starts at the set's lowest member even when the caller wants only a later node
   // range, because keys are numbered from there. For the set {2, 5, 9} and end 10 the calls are
   // (2, 0), (5, 1), (9, 2); a caller interested in nodes from 5 on has to ignore the first call
   // itself.
   S32 ordinal = 0;
   for (U32 n = set.start(); n < U32(end); set.next(n), ordinal++)
      fn(S32(n), ordinal);
}
} // namespace

// ---- node animation ----------------------------------------------------------------------------

const TSIntegerSet& TSShapeInstance::controlSet(U32 bit) const
{
   // Reuses the non-const overload for the lookup and hands the result out as read-only.
   return const_cast<TSShapeInstance*>(this)->controlSet(bit);
}

// Takes the first match in thread order, which after sortThreads favours non-blend threads and
// then higher priority. Null means that the shape's own defaults are used for the pose.
const TSAnimThread* TSShapeInstance::defaultSequenceThread() const
{
   for (const TSAnimThread* t : threads)
      if (t->sequence->flags & TSShape::Sequence::HasDefaultData)
         return t;
   return nullptr;
}

// Builds a local pose in gScratch from defaults and then from non-blend threads, mixes in running
// transitions, and turns it into matrices with scale. Node callbacks, blend sequences and the
// parent multiplication follow in that order, each working on the matrices left by the step
// before. Threads have to be sorted already, since the first blend thread ends the non-blend
// group.
void TSShapeInstance::animateNodes(S32 ss)
{
   TSShape& s = *mShape;
   if (!s.nodes.count)
      return;
   const S32 first = s.subShapeFirstNode[ss];
   const S32 end = first + s.subShapeNumNodes[ss];
   gScratch.size(size_t(s.nodes.count));

   // Up to the default pass these sets mean "takes the default value". After it the same sets mean
   // "already settled", and threads skip their members.
   TSIntegerSet rotationSet, translationSet, scaleSet;
   rotationSet.setAll(U32(s.nodes.count));
   translationSet.setAll(U32(s.nodes.count));
   scaleSet.setAll(U32(s.nodes.count));
   size_t firstBlend = 0;
   // A channel driven by a non-blend thread needs no default, so it is taken off. Blend threads
   // are left out because they only add to a pose that must already exist.
   for (; firstBlend < threads.size() && !threads[firstBlend]->isBlend(); firstBlend++)
   {
      const TSShape::Sequence& seq = *threads[firstBlend]->sequence;
      rotationSet.takeAway(seq.animatedRotations);
      translationSet.takeAway(seq.animatedTranslations);
      scaleSet.takeAway(seq.animatedScales);
   }

   // The hands-off set is only read and can stay a reference; positionMasked is a copy because the
   // union of the three axis masks is built in it.
   const TSIntegerSet& handsOff = controlSet(MaskNodeHandsOff);
   TSIntegerSet positionMasked = controlSet(MaskNodePosX);
   positionMasked.overlap(controlSet(MaskNodePosY));
   positionMasked.overlap(controlSet(MaskNodePosZ));
   // The order decides which mask wins. A node that is both hands-off and rotation-masked ends up
   // in rotationSet, while for translation the hands-off set is removed last and wins.
   rotationSet.takeAway(handsOff);
   rotationSet.overlap(controlSet(MaskNodeRotation));
   // A node masked on any axis gets its full default translation first, even if a thread animates
   // it, so that the masked axes have a value to keep.
   translationSet.overlap(positionMasked);
   translationSet.takeAway(handsOff);

   const TSAnimThread* defaults = defaultSequenceThread();
   for (S32 n = first; n < end; n++)
   {
      const S64 own = defaults ? ownDefaultIndex(*defaults->sequence, DefaultRotations, n) : -1;
      if (rotationSet.test(U32(n)))
      {
         const Quat16* q = own >= 0 ? tsKeys::at(s.sequenceDefaultRotations, own) : nullptr;
         gScratch.rotations[size_t(n)] = (q ? *q : s.defaultRotations[n]).getQuat();
         // Null records that no thread wrote this channel; transitionController then has to find a
         // transition from the node sets alone.
         gScratch.rotationThreads[size_t(n)] = nullptr;
      }
      if (translationSet.test(U32(n)))
      {
         const S64 ownT = defaults ? ownDefaultIndex(*defaults->sequence, DefaultTranslations, n) : -1;
         const Point3F* p = ownT >= 0 ? tsKeys::at(s.sequenceDefaultTranslations, ownT) : nullptr;
         gScratch.translations[size_t(n)] = p ? *p : s.defaultTranslations[n];
         gScratch.translationThreads[size_t(n)] = nullptr;
      }
   }
   // From here on a member is settled. Hands-off nodes are added so that no thread writes them.
   rotationSet.overlap(handsOff);
   // Position-masked nodes come out again because a thread may still supply their free axes.
   // Hands-off nodes have to be added after that, or one that is also position-masked would be
   // animated.
   translationSet.takeAway(positionMasked);
   translationSet.overlap(handsOff);
   setDefaultScales(scaleSet, first, end, defaults);

   // Threads are visited in sorted order and the first to reach a node claims it, so a
   // higher-priority thread hides lower ones separately for rotation, translation and scale.
   for (size_t i = 0; i < firstBlend; i++)
   {
      const TSAnimThread& t = *threads[i];
      const TSShape::Sequence& seq = *t.sequence;
      walkSet(seq.animatedRotations, end, [&](S32 n, S32 j) {
         // Nodes before the sub-shape are dropped here and not in walkSet, because they still have
         // to count toward the ordinal.
         if (n < first || rotationSet.test(U32(n)))
            return;
         gScratch.rotations[size_t(n)] = interpolatedRotation(s, t, j);
         rotationSet.set(U32(n));
         gScratch.rotationThreads[size_t(n)] = &t;
      });
      walkSet(seq.animatedTranslations, end, [&](S32 n, S32 j) {
         if (n < first || translationSet.test(U32(n)))
            return;
         // For a masked node translationThreads stays null from the default pass, although a
         // thread supplies some of its axes.
         if (positionMasked.test(U32(n)))
            animateMaskedTranslation(t, n, j);
         else
         {
            gScratch.translations[size_t(n)] = interpolatedKey(s.nodeTranslations, t, seq.baseTranslation, j, Point3F());
            gScratch.translationThreads[size_t(n)] = &t;
         }
         translationSet.set(U32(n));
      });
      walkSet(seq.animatedScales, end, [&](S32 n, S32 j) {
         if (n < first || scaleSet.test(U32(n)))
            return;
         animateScale(t, n, j);
         scaleSet.set(U32(n));
      });
   }

   // Has to run while the pose is still separate rotations, translations and scales; after the
   // next loop it exists only as matrices.
   if (!transitionThreads.empty())
      blendTransitionNodes(first, end);

   for (S32 n = first; n < end; n++)
   {
      // A hands-off node keeps the matrix already in nodeTransforms. The parent multiplication at
      // the end still applies to it unless mLocalNodeTransforms is set.
      if (handsOff.test(U32(n)))
         continue;
      Matrix4F& m = nodeTransforms[size_t(n)];
      gScratch.rotations[size_t(n)].toMatrix(m);
      m.setPosition(gScratch.translations[size_t(n)]);
   }
   applyNodeScales(first, end);

   if (nodeCallback)
   {
      // Callbacks see a matrix relative to the parent, with scale but without blend sequences, and
      // a change they make carries on into both later steps. The start may be raised to first,
      // which need not be a member, hence the test in the loop.
      const TSIntegerSet& callbacks = controlSet(MaskNodeCallback);
      for (U32 n = std::max(callbacks.start(), U32(first)); n < U32(end); callbacks.next(n))
         if (callbacks.test(n))
            nodeCallback(this, nodeTransforms[n], S32(n), nodeCallbackData);
   }

   for (size_t i = firstBlend; i < threads.size(); i++)
      if (!threads[i]->noBlend)
         animateBlendSequence(*threads[i], first, end);

   // Nodes are composed in index order, so a parent must have a lower index than its children to
   // be finished when they use it. The product is written over one of its own operands.
   if (!mLocalNodeTransforms)
      for (S32 n = first; n < end; n++)
      {
         const S32 parent = s.nodes[n].parentIndex;
         if (parent >= 0)
            MathRoutines::multiplyMatrices(nodeTransforms[size_t(parent)], nodeTransforms[size_t(n)],
                                           nodeTransforms[size_t(n)]);
      }
   // Marks all mesh objects of the instance, not only those of this sub-shape.
   for (MeshObjectInstance& mo : meshObjects)
      mo.skinDirty = true;
}

// Overwrites only the axes that are not masked; the others keep the default that animateNodes
// stored beforehand. With X masked, a default of (1, 2, 3) and a key of (7, 8, 9) give (1, 8, 9).
void TSShapeInstance::animateMaskedTranslation(const TSAnimThread& t, S32 node, S32 ordinal)
{
   const Point3F p =
      interpolatedKey(mShape->nodeTranslations, t, t.sequence->baseTranslation, ordinal, Point3F());
   Point3F& current = gScratch.translations[size_t(node)];
   const U32 masks[3] = {MaskNodePosX, MaskNodePosY, MaskNodePosZ};
   for (U32 axis = 0; axis < 3; axis++)
      if (!controlSet(masks[axis]).test(U32(node)))
         current[axis] = p[axis];
}

void TSShapeInstance::animateScale(const TSAnimThread& t, S32 node, S32 ordinal)
{
   const TSShape& s = *mShape;
   const TSShape::Sequence& seq = *t.sequence;
   // An aligned sequence (1) on an arbitrary shape (2) gives 3 * 1 + 2 = 5. Codes 3, 6 and 7 are
   // sequences with a richer scale than the shape's arrays hold.
   const S32 code = 3 * sequenceScaleKind(seq) + shapeScaleKind(s);
   const size_t n = size_t(node);
   F32 uniform = 1;
   Point3F aligned{1, 1, 1};
   // Codes 0 to 2 are the uniform sequences, whatever the shape holds. Each sequence kind reads
   // its own key pool, and the switch then widens the value to the shape's form, for example one
   // factor copied to three axes.
   if (code <= 2)
      uniform = interpolatedKey(s.nodeUniformScales, t, seq.baseScale, ordinal, 1.0f);
   else if (code == 4 || code == 5)
      aligned = interpolatedKey(s.nodeAlignedScales, t, seq.baseScale, ordinal, Point3F{1, 1, 1});
   switch (code)
   {
   case 0:
      gScratch.uniformScales[n] = uniform;
      break;
   case 1:
      gScratch.alignedScales[n] = {uniform, uniform, uniform};
      break;
   case 4:
      gScratch.alignedScales[n] = aligned;
      break;
   case 2:
      gScratch.arbitraryScales[n] = {QuaternionF(), {uniform, uniform, uniform}};
      break;
   case 5:
      gScratch.arbitraryScales[n] = {QuaternionF(), aligned};
      break;
   case 8:
      gScratch.arbitraryScales[n] = arbitraryKey(s, t, ordinal);
      break;
   default: // a scale kind the shape cannot hold: nothing stored
      break;
   }
   gScratch.scaleThreads[n] = &t;
}

// The set changes meaning during the call: it comes in as the nodes without animated scale and
// goes out as the nodes threads must skip. Hands-off nodes get no default but are added at the
// end.
void TSShapeInstance::setDefaultScales(TSIntegerSet& scaleSet, S32 first, S32 end, const TSAnimThread* defaults)
{
   const TSShape& s = *mShape;
   const TSIntegerSet& handsOff = controlSet(MaskNodeHandsOff);
   scaleSet.takeAway(handsOff);
   const ScaleKind kind = shapeScaleKind(s);
   for (S32 n = first; n < end; n++)
   {
      if (!scaleSet.test(U32(n)))
         continue;
      const size_t i = size_t(n);
      if (kind == UniformKind)
         gScratch.uniformScales[i] = 1.0f;
      else if (kind == AlignedKind)
      {
         // Only aligned shapes look up a stored default, first the sequence's and then the
         // shape's. The other two kinds start from a fixed value.
         const S64 own = defaults ? ownDefaultIndex(*defaults->sequence, DefaultScales, n) : -1;
         const Point3F* p = own >= 0 ? tsKeys::at(s.sequenceDefaultScales, own) : nullptr;
         gScratch.alignedScales[i] = p ? *p : s.defaultScales[n];
      }
      else
         gScratch.arbitraryScales[i] = ArbitraryScale();
      gScratch.scaleThreads[i] = nullptr;
   }
   scaleSet.overlap(handsOff);
}

// Picks the thread whose transitionPosition drives this node's blend; channel 0 is rotation, 1
// translation and anything else scale. A transitioning thread that wrote the node comes first.
// Otherwise the prior nodes count too, so a node the old sequence moved and the new one leaves
// alone still eases from its old pose. Null means no blend.
const TSAnimThread* TSShapeInstance::transitionController(S32 node, const TSAnimThread* owner, S32 channel) const
{
   if (owner && owner->transitioning)
      return owner;
   for (const TSAnimThread* t : transitionThreads)
   {
      const TSIntegerSet& prior =
         channel == 0 ? t->priorRotationNodes : channel == 1 ? t->priorTranslationNodes : t->priorScaleNodes;
      const TSIntegerSet& own = channel == 0   ? t->sequence->animatedRotations
                                : channel == 1 ? t->sequence->animatedTranslations
                                               : t->sequence->animatedScales;
      if (prior.test(U32(node)) || own.test(U32(node)))
         return t;
   }
   return nullptr;
}

// Mixes from the stored reference pose at transitionPosition 0 to the freshly computed pose at 1.
// The results go back into gScratch, so the matrix step needs no knowledge of transitions.
void TSShapeInstance::blendTransitionNodes(S32 first, S32 end)
{
   const TSShape& s = *mShape;
   // The reference arrays are sized only in captureTransitionReferences, so a node beyond them has
   // no reference and keeps its new value.
   auto inRange = [&](U32 n, size_t size) { return n < size; };
   for (U32 n = std::max(transitionRotationNodes.start(), U32(first)); n < U32(end); transitionRotationNodes.next(n))
   {
      const TSAnimThread* t = transitionController(S32(n), gScratch.rotationThreads[n], 0);
      if (!t || !inRange(n, referenceRotations.size()) || !transitionRotationNodes.test(n))
         continue;
      QuaternionF q;
      interpolateRotation(referenceRotations[n].getQuat(), gScratch.rotations[n], t->transitionPosition, q);
      gScratch.rotations[n] = q;
   }
   for (U32 n = std::max(transitionTranslationNodes.start(), U32(first)); n < U32(end);
        transitionTranslationNodes.next(n))
   {
      const TSAnimThread* t = transitionController(S32(n), gScratch.translationThreads[n], 1);
      if (!t || !inRange(n, referenceTranslations.size()) || !transitionTranslationNodes.test(n))
         continue;
      const Point3F& from = referenceTranslations[n];
      // A reference of 10 and a new value of 20 at transition position 0.25 give 10 + 10 * 0.25 =
      // 12.5.
      gScratch.translations[n] = from + (gScratch.translations[n] - from) * t->transitionPosition;
   }
   if (!scaleAnimated)
      return;
   const ScaleKind kind = shapeScaleKind(s);
   for (U32 n = std::max(transitionScaleNodes.start(), U32(first)); n < U32(end); transitionScaleNodes.next(n))
   {
      const TSAnimThread* t = transitionController(S32(n), gScratch.scaleThreads[n], 2);
      if (!t || !transitionScaleNodes.test(n))
         continue;
      const F32 u = t->transitionPosition;
      // Aligned and arbitrary shapes share referenceScaleFactors; only the arbitrary kind also
      // needs the stored scale rotations.
      if (kind == UniformKind && inRange(n, referenceUniformScales.size()))
         gScratch.uniformScales[n] = referenceUniformScales[n] + (gScratch.uniformScales[n] - referenceUniformScales[n]) * u;
      else if (kind == AlignedKind && inRange(n, referenceScaleFactors.size()))
         gScratch.alignedScales[n] = referenceScaleFactors[n] + (gScratch.alignedScales[n] - referenceScaleFactors[n]) * u;
      else if (kind == ArbitraryKind && inRange(n, referenceScaleFactors.size()) &&
               inRange(n, referenceScaleRotations.size()))
      {
         ArbitraryScale& a = gScratch.arbitraryScales[n];
         a.scale = referenceScaleFactors[n] + (a.scale - referenceScaleFactors[n]) * u;
         QuaternionF q;
         interpolateRotation(referenceScaleRotations[n].getQuat(), a.rotate, u, q);
         a.rotate = q;
      }
   }
}

// Works on the matrices in place, so rotation and position must have been written first. Hands-off
// nodes are skipped here as well, since their matrices were not rebuilt and would be scaled anew
// on each update.
void TSShapeInstance::applyNodeScales(S32 first, S32 end)
{
   const ScaleKind kind = shapeScaleKind(*mShape);
   const TSIntegerSet& handsOff = controlSet(MaskNodeHandsOff);
   for (S32 n = first; n < end; n++)
   {
      if (handsOff.test(U32(n)))
         continue;
      Matrix4F& m = nodeTransforms[size_t(n)];
      if (kind == UniformKind)
         applyUniformScale(gScratch.uniformScales[size_t(n)], m);
      else if (kind == AlignedKind)
         applyAlignedScale(gScratch.alignedScales[size_t(n)], m);
      else
         applyArbitraryScale(gScratch.arbitraryScales[size_t(n)], m);
   }
}

// Builds one delta matrix per node from the sequence's keys and multiplies it into the node's
// local transform. Several blend threads therefore accumulate, and all must run before the parents
// are applied.
void TSShapeInstance::animateBlendSequence(const TSAnimThread& t, S32 first, S32 end)
{
   const TSShape& s = *mShape;
   const TSShape::Sequence& seq = *t.sequence;
   TSIntegerSet all = seq.animatedRotations;
   all.overlap(seq.animatedTranslations);
   all.overlap(seq.animatedScales);
   const TSIntegerSet& blendDisabled = controlSet(MaskNodeBlend);
   // One counter per channel, because each key pool is numbered by its own set. With rotations on
   // {1, 4} and translations on {4}, node 4 is rotation 1 but translation 0.
   S32 rotation = 0, translation = 0, scale = 0;
   for (U32 n = all.start(); n < U32(end); all.next(n))
   {
      const bool r = seq.animatedRotations.test(n), p = seq.animatedTranslations.test(n),
                 sc = seq.animatedScales.test(n);
      // Skipped nodes still advance the counters of the channels they have. Without that, later
      // nodes would read the keys of earlier ones.
      if (S32(n) < first || blendDisabled.test(n))
      {
         rotation += r;
         translation += p;
         scale += sc;
         continue;
      }
      Matrix4F delta;
      if (r)
         interpolatedRotation(s, t, rotation++).toMatrix(delta);
      if (p)
         delta.setPosition(interpolatedKey(s.nodeTranslations, t, seq.baseTranslation, translation++, Point3F()));
      if (sc)
      {
         if (seq.flags & TSShape::Sequence::UniformScale)
            applyUniformScale(interpolatedKey(s.nodeUniformScales, t, seq.baseScale, scale, 1.0f), delta);
         else if (s.flags & TSShape::Sequence::AlignedScale)
            applyAlignedScale(interpolatedKey(s.nodeAlignedScales, t, seq.baseScale, scale, Point3F{1, 1, 1}), delta);
         else
            applyArbitraryScale(arbitraryKey(s, t, scale), delta);
         scale++;
      }
      MathRoutines::multiplyMatrices(nodeTransforms[n], delta, nodeTransforms[n]);
   }
}

// Saves the pose on screen as the starting point of the transitions. It reads gScratch, not
// nodeTransforms, because blending needs separate channels without parent transforms. Only nodes
// in the transition sets are stored.
void TSShapeInstance::captureTransitionReferences()
{
   if (transitionThreads.empty())
      return;
   const TSShape& s = *mShape;
   const size_t count = size_t(s.nodes.count);
   // The pose of the last node animation of this shape (updated before a transition starts).
   gScratch.size(count);
   referenceRotations.resize(count);
   referenceTranslations.resize(count);
   for (size_t i = 0; i < count; i++)
   {
      if (transitionRotationNodes.test(U32(i)))
         referenceRotations[i].setFromQuat(gScratch.rotations[i]);
      if (transitionTranslationNodes.test(U32(i)))
         referenceTranslations[i] = gScratch.translations[i];
   }
   // A shape without any scale bit has no scale references to keep. The test is needed because
   // shapeScaleKind would call such a shape arbitrary.
   if (s.flags & TSShape::ScaleKindMask)
   {
      const ScaleKind kind = shapeScaleKind(s);
      if (kind == UniformKind)
         referenceUniformScales.resize(count);
      else
         referenceScaleFactors.resize(count);
      if (kind == ArbitraryKind)
         referenceScaleRotations.resize(count);
      for (size_t i = 0; i < count; i++)
      {
         if (!transitionScaleNodes.test(U32(i)))
            continue;
         if (kind == UniformKind)
            referenceUniformScales[i] = gScratch.uniformScales[i];
         else if (kind == AlignedKind)
            referenceScaleFactors[i] = gScratch.alignedScales[i];
         else
         {
            referenceScaleFactors[i] = gScratch.arbitraryScales[i].scale;
            referenceScaleRotations[i].setFromQuat(gScratch.arbitraryScales[i].rotate);
         }
      }
   }
   for (TSAnimThread* t : transitionThreads)
      if (t->transitioning)
      {
         // The reference is now the pose partway through, so a running transition restarts from 0
         // over the time it had left: a duration of 0.4 at position 0.25 becomes 0.3.
         t->transitionDuration *= 1 - t->transitionPosition;
         t->transitionPosition = 0;
      }
}

// ---- ground motion -------------------------------------------------------------------------------

bool TSShapeInstance::findGroundThread()
{
   // Takes the first suitable thread in thread order. When there is none, groundThread is left as
   // it was.
   for (TSAnimThread* t : threads)
      if (!t->transitioning && t->sequence->numGroundFrames > 0)
      {
         groundThread = t;
         return true;
      }
   return false;
}

void TSShapeInstance::computeGroundTransform()
{
   groundTransform = Matrix4F();
   // A ground thread once found is kept; the search runs only while the pointer is null. Without
   // one the result stays at its reset value.
   if (!groundThread && !findGroundThread())
      return;
   TSAnimThread& t = *groundThread;
   const F32 s = t.pathStart, e = t.pathEnd;
   S32 loops = t.pathLoops;
   // The path is split where the sequence wraps. From 0.8 to 0.3 with 2 loops the pieces are 0.8
   // to 1, one whole pass from 0 to 1, and 0 to 0.3. Negative loops mirror this: from 0.2 to 0.7
   // with -1 loop goes 0.2 to 0 and then 1 to 0.7.
   if (loops > 0)
   {
      accumulateGroundDelta(&t, s, 1.0f);
      while (--loops > 0)
         accumulateGroundDelta(&t, 0.0f, 1.0f);
      accumulateGroundDelta(&t, 0.0f, e);
   }
   else if (loops < 0)
   {
      accumulateGroundDelta(&t, s, 0.0f);
      while (++loops < 0)
         accumulateGroundDelta(&t, 1.0f, 0.0f);
      accumulateGroundDelta(&t, 1.0f, e);
   }
   else
      accumulateGroundDelta(&t, s, e);
   t.pathStart = e;
}

void TSShapeInstance::accumulateGroundDelta(const TSAnimThread* thread, F32 start, F32 end, Matrix4F* target)
{
   Matrix4F g1, g2;
   thread->groundTransformAt(start, g1);
   thread->groundTransformAt(end, g2);
   MathRoutines::invertAffine(g1);
   Matrix4F delta;
   MathRoutines::multiplyMatrices(g2, g1, delta);
   // A null target means the instance's groundTransform; getGroundTransformByPos passes its own
   // matrix so that a query leaves the member alone.
   Matrix4F& m = target ? *target : groundTransform;
   MathRoutines::multiplyMatrices(delta, m, m);
}

void TSShapeInstance::getGroundTransformByPos(const TSAnimThread* thread, F32 start, F32 end, Matrix4F& result)
{
   // The reset value is also the answer for a transitioning thread, which contributes no ground
   // motion.
   result = Matrix4F();
   if (!thread->transitioning)
      accumulateGroundDelta(thread, start, end, &result);
}

void TSShapeInstance::getGroundTransformByTime(const TSAnimThread* thread, F32 start, F32 end, Matrix4F& result)
{
   const F32 duration = thread->getDuration();
   // Guards the division below. Otherwise times become sequence positions: with a duration of 2,
   // times 0.5 and 1 become 0.25 and 0.5.
   if (duration == 0)
   {
      result = Matrix4F();
      return;
   }
   getGroundTransformByPos(thread, start / duration, end / duration, result);
}

// ---- the detail driver -----------------------------------------------------------------------------

bool TSShapeInstance::compareThreads(const TSAnimThread* a, const TSAnimThread* b)
{
   // Non-blend threads sort before blend threads whatever their priority; animateNodes depends on
   // this to find where its blend group begins.
   if (a->isBlend() != b->isBlend())
      return !a->isBlend();
   // Equal priorities compare as equivalent, and std::sort promises no order between such threads.
   return a->priority > b->priority;
}

void TSShapeInstance::sortThreads()
{
   std::sort(threads.begin(), threads.end(), compareThreads);
   std::sort(transitionThreads.begin(), transitionThreads.end(), compareThreads);
}

// Brings the detail's sub-shape up to date, running only the steps whose dirty bits are set. An
// invalid detail, or one without a valid sub-shape, is ignored.
void TSShapeInstance::animateDetail(S32 detail)
{
   if (detail < 0 || detail >= mShape->details.count)
      return;
   const S32 ss = mShape->details[detail].subShapeIndex;
   if (ss < 0 || size_t(ss) >= mDirtyFlags.size())
      return;
   const U32 dirty = mDirtyFlags[size_t(ss)];
   // Sorting comes first because the later steps let the first matching thread win.
   if (dirty & ThreadDirty)
      sortThreads();
   if (dirty & IflDirty)
      animateIflFrames();
   if (dirty & TransformDirty)
      animateNodes(ss);
   if (dirty & VisDirty)
      animateVisibility(ss);
   if (dirty & FrameDirty)
      animateFrames(ss);
   if (dirty & MatFrameDirty)
      animateMaterialFrames(ss);
   if (dirty & DecalDirty)
      animateDecals(ss);
   // Clears the flags of this sub-shape only. Other details that share it then find nothing left
   // to do.
   mDirtyFlags[size_t(ss)] = 0;
}

void TSShapeInstance::animateAllDetails(bool markAll)
{
   if (markAll)
      setDirty(AllDirtyMask);
   for (S32 d = 0; d < mShape->details.count; d++)
   {
      const S32 ss = mShape->details[d].subShapeIndex;
      // The flags are read again for each detail, so a sub-shape shared by several details is
      // animated once. A sub-shape with other dirty bits but no TransformDirty is passed over.
      if (ss >= 0 && size_t(ss) < mDirtyFlags.size() && (mDirtyFlags[size_t(ss)] & TransformDirty))
         animateDetail(d);
   }
}

void TSShapeInstance::updateNodeTransforms(bool markAll)
{
   if (markAll)
      setDirty(TransformDirty);
   for (size_t ss = 0; ss < mDirtyFlags.size(); ss++)
      if (mDirtyFlags[ss] & TransformDirty)
      {
         animateNodes(S32(ss));
         // Only the transform bit is cleared; visibility, frames and the rest stay pending for
         // animateDetail.
         mDirtyFlags[ss] &= ~U32(TransformDirty);
      }
}

// ---- object states -----------------------------------------------------------------------------------

bool TSShapeInstance::isNodeVisibilityAnimated(S32 node) const
{
   // Ancestors count as well: a sequence that animates a parent's visibility also governs the
   // nodes below it.
   for (const TSAnimThread* t : threads)
      for (S32 h = node; h >= 0; h = mShape->nodes[h].parentIndex)
         if (t->sequence->animatedNodeVisibility.test(U32(h)))
            return true;
   return false;
}

namespace
{
/// The node's position among the sequence's visibility-animated nodes, or -1.
S32 nodeVisibilityIndex(const TSShape::Sequence& seq, S32 node)
{
   if (!seq.nodeVisibilityMap.empty())
      return size_t(node) < seq.nodeVisibilityMap.size() ? seq.nodeVisibilityMap[size_t(node)] : -1;
   // Sequences read with the shape carry no map: the same position from the set.
   if (!seq.animatedNodeVisibility.test(U32(node)))
      return -1;
   // The rank is the number of members below the node: for the set {2, 5, 9}, node 9 gets 2.
   S32 index = 0;
   for (U32 n = seq.animatedNodeVisibility.start(); n < U32(node); seq.animatedNodeVisibility.next(n))
      index++;
   return index;
}
} // namespace

// Hidden as soon as one thread's key for the node or an ancestor is below 0.5. Visibility is a
// switch, so the key at firstKey is used without interpolation, and a key that cannot be found
// hides nothing.
bool TSShapeInstance::isNodeChainVisible(S32 node) const
{
   const TSShape& s = *mShape;
   for (const TSAnimThread* t : threads)
   {
      const TSShape::Sequence& seq = *t->sequence;
      for (S32 h = node; h >= 0; h = s.nodes[h].parentIndex)
      {
         const S32 v = nodeVisibilityIndex(seq, h);
         if (v < 0)
            continue;
         const F32* key = tsKeys::key(s.nodeVisibilityKeys, seq.baseNodeVisibility, v, seq.numKeyframes, t->firstKey);
         if (key && *key < 0.5f)
            return false;
      }
   }
   return true;
}

// Walks up to the root, so a hidden ancestor hides the node. At each level the sequence's own
// default replaces the shape's when there is one.
bool TSShapeInstance::getDefaultNodeVisibility(const TSShape::Sequence& seq, S32 node) const
{
   const TSShape& s = *mShape;
   for (S32 h = node; h >= 0; h = s.nodes[h].parentIndex)
   {
      const S64 own = ownDefaultIndex(seq, DefaultVisibility, h);
      const F32* value = own >= 0 ? tsKeys::at(s.sequenceDefaultVisibility, own) : nullptr;
      if ((value ? *value : s.defaultNodeVisibility[h]) < 0.5f)
         return false;
   }
   return true;
}

// Animated visibility takes precedence over defaults. An object without a node is visible, and so
// is one that no thread animates when there is no thread with default data.
void TSShapeInstance::animateVisibility(S32 ss)
{
   const TSShape& s = *mShape;
   const TSAnimThread* defaults = defaultSequenceThread();
   const S32 first = s.subShapeFirstObject[ss];
   for (S32 o = first; o < first + s.subShapeNumObjects[ss]; o++)
   {
      const S32 n = s.objects[o].nodeIndex;
      bool visible = true;
      if (n >= 0 && isNodeVisibilityAnimated(n))
         visible = isNodeChainVisible(n);
      else if (defaults && n >= 0)
         visible = getDefaultNodeVisibility(*defaults->sequence, n);
      meshObjects[size_t(o)].visibility = visible ? 1.0f : 0.0f;
   }
}

// The field and the material flag have to agree: the flag picks the animated set and the state
// member to read, while the field says where the result is stored.
template <typename Field> void TSShapeInstance::animateObjectFrames(S32 ss, Field field, bool material)
{
   if (meshObjects.empty())
      return;
   const TSShape& s = *mShape;
   const S32 first = s.subShapeFirstObject[ss];
   const S32 end = first + s.subShapeNumObjects[ss];
   // First holds the objects no thread animates, which take their default from the state at their
   // own object index. In the thread loop it then collects the objects already claimed.
   TSIntegerSet done;
   done.setAll(U32(meshObjects.size()));
   for (const TSAnimThread* t : threads)
      done.takeAway(material ? t->sequence->animatedMatFrames : t->sequence->animatedFrames);
   for (S32 o = first; o < end; o++)
      if (done.test(U32(o)))
         meshObjects[size_t(o)].*field = s.objectStates[o].*(material ? &TSShape::ObjectState::matFrameIndex
                                                                       : &TSShape::ObjectState::frameIndex);
   for (const TSAnimThread* t : threads)
   {
      const TSShape::Sequence& seq = *t->sequence;
      const TSIntegerSet& animated = material ? seq.animatedMatFrames : seq.animatedFrames;
      // One state record covers visibility, frame and material frame, so ordinals run over the
      // union of the three sets. With visibility on {1} and frames on {3}, object 3 has ordinal 1,
      // not 0.
      TSIntegerSet walked = seq.animatedVisibility;
      walked.overlap(seq.animatedFrames);
      walked.overlap(seq.animatedMatFrames);
      // Frame numbers cannot be interpolated, so the nearer key is used; exactly halfway picks the
      // second.
      const S32 key = t->keyPosition < 0.5f ? t->firstKey : t->secondKey;
      walkSet(walked, end, [&](S32 c, S32 j) {
         if (done.test(U32(c)) || !animated.test(U32(c)))
            return;
         // Each object owns a run of numKeyframes states: base 100, ordinal 2, 5 keyframes and key
         // 3 give 100 + 10 + 3 = 113. An index outside the table leaves the frame unchanged, yet
         // the object still counts as claimed.
         const S64 index = S64(seq.baseObjectState) + S64(j) * seq.numKeyframes + key;
         if (index >= 0 && index < s.objectStates.count)
            meshObjects[size_t(c)].*field = s.objectStates[S32(index)].*(
               material ? &TSShape::ObjectState::matFrameIndex : &TSShape::ObjectState::frameIndex);
         done.set(U32(c));
      });
   }
}

void TSShapeInstance::animateFrames(S32 ss) { animateObjectFrames(ss, &MeshObjectInstance::frame, false); }

void TSShapeInstance::animateMaterialFrames(S32 ss)
{
   animateObjectFrames(ss, &MeshObjectInstance::matFrame, true);
}

// Same scheme as animateObjectFrames, but decal states hold just a frame, so the ordinal comes
// straight from animatedDecals. The entries at the decals' own indices serve as defaults.
void TSShapeInstance::animateDecals(S32 ss)
{
   if (decalObjects.empty())
      return;
   const TSShape& s = *mShape;
   const S32 first = s.subShapeFirstDecal[ss];
   const S32 end = first + s.subShapeNumDecals[ss];
   TSIntegerSet done;
   done.setAll(U32(decalObjects.size()));
   for (const TSAnimThread* t : threads)
      done.takeAway(t->sequence->animatedDecals);
   for (S32 d = first; d < end; d++)
      if (done.test(U32(d)))
         decalObjects[size_t(d)].frame = s.decalStates[d];
   for (const TSAnimThread* t : threads)
   {
      const TSShape::Sequence& seq = *t->sequence;
      const S32 key = t->keyPosition < 0.5f ? t->firstKey : t->secondKey;
      walkSet(seq.animatedDecals, end, [&](S32 c, S32 j) {
         if (done.test(U32(c)))
            return;
         const S64 index = S64(seq.baseDecalState) + S64(j) * seq.numKeyframes + key;
         if (index >= 0 && index < s.decalStates.count)
            decalObjects[size_t(c)].frame = s.decalStates[S32(index)];
         done.set(U32(c));
      });
   }
}

// Covers all IFL materials of the instance rather than one sub-shape. For each, the first thread
// in order that animates it sets the time, and without such a thread the frame is 0.
void TSShapeInstance::animateIflFrames()
{
   const TSShape& s = *mShape;
   for (size_t i = 0; i < iflInstances.size(); i++)
   {
      IflInstance& ifl = iflInstances[i];
      ifl.frame = 0;
      const TSAnimThread* t = nullptr;
      for (const TSAnimThread* candidate : threads)
         if (candidate->sequence->animatedIflFrames.test(U32(i)))
         {
            t = candidate;
            break;
         }
      if (!t)
         continue;
      const S32 c = ifl.iflMaterial->numFrames, f = ifl.iflMaterial->firstFrameEndTimeIndex;
      auto endTime = [&](S32 j) { return tsKeys::valueOr(tsKeys::at(s.iflFrameEndTimes, S64(f) + j), 0.0f); };
      // Frame end times are cumulative, so the last one is the length of the whole cycle.
      const F32 cycle = c > 0 ? endTime(c - 1) : 0;
      F32 time = t->sequence->duration * t->position + t->sequence->timeOffset;
      // Removes whole cycles: a time of 4 with a cycle of 1.5 becomes 4 - 1.5 * 2 = 1. The test
      // for a positive cycle also prevents a division by zero.
      if (cycle > 0 && cycle < time)
         time -= cycle * F32(S32(time / cycle));
      // The last frame is the fallback, so the loop need not test it. With end times 0.5, 1.0 and
      // 1.5, a time of 0.7 stops at frame 1. A material without frames starts at -1, which the
      // final max turns into 0.
      S32 frame = c - 1;
      for (S32 j = 0; j + 1 < c; j++)
         if (endTime(j) >= time)
         {
            frame = j;
            break;
         }
      ifl.frame = std::max(frame, 0);
   }
   clearDirty(IflDirty);
}
