/*
 * Draws toon materials with three texture units that are set up at activation and then adjusted
 * per instance and per pass. Activation saves the unit-1 texture matrix and installs the
 * combiners, apply brings the environment matrix, the instance state and the pass state up to
 * date, and deactivation restores the matrix and switches the features off. The instances share
 * one family record, which caches what was last loaded. Recolouring materials also need a derived
 * texture, which is prepared when a parameter changes and not while drawing. Helpers leave unit 0
 * active and the modelview matrix mode set, and later code relies on that.
 */
#include "sceneGraph/fixedFunctionToonShader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "console/console.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "platform/platformFile.h"
#include "platform/platformGL.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/toonShader.h"

namespace
{
// Marks the environment matrix as not loaded, so that the next apply loads it.
constexpr U32 NotUploaded = 0xFFFFFFFFu;

struct Family
{
   TextureRef defaultEnv;
   // The camera serial for which unit 1's texture matrix was loaded.
   U32 envMatrixSerial = NotUploaded;
   // True after an instance with vertex colours was applied, when the current GL colour can no
   // longer be relied on.
   bool vertexColorLeft = false;
};

Family gFamily;

const F32 Black[4] = {0, 0, 0, 1};
const F32 White[4] = {1, 1, 1, 1};

void activateUnit(U32 unit) { GLState::setActiveTextureUnit(GL_TEXTURE0_ARB + unit); }

void envi(GLenum pname, GLint value) { GL::TexEnvi(GL_TEXTURE_ENV, pname, value); }

void envColor(F32 r, F32 g, F32 b, F32 a)
{
   const F32 color[4] = {r, g, b, a};
   GL::TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
}

/// The alpha of a unit passes the previous unit's alpha on.
void alphaFromPrevious()
{
   envi(GL_COMBINE_ALPHA_ARB, GL_REPLACE);
   envi(GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
   envi(GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
}

// Blended surfaces are still depth tested but write no depth, so they do not hide what is drawn
// behind them later.
void setBlending(bool blend)
{
   if (blend)
   {
      GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      GL::Enable(GL_BLEND);
      GL::DepthMask(GL_FALSE);
   }
   else
   {
      GL::Disable(GL_BLEND);
      GL::DepthMask(GL_TRUE);
   }
}

void installLights()
{
   if (LightManager* lights = ShaderManager::getLightManager())
      lights->installGLLights();
   GL::Enable(GL_LIGHTING);
}

// Works on the active unit. All three coordinates are generated because a cube map is looked up by
// a direction, not by a 2D position.
void setTexGen(bool on)
{
   const GLenum coords[3] = {GL_S, GL_T, GL_R};
   const GLenum gens[3] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
   for (U32 i = 0; i < 3; i++)
   {
      if (on)
      {
         GL::TexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
         GL::Enable(gens[i]);
      }
      else
         GL::Disable(gens[i]);
   }
}

/// A picture the dot3 combiner reads as signed: v / 2 + 127 per colour byte, alpha kept.
GBitmap* remapForDot3(const GBitmap& base)
{
   const U32 width = std::max(base.getWidth(), 1u), height = std::max(base.getHeight(), 1u);
   GBitmap* out = new GBitmap(width, height, false, TextureFormat::RGBA);
   for (U32 y = 0; y < height; y++)
      for (U32 x = 0; x < width; x++)
      {
         ColorI c;
         if (!base.getPixelColor(x, y, c))
         {
            RefCountedObj::Release(out);
            return nullptr;
         }
         // The integer halving maps 0 to 127 and 255 to 254, so the sum always fits a byte and
         // black lands near 0.5, which the dot3 combiner reads as zero.
         out->setPixelColor(x, y, ColorI{U8(c.red / 2 + 127), U8(c.green / 2 + 127), U8(c.blue / 2 + 127), c.alpha});
      }
   return out;
}

std::string userFolderPath(const std::string& relative)
{
   return std::string(Platform::getUserDataDirectory()) + "/" + relative;
}

// Returns a new bitmap that the caller must release or hand on, or null when the name is empty or
// the file cannot be opened or decoded.
GBitmap* readUserFolderPng(const std::string& relative)
{
   FileStream stream;
   if (relative.empty() || !stream.open(userFolderPath(relative).c_str(), File::FileRead))
      return nullptr;
   GBitmap* bitmap = new GBitmap;
   if (BitmapReadPng(*bitmap, stream))
      return bitmap;
   RefCountedObj::Release(bitmap);
   return nullptr;
}

bool writeUserFolderPng(const GBitmap& bitmap, const std::string& relative)
{
   if (relative.empty() || !Platform::createPath(relative.c_str()))
      return false;
   FileStream stream;
   return stream.open(userFolderPath(relative).c_str(), File::FileWrite) && bitmap.writePNG(stream);
}
} // namespace

// ---- the family -------------------------------------------------------------------------

bool FixedFunctionToonShader::initFamily()
{
   Con::printf("  > Initializing fixed-function toon shader.");
   const GLCapabilities& caps = gGLCapabilities;
   if (!caps.multitexture || !caps.textureEnvCombine || !caps.textureEnvDot3)
   {
      Con::errorf("  ! Missing required extension(s).");
      return false;
   }
   if (caps.maxTextureUnits < 3)
      Con::errorf("  ! Not enough texture units, 3 required.");
   // Starting from a fresh record also forgets any matrix serial and colour flag from an earlier
   // initialisation.
   gFamily = Family();
   gFamily.defaultEnv = TextureRef("quorl/data/textures/env", TextureType::Mesh, true);
   return true;
}

void FixedFunctionToonShader::terminateFamily()
{
   Con::printf("  > Terminating fixed-function toon shader.");
   gFamily = Family();
}

// A null name counts as empty and gives just the suffix.
std::string FixedFunctionToonShader::dot3Name(const char* textureName)
{
   std::string name = textureName ? textureName : "";
   const size_t dot = name.rfind('.');
   if (dot != std::string::npos)
      name.erase(dot);
   return name + "_dot3.png";
}

// Each part is checked when its separator is reached, so "../a:b//c.png" becomes "a_b/c.png": the
// parent part and the empty part are dropped and the colon is replaced.
std::string FixedFunctionToonShader::userFolderName(const std::string& name)
{
   std::string out, part;
   auto endPart = [&]() {
      if (!part.empty() && part != "." && part != "..")
         out += (out.empty() ? "" : "/") + part;
      part.clear();
   };
   for (char c : name)
   {
      if (c == '/' || c == '\\')
         endPart();
      else
         part += (std::isalnum(U8(c)) || std::strchr("_-. ", c)) ? c : '_';
   }
   // The last part has no separator behind it and must be closed here, or the file name would be
   // lost.
   endPart();
   return out;
}

// ---- the instance ---------------------------------------------------------------------------

FixedFunctionToonShader::FixedFunctionToonShader(ToonShader* owner) : mOwner(owner) {}

FixedFunctionToonShader* FixedFunctionToonShader::copyFor(ToonShader* owner) const
{
   FixedFunctionToonShader* copy = new FixedFunctionToonShader(owner);
   copy->mMaterial = mMaterial;
   // Passing the derived texture on spares the copy from building it again.
   copy->mDot3Texture = mDot3Texture;
   return copy;
}

U32 FixedFunctionToonShader::getTypeId() const
{
   static const U32 id = ShaderManager::hashName("FixedFunctionToonShader");
   return id;
}

U32 FixedFunctionToonShader::getPassCount() const
{
   if (mMaterial.crapShader)
      return 3;
   const LightManager* lights = ShaderManager::getLightManager();
   // plainPass asks for this count again in pass 0, so the lights must not change between counting
   // the passes and drawing them.
   return mMaterial.useVertexColors && lights && !lights->hasNoLights() ? 2 : 1;
}

void FixedFunctionToonShader::setParameter(U32 nameHash, const ShaderParamValue& value)
{
   // The base texture and the recolour switch can arrive in either order; whichever completes the
   // pair builds the derived texture.
   const ToonMaterial::Field field = mMaterial.set(nameHash, value, false);
   if (field == ToonMaterial::FieldBaseTexture && mMaterial.crapShader)
      buildDot3Texture();
   else if (field == ToonMaterial::FieldCrapShader && mMaterial.crapShader && mMaterial.baseTexture)
      buildDot3Texture();
}

bool FixedFunctionToonShader::getParameter(ShaderParamValue& value, U32 nameHash) const
{
   return mMaterial.get(value, nameHash, false);
}

// Tries the cheapest source first: a texture file of the derived name, then a copy saved in the
// user folder, and only then a pixel-by-pixel remap of the base bitmap, which is saved for later
// runs.
void FixedFunctionToonShader::buildDot3Texture()
{
   if (!mMaterial.baseTexture)
   {
      Con::errorf("FixedFunctionToonShader base texture is not valid.");
      return;
   }
   const TextureObject* base = mMaterial.baseTexture.getObject();
   const std::string name = dot3Name(base->name);
   // The derived texture follows the base texture in having mipmaps or not.
   const TextureType type = base->mipmapped ? TextureType::Mesh : TextureType::Bitmap;
   if (mDot3Texture.setFromFile(name.c_str(), type, false))
      return;
   const std::string saved = userFolderName(name);
   if (GBitmap* bitmap = readUserFolderPng(saved))
   {
      mDot3Texture.setFromBitmap(name.c_str(), bitmap, type, false);
      return;
   }
   const GBitmap* source = mMaterial.baseTexture.getBitmap();
   GBitmap* remapped = source ? remapForDot3(*source) : nullptr;
   // Null here means either that the base texture has no bitmap or that one of its pixels could
   // not be read.
   if (!remapped)
   {
      Con::errorf("FixedFunctionToonShader base texture is not valid.");
      return;
   }
   if (!writeUserFolderPng(*remapped, saved))
      Con::warnf("FixedFunctionToonShader could not save %s; it is made again next time.", name.c_str());
   mDot3Texture.setFromBitmap(name.c_str(), remapped, type, false);
}

void FixedFunctionToonShader::activate()
{
   // Texture matrix stacks belong to a unit, so this push and the pop in deactivate must both
   // happen with unit 1 active.
   activateUnit(1);
   GLState::setMatrixMode(GL_TEXTURE);
   GLState::pushMatrix();
   activateUnit(0);
   GLState::setMatrixMode(GL_MODELVIEW);
   GL::FrontFace(GL_CW);
   GL::Enable(GL_CULL_FACE);
   // Lighting needs unit normals, and a scaled modelview matrix would otherwise change their
   // length.
   GL::Enable(GL_NORMALIZE);
   GL::Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, Black);
   GL::Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, Black);
   // With a white material and no emission or specular, the primary colour holds only the light,
   // and the textures supply the surface colour.
   GL::Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, White);
   GL::Enable(GL_TEXTURE_2D);

   // Unit 1: the unit-0 colour mixed with the reflection by the constant alpha.
   activateUnit(1);
   // Interpolation gives source 0 x a + source 1 x (1 - a). With a constant alpha of 0.25 the
   // result is a quarter reflection and three quarters unit-0 colour.
   envi(GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
   envi(GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
   envi(GL_SOURCE0_RGB_ARB, GL_TEXTURE);
   envi(GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
   envi(GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
   envi(GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
   envi(GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB);
   envi(GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA);
   alphaFromPrevious();
   setTexGen(true);
   GL::Enable(GL_TEXTURE_CUBE_MAP_ARB);

   // Unit 2: times the primary (lit or vertex) colour.
   activateUnit(2);
   envi(GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
   envi(GL_COMBINE_RGB_ARB, GL_MODULATE);
   envi(GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
   envi(GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
   envi(GL_SOURCE1_RGB_ARB, GL_PRIMARY_COLOR_ARB);
   envi(GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
   alphaFromPrevious();
   // This combiner reads no texture, but a unit takes part only with a texture target enabled.
   // That is why the instance state binds a texture here too.
   GL::Enable(GL_TEXTURE_2D);

   activateUnit(0);
   // Later passes draw the same geometry again at the same depth, so equal depths must pass.
   GL::DepthFunc(GL_LEQUAL);
   GL::Enable(GL_ALPHA_TEST);
   GL::Color4f(0, 0, 0, 1);
   gFamily.vertexColorLeft = false;
}

void FixedFunctionToonShader::apply(S32 pass)
{
   const U32 cameraSerial = GLState::getCameraMatrixSerial();
   // The reflection matrix depends on the camera, so one load serves all instances until the
   // camera serial changes.
   if (gFamily.envMatrixSerial != cameraSerial)
   {
      activateUnit(1);
      GLState::setMatrixMode(GL_TEXTURE);
      GLState::loadMatrix(makeEnvironmentMatrix());
      activateUnit(0);
      GLState::setMatrixMode(GL_MODELVIEW);
      gFamily.envMatrixSerial = cameraSerial;
   }
   // Instance state is skipped while the owner is already the current shader; the pass state below
   // is set every time.
   if (ShaderManager::getCurrentShader() != static_cast<Shader*>(mOwner))
   {
      if (mMaterial.crapShader)
         setRecolourState();
      else
         setPlainState();
   }
   if (mMaterial.crapShader)
      recolourPass(pass);
   else
      plainPass(pass);

   // Drawing with a colour array leaves the current GL colour undefined, so the next instance
   // without vertex colours sets it back to opaque black.
   if (mMaterial.useVertexColors)
      gFamily.vertexColorLeft = true;
   else if (gFamily.vertexColorLeft)
   {
      GL::Color4f(0, 0, 0, 1);
      gFamily.vertexColorLeft = false;
   }
}

void FixedFunctionToonShader::setRecolourState() const
{
   installLights();
   activateUnit(0);
   envi(GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
   // The dot product is 4 x the sum of (texel - 0.5) x (constant - 0.5) over the three channels,
   // written to red, green and blue alike.
   envi(GL_COMBINE_RGB_ARB, GL_DOT3_RGB_ARB);
   envi(GL_SOURCE0_RGB_ARB, GL_TEXTURE);
   envi(GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
   envi(GL_SOURCE1_RGB_ARB, GL_CONSTANT_ARB);
   envi(GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
   envi(GL_COMBINE_ALPHA_ARB, GL_REPLACE);
   envi(GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
   envi(GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
   bindToonTexture(GL_TEXTURE_2D, mDot3Texture);
   TextureRef(mDot3Texture).setAnisotropy(1, true);
   activateUnit(1);
   // Unit 1 reads only the alpha of this constant, as its mixing weight.
   envColor(0, 0, 0, mMaterial.envContribution);
   bindToonTexture(GL_TEXTURE_CUBE_MAP_ARB, mMaterial.envOr(gFamily.defaultEnv));
   TextureRef(mMaterial.envTexture).setAnisotropy(1, true);
   activateUnit(2);
   bindToonTexture(GL_TEXTURE_2D, mDot3Texture);
   activateUnit(0);
   setBlending(mMaterial.useBlending);
   // A threshold of 0 drops only fully transparent fragments, while 0.5 cuts the picture out at
   // half alpha.
   GL::AlphaFunc(GL_GREATER, mMaterial.useAlphaTest ? 0.5f : 0.0f);
}

void FixedFunctionToonShader::setPlainState() const
{
   activateUnit(0);
   envi(GL_TEXTURE_ENV_MODE, GL_REPLACE);
   bindToonTexture(GL_TEXTURE_2D, mMaterial.baseTexture);
   TextureRef(mMaterial.baseTexture).setAnisotropy(1, true);
   activateUnit(1);
   envColor(0, 0, 0, mMaterial.envContribution);
   bindToonTexture(GL_TEXTURE_CUBE_MAP_ARB, mMaterial.envOr(gFamily.defaultEnv));
   activateUnit(2);
   bindToonTexture(GL_TEXTURE_2D, mMaterial.baseTexture);
   activateUnit(0);
   GL::AlphaFunc(GL_GREATER, mMaterial.useAlphaTest ? 0.5f : 0.0f);
   // A recolouring instance drawn before leaves only blue and alpha writable after its last pass,
   // so the full mask is set again here.
   GL::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Each pass computes one output channel as texel red x redColor + texel green x greenColor + texel
// blue x blueColor, taking that channel of the three colours. If redColor.red is 0.8, the constant
// is 0.9, and a full red texel gives about 4 x 0.5 x 0.4 = 0.8 in the red pass.
void FixedFunctionToonShader::recolourPass(S32 pass) const
{
   const U32 c = U32(std::clamp(pass, 0, 2));
   const auto channel = [c](const ColorF& color) {
      const F32 v = c == 0 ? color.red : c == 1 ? color.green : color.blue;
      return 0.5f * v + 0.5f;
   };
   activateUnit(0);
   envColor(channel(mMaterial.redColor), channel(mMaterial.greenColor), channel(mMaterial.blueColor), 1);
   // The dot product fills all three colour channels, so the mask keeps this pass from overwriting
   // the other two.
   GL::ColorMask(c == 0, c == 1, c == 2, GL_TRUE);
   // Without blending only the first channel's pass writes depth.
   if (!mMaterial.useBlending && c == 0)
      GL::DepthMask(GL_TRUE);
   else if (!mMaterial.useBlending && c == 1)
      GL::DepthMask(GL_FALSE);
}

void FixedFunctionToonShader::plainPass(S32 pass) const
{
   if (pass == 0)
   {
      // Lights are needed for the lit first pass of two, and for materials without vertex colours,
      // whose primary colour comes from lighting alone.
      if (getPassCount() == 2 || !mMaterial.useVertexColors)
         installLights();
      else
         GL::Disable(GL_LIGHTING); // no lights: the vertex colours are the primary colour
      // Set in every first pass, because the additive pass of the draw before changed the blend
      // function and perhaps the depth mask.
      setBlending(mMaterial.useBlending);
      return;
   }
   // The vertex-colour pass is added onto the lit first pass.
   GL::Disable(GL_LIGHTING);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE);
   if (!mMaterial.useBlending)
   {
      // A blending material already has both settings from pass 0; an opaque one needs them only
      // for this added pass.
      GL::Enable(GL_BLEND);
      GL::DepthMask(GL_FALSE);
   }
}

void FixedFunctionToonShader::deactivate()
{
   GL::Disable(GL_LIGHTING);
   activateUnit(0);
   GL::Disable(GL_TEXTURE_2D);
   activateUnit(1);
   GLState::setMatrixMode(GL_TEXTURE);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   // The pop dropped the environment matrix: the next activation loads it again.
   gFamily.envMatrixSerial = NotUploaded;
   // Unit 1 is still active here, and coordinate generation and the cube map must be switched off
   // on that unit.
   setTexGen(false);
   GL::Disable(GL_TEXTURE_CUBE_MAP_ARB);
   activateUnit(2);
   GL::Disable(GL_TEXTURE_2D);
   activateUnit(0);
   // The last recolouring pass leaves red and green masked off, which would spoil whatever is
   // drawn next.
   GL::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::Disable(GL_BLEND);
   GL::DepthMask(GL_TRUE);
   GL::Disable(GL_ALPHA_TEST);
   GL::Disable(GL_NORMALIZE);
}
