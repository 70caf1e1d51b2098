// TSShapeInstance: one object's view of a shared shape: its node transforms,
// a record per object and decal with the current frames and visibility, the
// IFL frames, the material list (the shape's or a private copy), node
// control sets, dirty bits per sub-shape, trigger states and the detail
// level chosen for drawing.
//
// Rules:
// - The instance never changes the shape's data, except that binding a
//   decal whose target mesh does not exist (or that indexes past the
//   target's vertices) clears that decal mesh from the shape's mesh list.
// - Dirty bits per sub-shape (0x01 nodes ... 0x40 thread order) tell what
//   must be recomputed before the next draw.
// - Trigger states are 256 bits; a state number from a file is checked
//   against them.
// - Animation is lazy: threads (tsAnimThread.h) and node control only mark
//   dirty bits; animateDetail brings one detail's sub-shape up to date
//   before it is drawn (sort threads, IFL frames, nodes, visibility, mesh,
//   material and decal frames).
// - Node animation layers a pose: defaults, non-blend threads by priority
//   (the first to claim a node's channel owns it), transitions, scales,
//   callback nodes, blend threads, then parent products. Its scratch tables
//   are process-wide, so instances are animated one at a time (main thread).
// - Keys are read through bounds-checked lookups: a key index outside its
//   pool gives the neutral value, never a read past the pool.
// - Drawing (tsShapeRender.cpp): render draws the current detail's objects
//   at the node transforms; consecutive objects on one node share one pushed
//   transform; unskinned meshes are culled against the view frustum; each
//   mesh gets up to 5 lights of the light manager; skinned meshes are
//   re-skinned into the instance's own render slot only after the nodes
//   moved. The render statics (smRenderData) hold the draw's shared state
//   and are valid only between setRenderStatics and clearRenderStatics.
// - Snapshots (tsShapeSnapshot.cpp) draw the instance over black and over
//   white and combine the two into an RGBA bitmap.
#pragma once

#include <vector>

#include "dgl/textureManager.h"
#include "math/color.h"
#include "math/mMatrix.h"
#include "ts/tsAnimThread.h"
#include "ts/tsIntegerSet.h"
#include "ts/tsShape.h"
#include "ts/tsViewFrustum.h"

class GBitmap;
class MaterialList;
class Shader;
class Stream;

class TSShapePart;
class TSShapeInstance
{
public:
   enum DirtyBits : U32
   {
      TransformDirty = 0x01,
      VisDirty = 0x02,
      FrameDirty = 0x04,
      MatFrameDirty = 0x08,
      DecalDirty = 0x10,
      IflDirty = 0x20,
      ThreadDirty = 0x40,
      AllDirtyMask = 0x7F,
   };
   enum NodeControl : U32
   {
      MaskNodeRotation = 0x01,
      MaskNodePosX = 0x02,
      MaskNodePosY = 0x04,
      MaskNodePosZ = 0x08,
      MaskNodeBlend = 0x10,
      MaskNodeHandsOff = 0x20,
      MaskNodeCallback = 0x40,
      NodeControlSets = 7,
   };
   static constexpr U32 TriggerStateCount = 256;
   /// Fills a callback node's parent-relative transform.
   using NodeCallback = void (*)(TSShapeInstance* instance, Matrix4F& transform, S32 node, void* data);

   struct MeshObjectInstance
   {
      S32 nodeIndex = -1;
      TSMesh** meshList = nullptr; ///< one per object detail; null without meshes
      const TSShape::Object* object = nullptr;
      S32 frame = 0;
      S32 matFrame = 0;
      F32 visibility = 1.0f;
      bool enabled = true;
      bool skinDirty = false;
      /// One per mesh of the object: the software slot its mesh handed out (-1: none).
      std::vector<S32> renderSlots;

      /// The mesh for an object detail, or null.
      TSMesh* getMesh(S32 objectDetail) const;
      /// Draws the object's mesh at an object detail: visible above 0.99 and
      /// enabled only; its node's transform pushed, culled, lit and skinned
      /// as the render statics say.
      void render(S32 objectDetail, const TSMaterialList* materials);
   };
   struct DecalObjectInstance
   {
      S32 nodeIndex = -1;
      TSMesh** decalMeshList = nullptr;
      MeshObjectInstance* target = nullptr;
      const TSShape::Decal* decal = nullptr;
      S32 frame = 0;
   };
   struct IflInstance
   {
      const TSShape::IflMaterial* iflMaterial = nullptr;
      S32 frame = -1;
   };

   /// Process-wide detail-selection tuning.
   static S32 smSkipCount;
   static F32 smDetailSizeScale;

   static constexpr S32 MaxMotionTrails = 128;
   /// Lights a mesh is drawn with at most.
   static constexpr U32 MaxMeshLights = 5;

   /// What one draw shares with the object draws, meshes and parts.
   struct RenderData
   {
      const Matrix4F* nodeTransforms = nullptr;
      S32 nodeCount = 0;
      /// The node transform multiplied onto the model-view now; null: none.
      const Matrix4F* pushedTransform = nullptr;
      bool hasScale = false;
      Point3F scale{1, 1, 1};
      bool overrideTextureOn = false;
      TextureRef overrideTexture;
      bool fadeOn = false;
      F32 fadeValue = 1.0f;
      ViewFrustum frustum;
      /// The last frustum test (ViewFrustum::BoxSide).
      S32 clipResult = ViewFrustum::Inside;
      /// Set by world objects around separate solid and translucent passes.
      bool solidOnly = false;
      bool translucentOnly = false;
      /// World to object space, and the model-view and camera serials it was made for.
      Matrix4F worldToObject;
      U32 modelviewSerial = 0;
      U32 cameraSerial = 0;
      bool worldToObjectValid = false;
   };
   static RenderData smRenderData;

   /// A fading ribbon between two nodes: cross-sections oldest first.
   struct MotionTrail
   {
      struct Section
      {
         Point3F a, b;
         F32 life = 1.0f;
      };
      ~MotionTrail();
      S32 nodeA = 0;
      S32 nodeB = 0;
      ColorF color;
      TextureRef texture;
      F32 fadeRate = 1.0f;
      std::vector<Section> points;
   };

   /// On a bare shape: no resource reference is held (skins then use no folder).
   TSShapeInstance(TSShape* shape, bool loadMaterials = true);
   /// On a shape resource: one counted reference is held for the instance's life.
   enum HoldResource
   {
      HoldsResource
   };
   TSShapeInstance(HoldResource, TSShape* shapeResource, bool loadMaterials = true);
   virtual ~TSShapeInstance();
   TSShapeInstance(const TSShapeInstance&) = delete;
   TSShapeInstance& operator=(const TSShapeInstance&) = delete;

   TSShape* getShape() const { return mShape; }

   // ---- materials ----
   /// Keeps the list when it is a shape material list (else none); the
   /// shape's own list reads the IFL frames once; the textures are loaded.
   void setMaterialList(MaterialList* list);
   TSMaterialList* getMaterialList() const { return mMaterialList; }
   /// A private copy of the shape's list (textures shared) replaces it.
   void makeMaterialListUnique();
   bool materialsSelfMapped() const { return mMaterialsSelfMapped; }
   /// The materials' shaders (type 0: every one; the shader layer has no
   /// other types yet, so another type matches none), at most max; the count.
   S32 collectShaders(Shader** out, S32 max, U32 shaderType = 0) const;
   /// The distinct shaders of the object's mesh at the current detail; the count.
   S32 collectObjectShaders(Shader** out, S32 max, S32 objectIndex) const;
   /// Retags every material texture from "base" to the skin's tag (a network
   /// string id; 0 is "base"); an unknown id changes nothing.
   void applySkin(U32 skinHandle);
   /// folder + "/" + name with "oldTag." replaced by "newTag."; whether the old tag was found.
   static bool buildSkinPath(char* out, U32 size, const char* folder, const char* name, const char* oldTag,
                             const char* newTag);

   // ---- node control and dirty bits ----
   void setNodeControlFlags(U32 node, U32 flags);
   U32 getNodeControlFlags(U32 node) const;
   void setDirty(U32 bits);
   void clearDirty(U32 bits);
   U32 getDirty(S32 subShape) const { return mDirtyFlags[size_t(subShape)]; }

   // ---- trigger states ----
   /// Sets or clears state (0..255); a larger state is ignored.
   void setTriggerState(U32 state, bool on);
   bool testAndClearTriggerState(U32 state, bool clear = true);
   bool hasAnyTriggerState() const;
   void clearTriggerStates();
   void markLastTriggerPassed() { mLastTriggerPassed = true; }
   bool lastTriggerPassed() const { return mLastTriggerPassed; }
   /// Whether a state of an animation trigger labelled name is set (cleared when asked).
   bool checkTriggerNamed(const char* name, bool clear = true);

   // ---- threads ----
   /// A thread on sequence 0 at position 0; null when the shape has no sequences.
   TSAnimThread* createThread();
   void deleteThread(TSAnimThread* thread);
   /// Plays the sequence from position at once (ending any transition).
   void setThreadSequence(TSAnimThread* thread, S32 sequence, F32 position);
   /// Blends into the sequence over duration seconds; keepPlaying lets the new sequence run meanwhile.
   void blendToSequence(TSAnimThread* thread, S32 sequence, F32 position, F32 duration, bool keepPlaying);
   void advanceThread(TSAnimThread* thread, F32 seconds);
   void advanceAllThreads(F32 seconds);
   /// Moves to position like an advance (dirty bits, triggers).
   void setThreadPos(TSAnimThread* thread, F32 position);
   S32 getThreadCount() const { return S32(threads.size()); }
   TSAnimThread* getThread(S32 index) const { return threads[size_t(index)]; }
   S32 getThreadSequence(const TSAnimThread* thread) const { return thread->sequenceIndex(); }
   /// The transition position while transitioning, else the position.
   F32 getThreadPos(const TSAnimThread* thread) const;
   F32 getThreadTime(const TSAnimThread* thread) const;
   F32 getThreadDuration(const TSAnimThread* thread) const { return thread->getDuration(); }
   F32 getThreadScaledDuration(const TSAnimThread* thread) const;
   F32 getThreadTimeScale(const TSAnimThread* thread) const { return thread->timeScale; }
   void setThreadTimeScale(TSAnimThread* thread, F32 scale) { thread->timeScale = scale; }
   bool isThreadInTransition(const TSAnimThread* thread) const { return thread->transitioning; }
   /// Not cyclic and at position 1.
   bool isThreadAtEnd(const TSAnimThread* thread) const;
   S32 getThreadFrameCount(const TSAnimThread* thread) const { return thread->sequence->numKeyframes + 1; }
   /// Ends the thread's transition (nothing when it has none).
   void endTransition(TSAnimThread* thread);
   /// Captures the current pose of the transitioning nodes and restarts the
   /// running transitions from it with what was left of their durations.
   void captureTransitionReferences();

   // ---- node animation ----
   /// Recomputes the node transforms of a sub-shape from the threads.
   void animateNodes(S32 subShape);
   /// `groundTransform` from the ground thread's last advance.
   void computeGroundTransform();
   /// The first thread, not transitioning, whose sequence has ground frames.
   bool findGroundThread();
   /// target (or `groundTransform`) = the thread's ground motion from start to end x target.
   void accumulateGroundDelta(const TSAnimThread* thread, F32 start, F32 end, Matrix4F* target = nullptr);
   /// The ground motion between two positions (identity while transitioning).
   void getGroundTransformByPos(const TSAnimThread* thread, F32 start, F32 end, Matrix4F& result);
   /// The same for two times in seconds.
   void getGroundTransformByTime(const TSAnimThread* thread, F32 start, F32 end, Matrix4F& result);

   // ---- the detail driver and object states ----
   /// Brings the detail's sub-shape up to date (nothing for -1 or a billboard detail).
   void animateDetail(S32 detail);
   void animateCurrentDetail() { animateDetail(mCurrentDetail); }
   /// Animates every detail whose sub-shape needs its nodes (markAll: all marked first).
   void animateAllDetails(bool markAll);
   /// Node-animates every sub-shape with the node bit (markAll: all marked first).
   void updateNodeTransforms(bool markAll);
   /// Non-blend threads first, then by falling priority.
   static bool compareThreads(const TSAnimThread* a, const TSAnimThread* b);
   void sortThreads();
   void animateVisibility(S32 subShape);
   void animateFrames(S32 subShape);
   void animateMaterialFrames(S32 subShape);
   void animateDecals(S32 subShape);
   void animateIflFrames();
   /// Whether a thread animates the node's visibility or an ancestor's.
   bool isNodeVisibilityAnimated(S32 node) const;
   /// False when a thread keys the node or an ancestor below 0.5.
   bool isNodeChainVisible(S32 node) const;
   /// The default visibility of the node's chain (the sequence's own defaults first).
   bool getDefaultNodeVisibility(const TSShape::Sequence& sequence, S32 node) const;

   // ---- hooks answered by shapes without collision data ----
   bool intersectRayStub(S32, const Point3F&, const Point3F&) const { return false; }
   bool buildPolyListStub(S32) const { return false; }
   void colorHookStub(const ColorF&) {}
   void noOpHook() {}

   // ---- queries ----
   S32 getNumDetails() const { return mShape ? mShape->details.count : 0; }
   void addUse() { mUseCount++; }
   void dropUse()
   {
      if (mUseCount > 0)
         mUseCount--;
   }
   S32 getUseCount() const { return mUseCount; }
   /// The first object whose name equals name (case-sensitive), or null.
   MeshObjectInstance* findObjectByName(const char* name);
   /// The node whose origin is nearest point (the lower index on a tie); 0 without nodes.
   S32 findClosestNode(const Point3F& point) const;
   bool hasTranslucency() const;
   bool hasSolid() const;
   /// The node's transform; in local-node-transform mode composed from the root down.
   void getNodeTransform(Matrix4F& out, S32 node) const;
   void setLocalNodeTransforms(bool on) { mLocalNodeTransforms = on; }
   /// Every node of the current detail's sub-shape, in node order, times its parent's.
   void composeNodeTransforms();
   /// The node and every ancestor become the identity.
   void resetNodeChain(S32 node);
   static Point3F getNodeWorldPosition(const Matrix4F& nodeTransform, const Matrix4F& world, const Point3F& scale);

   // ---- motion trails ----
   /// A trail between two valid nodes fading over lifetime seconds; its slot, -1 when refused or full.
   S32 startMotionTrail(S32 nodeA, S32 nodeB, const ColorF& color, const TextureRef& texture, F32 lifetime);
   S32 startMotionTrailNamed(S32 nodeA, S32 nodeB, const ColorF& color, const char* textureName, F32 lifetime);
   /// Fades and drops old cross-sections, then adds the nodes' current world positions.
   void updateMotionTrails(F32 dt, const Matrix4F& world, const Point3F& scale);
   /// Every trail of two or more cross-sections as one additive strip.
   void renderMotionTrails() const;
   void clearMotionTrail(S32 slot);
   const MotionTrail* getMotionTrail(S32 slot) const
   {
      return slot >= 0 && slot < MaxMotionTrails ? motionTrails[slot] : nullptr;
   }

   // ---- the hierarchy dump ----
   void dump(Stream& out) const;
   void dumpNode(Stream& out, S32 depth, S32 node, const std::vector<S32>& sizes) const;
   void dumpDecals(Stream& out, S32 indent, const MeshObjectInstance* object) const;

   // ---- detail selection ----
   S32 getCurrentDetail() const { return mCurrentDetail; }
   F32 getDetailIntraDL() const { return mIntraDetail; }
   /// Stores both (intra clamped to 0..1); details below the skip cutoff become it.
   void setCurrentDetail(S32 detail, F32 intra = 1.0f);
   /// The detail for a projected size in pixels (-1 for none).
   S32 selectDetailByPixelSize(F32 pixelSize);
   /// The detail for a screen error tolerance.
   S32 selectDetailByError(F32 tolerance);
   /// From the current model-view: by error when the shape has error data, else by pixel size.
   S32 selectDetailByDistance(bool ignoreScale = false);
   /// The same for a camera distance; the pixel path always finds a visible detail.
   S32 selectDetailByDistanceSimple(F32 distance);

   // ---- drawing (tsShapeRender.cpp) ----
   /// Draws the current detail (nothing for -1). scale: the render scale, or none.
   virtual void render(const Point3F* scale = nullptr);
   /// Draws one detail level's objects (nothing for -1 or a billboard detail);
   /// intra is not used for drawing.
   virtual void renderDetail(S32 detail, F32 intra, const Point3F* scale = nullptr);
   /// The render statics from this instance (node transforms, scale, fade, override texture).
   void setRenderStatics(S32 detail, F32 intra, const Point3F* scale = nullptr);
   /// No node transforms, no override texture held.
   static void clearRenderStatics();
   /// Debug lines: each node's axes (red, green, blue) and a line from its parent.
   void renderNodeAxes(const Matrix4F& world, const Point3F& scale) const;
   static void initStatics();
   static void destroyStatics();

   // ---- snapshots (tsShapeSnapshot.cpp) ----
   /// The detail chosen and animated, then renderSnapshot; the new bitmap or null.
   GBitmap* snapshot(U32 width, U32 height, bool mipmaps, Matrix4F& camera, S32 detail, F32 intra, bool highQuality);
   /// The current detail drawn over black and over white into a new RGBA
   /// bitmap (rows bottom first, as GL reads them); null without a window.
   /// camera is moved back from the shape's centre and inverted in place.
   GBitmap* renderSnapshot(U32 width, U32 height, bool mipmaps, Matrix4F& camera, bool highQuality);
   /// A temporary instance with materials, snapshot, instance deleted.
   static GBitmap* snapshotShape(TSShape* shape, U32 width, U32 height, bool mipmaps, Matrix4F& camera, S32 detail,
                                 F32 intra, bool highQuality);
   /// Samples per output pixel along each axis: 1, or with highQuality the
   /// largest power of two (at most 2) whose enlarged image fits the window.
   static U32 snapshotSupersampling(U32 width, U32 height, U32 windowWidth, U32 windowHeight, bool highQuality);
   /// One output pixel from an s x s block of RGB samples over black and over
   /// white (rows rowBytes apart): colour and alpha from the coverage.
   static ColorI combineSnapshotSamples(const U8* black, const U8* white, U32 rowBytes, U32 s, bool highQuality);
   /// Snapshots are never taken at more samples than this.
   static constexpr U32 MaxSnapshotSupersampling = 2;

   // ---- parts (tsShapePart.cpp) ----
   /// Appends one part per object of sub-shape subShape's node tree, depth
   /// first (a node's objects, then its children); parts whose object is
   /// below the visibility threshold are dropped, the rest get their bounds.
   /// The caller owns the parts.
   void splitIntoParts(S32 subShape, std::vector<TSShapePart*>& list);
   /// One node of the split walk: its objects, then each child's subtree.
   void splitNode(S32 node, std::vector<TSShapePart*>& list, S32 depth);
   S32 selectDetailByPoint(const Point3F& cameraRelative, F32 scale);
   S32 selectDetailByErrorAtDistance(F32 distance);
   S32 selectDetailByErrorFromView(bool ignoreScale = false);
   /// Process-wide error tuning: the tolerance factor and fixed error mode (factor 0.001).
   static F32 smErrorToleranceFactor;
   static bool smFixedErrorMode;

   std::vector<MeshObjectInstance> meshObjects;
   std::vector<DecalObjectInstance> decalObjects;
   std::vector<IflInstance> iflInstances;
   std::vector<Matrix4F> nodeTransforms;
   std::vector<Matrix4F> nodeWorldCache;
   std::vector<U8> nodeWorldCacheValid;
   Matrix4F groundTransform;
   TSAnimThread* groundThread = nullptr;
   bool scaleAnimated = true;
   bool fadeActive = false;
   F32 fadeValue = 1.0f;
   /// The environment map a viewer hands the instance: its texture, whether
   /// it is on and its alpha (kept for the renderer; no draw path reads them yet).
   TextureRef envMapTexture;
   bool envMapOn = false;
   F32 envMapAlpha = 0;
   bool useOverrideTexture = false;
   TextureRef overrideTexture;
   void* detailCacheRecord = nullptr; ///< filled and read by the scene's detail cache

   std::vector<TSAnimThread*> threads; ///< owned, kept sorted
   std::vector<TSAnimThread*> transitionThreads;
   TSIntegerSet transitionRotationNodes;
   TSIntegerSet transitionTranslationNodes;
   TSIntegerSet transitionScaleNodes;
   std::vector<Quat16> referenceRotations;
   std::vector<Point3F> referenceTranslations;
   std::vector<F32> referenceUniformScales;
   std::vector<Point3F> referenceScaleFactors;
   std::vector<Quat16> referenceScaleRotations;
   NodeCallback nodeCallback = nullptr;
   void* nodeCallbackData = nullptr;
   MotionTrail* motionTrails[MaxMotionTrails] = {}; ///< owned

private:
   void buildInstanceData(bool loadMaterials);
   void bindDecals();
   void applyDefaultStates();
   void checkCollisionNames() const;
   /// The cutoff of setCurrentDetail applied to the stored detail.
   void applySkipCutoff();
   TSIntegerSet& controlSet(U32 bit);
   const TSIntegerSet& controlSet(U32 bit) const;
   /// The first thread whose sequence carries its own default node states, or null.
   const TSAnimThread* defaultSequenceThread() const;
   /// Frames (mesh or material) of a sub-shape's objects from the threads.
   template <typename Field> void animateObjectFrames(S32 subShape, Field field, bool material);
   void animateMaskedTranslation(const TSAnimThread& thread, S32 node, S32 ordinal);
   void animateScale(const TSAnimThread& thread, S32 node, S32 ordinal);
   void setDefaultScales(TSIntegerSet& scaleSet, S32 first, S32 end, const TSAnimThread* defaults);
   void blendTransitionNodes(S32 first, S32 end);
   void applyNodeScales(S32 first, S32 end);
   void animateBlendSequence(const TSAnimThread& thread, S32 first, S32 end);
   /// The thread controlling a transitioning node of one channel.
   const TSAnimThread* transitionController(S32 node, const TSAnimThread* owner, S32 channel) const;

   /// Whether the shape has error data for error-based selection.
   bool usesErrorMetric() const;
   /// The camera distance of the shape's centre under the model-view.
   F32 viewDistance(bool ignoreScale) const;
   /// The error tolerance at a camera distance.
   static F32 errorToleranceAt(F32 distance);

   TSShape* mShape;
   bool mShapeResourceHeld = false;
   TSMaterialList* mMaterialList = nullptr;
   bool mMaterialsSelfMapped = true;
   S32 mCurrentDetail = 0;
   F32 mIntraDetail = 1.0f;
   S32 mUseCount = 0;
   TSIntegerSet mControl[NodeControlSets];
   U8 mTriggerStates[TriggerStateCount / 8] = {};
   bool mLastTriggerPassed = false;
   std::vector<U32> mDirtyFlags;
   bool mLocalNodeTransforms = false;
};
