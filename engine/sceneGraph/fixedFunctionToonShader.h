// The fixed-function toon shader: the base texture mixed with the
// environment reflection by the combiners of three texture units and lit
// by the GL lights the light manager loads. Vertex colours add a second,
// additive pass; recolourable materials (crapShader) draw three passes, one
// per output channel, through a dot-product combiner on a remapped copy of
// the base texture (the "_dot3.png" texture).
//
// The generated "_dot3.png" is written under the user folder only, with a
// name cleaned of absolute and parent-folder parts (texture names can come
// from downloaded data); when it cannot be written the texture is still
// made from the bitmap.
#pragma once

#include "sceneGraph/toonMaterial.h"

class ToonShader;

class FixedFunctionToonShader : public Shader
{
public:
   explicit FixedFunctionToonShader(ToonShader* owner);

   /// A new instance with these settings and textures, owned by owner.
   FixedFunctionToonShader* copyFor(ToonShader* owner) const;
   Shader* clone() const override { return nullptr; }
   const char* getName() const override { return "FixedFunctionToonShader"; }
   U32 getTypeId() const override;
   /// 3 when recolouring; 2 with vertex colours and lights; otherwise 1.
   U32 getPassCount() const override;
   void activate() override;
   void apply(S32 pass) override;
   void deactivate() override;
   void setParameter(U32 nameHash, const ShaderParamValue& value) override;
   bool getParameter(ShaderParamValue& value, U32 nameHash) const override;

   const ToonMaterial& getMaterial() const { return mMaterial; }
   const TextureRef& getDot3Texture() const { return mDot3Texture; }

   /// Needs multitexture and the combine and dot3 environments (fewer than
   /// three units is only reported); loads the default environment texture.
   static bool initFamily();
   static void terminateFamily();
   /// "<name without extension>_dot3.png".
   static std::string dot3Name(const char* textureName);
   /// The name relative to the user folder: no root, no "." or ".." parts,
   /// only letters, digits and "_-. " kept (others become "_"); empty when nothing is left.
   static std::string userFolderName(const std::string& name);

private:
   void buildDot3Texture();
   void setRecolourState() const;
   void setPlainState() const;
   void recolourPass(S32 pass) const;
   void plainPass(S32 pass) const;

   ToonShader* mOwner;
   ToonMaterial mMaterial;
   TextureRef mDot3Texture;
};
