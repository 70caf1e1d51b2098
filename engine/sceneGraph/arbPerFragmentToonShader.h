// The per-fragment toon shader: ARB vertex and fragment programs that light
// each fragment with up to five lights, band the light through the toon
// ramp, recolour the base texture, mix the environment reflection, draw the
// outline from the back faces and pass the colour through the toon colour
// matrix.
//
// Every upload is guarded: the environment matrix by the camera serial, the
// vertex-colour switch by the last instance, and per fragment program the
// lights by the light manager's serial, the colour matrix by its serial and
// the material by the last instance. So primitives with the same material
// and lights cost only the program bind.
#pragma once

#include "sceneGraph/toonMaterial.h"

class ToonShader;

class ARBPerFragmentToonShader : public Shader
{
public:
   explicit ARBPerFragmentToonShader(ToonShader* owner);

   /// A new instance with these settings, owned by owner.
   ARBPerFragmentToonShader* copyFor(ToonShader* owner) const;
   Shader* clone() const override { return nullptr; }
   const char* getName() const override { return "ARBPerFragmentToonShader"; }
   U32 getTypeId() const override;
   U32 getPassCount() const override { return 1; }
   void activate() override;
   void apply(S32 pass) override;
   void deactivate() override;
   void setParameter(U32 nameHash, const ShaderParamValue& value) override;
   bool getParameter(ShaderParamValue& value, U32 nameHash) const override;

   const ToonMaterial& getMaterial() const { return mMaterial; }

   /// Needs the ARB program, multitexture and cube-map extensions; builds the
   /// class textures and all seven programs. False at the first failure.
   static bool initFamily();
   static void terminateFamily();
   /// The outline width for a line width at a video resolution: scaled by the
   /// screen's diagonal against 1280x800 (times 1.1), limited to [1, 3].
   static F32 outlineWidth(F32 lineWidth, U32 width, U32 height);
   /// GL name of a family program: 0 the vertex program, 1 + n the fragment program of n lights.
   static U32 getProgramName(U32 index);

   /// One fragment program with its parameter entries and upload caches.
   struct FragmentRecord;

private:
   void uploadLights(FragmentRecord& record) const;
   void uploadMaterial(FragmentRecord& record) const;
   void setInstanceState() const;

   ToonShader* mOwner;
   ToonMaterial mMaterial;
};
