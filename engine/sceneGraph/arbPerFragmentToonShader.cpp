/*
 * Draws toon-shaded surfaces with one vertex program shared by all instances and a separate
 * fragment program for each light count from 0 to MaxLights, all kept in gFamily. initFamily has
 * to succeed before anything is drawn. activate then sets the GL state the instances share, apply
 * prepares one instance's draw, and deactivate hands the pipeline back. Serials and last-shader
 * pointers record what the programs already hold, so apply can skip uploads that would change
 * nothing. Outlines come from drawing back faces as lines while front faces are filled.
 */
#include "sceneGraph/arbPerFragmentToonShader.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "platform/platformGL.h"
#include "platform/platformVideo.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/toonShader.h"
#include "sceneGraph/toonShaderPrograms.h"

namespace
{
/// A cached serial that matches nothing yet, so the first use always uploads.
constexpr U32 NotUploaded = 0xFFFFFFFFu;
// Four vectors describe a light. The order of the names below is the index order that uploadLights
// writes with.
constexpr U32 LightParts = 4;
const char* const LightPartNames[LightParts] = {
   "lights[%i].position_atten",
   "lights[%i].direction_insideCosAngle",
   "lights[%i].color_outsideCosAngle",
   "lights[%i].coeffPredicates",
};
} // namespace

// One fragment program, where its parameters live, and what was last uploaded to them. Local
// parameters belong to the program object, so a value sent to one program is absent from the
// others; that is why the serials are kept per record and not once for the family.
struct ARBPerFragmentToonShader::FragmentRecord
{
   GLProgram program;
   U32 lightCount = 0;
   const ProgramParameter* ambientLight = nullptr;
   const ProgramParameter* lights[ToonPrograms::MaxLights][LightParts] = {};
   const ProgramParameter* redColor = nullptr;
   const ProgramParameter* greenColor = nullptr;
   const ProgramParameter* blueColor = nullptr;
   const ProgramParameter* lineColor = nullptr;
   const ProgramParameter* envContribution = nullptr;
   const ProgramParameter* colorMatrix = nullptr;
   const ProgramSampler* baseTexture = nullptr;
   const ProgramSampler* toonTexture = nullptr;
   const ProgramSampler* envTexture = nullptr;
   U32 lightSerial = NotUploaded;
   U32 colorMatrixSerial = NotUploaded;
   // The instance whose material the program holds, or null before the first material upload.
   const ARBPerFragmentToonShader* lastShader = nullptr;
   // True while the three channel colours hold a material's own values instead of plain red, green
   // and blue.
   bool customColorsLoaded = false;
};

namespace
{
// State shared by all instances. Assigning a fresh Family resets every cached serial and pointer,
// which forces full uploads afterwards.
struct Family
{
   TextureRef toonRamp;
   TextureRef defaultEnv;
   GLProgram vertex;
   const ProgramParameter* useVertexColor = nullptr;
   const ProgramParameter* envTextureMatrix = nullptr;
   U32 envMatrixSerial = NotUploaded;
   const ARBPerFragmentToonShader* lastVertexColorShader = nullptr;
   // Indexed by light count, so there is one more record than MaxLights: entry 0 serves unlit
   // drawing.
   ARBPerFragmentToonShader::FragmentRecord fragments[ToonPrograms::MaxLights + 1];
   // The record whose program is bound now; null makes the next apply bind one.
   ARBPerFragmentToonShader::FragmentRecord* bound = nullptr;
   // Set when a draw with vertex colours may have changed the current GL colour, which apply must
   // put back before a draw without them.
   bool vertexColorLeft = false;
};

Family gFamily;

// The value goes to whichever program is bound to the entry's target, so the right program must be
// bound before this is called.
void upload(const ProgramParameter* entry, F32 x, F32 y, F32 z, F32 w)
{
   const F32 v[4] = {x, y, z, w};
   GL::ProgramLocalParameter4fvARB(entry->target, entry->index, v);
}

void uploadRows(const ProgramParameter* entry, const Matrix4F& m)
{
   // Rows 0 to 2 start at elements 0, 4 and 8 and fill three consecutive parameter indices; the
   // fourth row is not sent.
   for (U32 row = 0; row < 3; row++)
      GL::ProgramLocalParameter4fvARB(entry->target, entry->index + row, &m.m[4 * row]);
}

void activateUnit(U32 unit) { GLState::setActiveTextureUnit(GL_TEXTURE0_ARB + unit); }
void activateUnitOf(const ProgramSampler* sampler) { GLState::setActiveTextureUnit(sampler->unit); }

F32 cosDegrees(F32 degrees) { return F32(std::cos(F64(degrees) * M_DEG_TO_RAD_D)); }

// Needs lightCount set beforehand, since it decides which program text is searched and how many
// lights are looked up; entries of higher lights stay null. One missing name fails the whole
// program, which lets the upload code use the entries without null checks.
bool findFragmentEntries(ARBPerFragmentToonShader::FragmentRecord& r)
{
   const ToonPrograms::Program& text = ToonPrograms::fragmentProgram(r.lightCount);
   const ProgramParameter* p = text.parameters.data();
   const ProgramSampler* s = text.samplers.data();
   if (!ShaderManager::findParameter(r.ambientLight, p, "ambientLight"))
      return false;
   for (U32 i = 0; i < r.lightCount; i++)
      for (U32 part = 0; part < LightParts; part++)
         if (!ShaderManager::findParameter(r.lights[i][part], p, LightPartNames[part], S32(i)))
            return false;
   return ShaderManager::findParameter(r.redColor, p, "redColor") &&
          ShaderManager::findParameter(r.greenColor, p, "greenColor") &&
          ShaderManager::findParameter(r.blueColor, p, "blueColor") &&
          ShaderManager::findParameter(r.lineColor, p, "lineColor") &&
          ShaderManager::findParameter(r.envContribution, p, "envContribution") &&
          ShaderManager::findParameter(r.colorMatrix, p, "colorMatrix") &&
          ShaderManager::findSampler(r.baseTexture, s, "baseTexture") &&
          ShaderManager::findSampler(r.toonTexture, s, "toonTexture") &&
          ShaderManager::findSampler(r.envTexture, s, "envTexture");
}

void deleteFamilyProgram(GLProgram& program)
{
   // Name 0 means no program was created, so this can run on a partly built family, and a second
   // call does nothing.
   if (program.name)
      ShaderManager::deleteProgram(program.name);
   program.name = 0;
}
} // namespace

// ---- the family -------------------------------------------------------------------------

bool ARBPerFragmentToonShader::initFamily()
{
   Con::printf("  > Initializing ARB per-fragment toon shader.");
   const GLCapabilities& caps = gGLCapabilities;
   if (!caps.multitexture || !caps.vertexProgram || !caps.fragmentProgram || !caps.textureCubeMap)
   {
      Con::errorf("  ! Missing required extension(s).");
      return false;
   }
   gFamily = Family();
   gFamily.toonRamp = TextureRef("quorl/data/textures/toon", TextureType::Mesh, true);
   gFamily.toonRamp.setUseMipmaps(false);
   gFamily.defaultEnv = TextureRef("quorl/data/textures/env", TextureType::Mesh, true);

   const ToonPrograms::Program& vertex = ToonPrograms::vertexProgram();
   // A failure here or in the loop below returns with the programs made so far still in gFamily,
   // where terminateFamily finds and deletes them.
   if (!ShaderManager::createProgram(gFamily.vertex, vertex.target, vertex.text.c_str()) ||
       !ShaderManager::findParameter(gFamily.useVertexColor, vertex.parameters.data(), "useVertexColor") ||
       !ShaderManager::findParameter(gFamily.envTextureMatrix, vertex.parameters.data(), "envTextureMatrix"))
      return false;
   for (U32 n = 0; n <= ToonPrograms::MaxLights; n++)
   {
      FragmentRecord& record = gFamily.fragments[n];
      record.lightCount = n;
      const ToonPrograms::Program& fragment = ToonPrograms::fragmentProgram(n);
      if (!ShaderManager::createProgram(record.program, fragment.target, fragment.text.c_str()) ||
          !findFragmentEntries(record))
         return false;
   }
   return true;
}

void ARBPerFragmentToonShader::terminateFamily()
{
   Con::printf("  > Terminating ARB per-fragment toon shader.");
   // The programs go before the reset, because resetting gFamily forgets their names.
   deleteFamilyProgram(gFamily.vertex);
   for (FragmentRecord& record : gFamily.fragments)
      deleteFamilyProgram(record.program);
   gFamily = Family();
}

F32 ARBPerFragmentToonShader::outlineWidth(F32 lineWidth, U32 width, U32 height)
{
   // The width grows with the squared diagonal, relative to 1280 by 800. A lineWidth of 1 gives
   // 1.1 at that size and about 2.48 at 1920 by 1200; at 640 by 400 it comes to 0.275 and is
   // raised to 1. Results above 3 are cut to 3.
   const F32 diagonal = F32(width) * F32(width) + F32(height) * F32(height);
   const F32 reference = 1280.0f * 1280.0f + 800.0f * 800.0f;
   return std::clamp(lineWidth * 1.1f * diagonal / reference, 1.0f, 3.0f);
}

U32 ARBPerFragmentToonShader::getProgramName(U32 index)
{
   // Index 0 is the vertex program and index n is the fragment program for n - 1 lights, so index
   // 3 serves two lights. Past the last one the result is 0.
   if (index == 0)
      return gFamily.vertex.name;
   return index <= ToonPrograms::MaxLights + 1 ? gFamily.fragments[index - 1].program.name : 0;
}

// ---- the instance ---------------------------------------------------------------------------

ARBPerFragmentToonShader::ARBPerFragmentToonShader(ToonShader* owner) : mOwner(owner) {}

ARBPerFragmentToonShader* ARBPerFragmentToonShader::copyFor(ToonShader* owner) const
{
   // Only the material is carried over. The caller receives the new object and the responsibility
   // for it.
   ARBPerFragmentToonShader* copy = new ARBPerFragmentToonShader(owner);
   copy->mMaterial = mMaterial;
   return copy;
}

U32 ARBPerFragmentToonShader::getTypeId() const
{
   static const U32 id = ShaderManager::hashName("ARBPerFragmentToonShader");
   return id;
}

void ARBPerFragmentToonShader::setParameter(U32 nameHash, const ShaderParamValue& value)
{
   mMaterial.set(nameHash, value, true);
}

bool ARBPerFragmentToonShader::getParameter(ShaderParamValue& value, U32 nameHash) const
{
   return mMaterial.get(value, nameHash, true);
}

void ARBPerFragmentToonShader::activate()
{
   GL::Enable(GL_VERTEX_PROGRAM_ARB);
   GL::Enable(GL_FRAGMENT_PROGRAM_ARB);
   GL::BindProgramARB(GL_VERTEX_PROGRAM_ARB, gFamily.vertex.name);
   // Another shader may have bound its own fragment program since the last use, so the next apply
   // must bind again.
   gFamily.bound = nullptr;
   // Clockwise faces count as front and are filled, the others are drawn as lines. The polygon
   // offset below is enabled for lines alone, so it shifts the outline and leaves the filled
   // surface where it is.
   GL::FrontFace(GL_CW);
   GL::PolygonMode(GL_FRONT, GL_FILL);
   GL::PolygonMode(GL_BACK, GL_LINE);
   GL::PolygonOffset(ToonShader::getPolygonOffsetFactor(), ToonShader::getPolygonOffsetUnits());
   GL::Enable(GL_POLYGON_OFFSET_LINE);
   // Lets the vertex program give back faces a colour of their own, separate from the one for
   // front faces.
   GL::Enable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
   activateUnit(0);
   GL::Enable(GL_TEXTURE_2D);
   // The ramp is bound here once for all instances, while the base and environment textures are
   // bound per instance in setInstanceState. The fixed unit numbers must agree with the units of
   // the programs' samplers.
   activateUnit(2);
   bindToonTexture(GL_TEXTURE_2D, gFamily.toonRamp);
   GL::Enable(GL_TEXTURE_2D);
   activateUnit(1);
   GL::Enable(GL_TEXTURE_CUBE_MAP_ARB);
   activateUnit(0);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::Enable(GL_ALPHA_TEST);
   GL::DepthFunc(GL_LEQUAL);
   // Opaque black is the current colour that draws without vertex colours expect; apply restores
   // the same value.
   GL::Color4f(0, 0, 0, 1);
   gFamily.vertexColorLeft = false;
}

void ARBPerFragmentToonShader::apply(S32)
{
   const U32 cameraSerial = GLState::getCameraMatrixSerial();
   // The vertex program is shared, so one serial is enough: the matrix is sent again when the
   // camera serial has moved on.
   if (gFamily.envMatrixSerial != cameraSerial)
   {
      uploadRows(gFamily.envTextureMatrix, makeEnvironmentMatrix());
      gFamily.envMatrixSerial = cameraSerial;
   }
   if (gFamily.lastVertexColorShader != this)
   {
      upload(gFamily.useVertexColor, mMaterial.useVertexColors ? 1.0f : 0.0f, 0, 0, 0);
      gFamily.lastVertexColorShader = this;
   }

   const LightManager* lights = ShaderManager::getLightManager();
   const U32 selected = lights ? lights->getLightCount() : 0;
   // More lights than the programs support are clamped to the largest one. With MaxLights + 2
   // lights selected, the record for MaxLights is used and the last two are left out.
   FragmentRecord& record = gFamily.fragments[std::min(selected, ToonPrograms::MaxLights)];
   if (gFamily.bound != &record)
   {
      // This has to come before the uploads below, which write to the bound fragment program.
      GL::BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, record.program.name);
      gFamily.bound = &record;
   }
   // Without a light manager the serial is 0, which still differs from NotUploaded, so black
   // ambient light is uploaded on first use.
   const U32 lightSerial = lights ? lights->getLightSetSerial() : 0;
   if (record.lightSerial != lightSerial)
   {
      uploadLights(record);
      record.lightSerial = lightSerial;
   }
   if (record.colorMatrixSerial != ToonShader::getColorMatrixSerial())
   {
      uploadRows(record.colorMatrix, ToonShader::getColorMatrix());
      record.colorMatrixSerial = ToonShader::getColorMatrixSerial();
   }
   if (record.lastShader != this)
   {
      // uploadMaterial reads lastShader to see whether the program has held a material yet, so the
      // pointer is updated afterwards.
      uploadMaterial(record);
      record.lastShader = this;
   }
   // When the owner is already the current shader, its textures, blending and line settings are
   // still in place from the previous apply.
   if (ShaderManager::getCurrentShader() != static_cast<Shader*>(mOwner))
      setInstanceState();

   if (mMaterial.useVertexColors)
      gFamily.vertexColorLeft = true;
   else if (gFamily.vertexColorLeft)
   {
      GL::Color4f(0, 0, 0, 1);
      gFamily.vertexColorLeft = false;
   }
}

void ARBPerFragmentToonShader::deactivate()
{
   activateUnit(0);
   GL::Disable(GL_TEXTURE_2D);
   activateUnit(2);
   GL::Disable(GL_TEXTURE_2D);
   activateUnit(1);
   GL::Disable(GL_TEXTURE_CUBE_MAP_ARB);
   activateUnit(0);
   GL::Disable(GL_VERTEX_PROGRAM_ARB);
   GL::Disable(GL_FRAGMENT_PROGRAM_ARB);
   // From here on this also undoes what setInstanceState may have left behind: culling off, a wide
   // line, blending on and depth writes off.
   GL::Enable(GL_CULL_FACE);
   GL::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
   GL::Disable(GL_POLYGON_OFFSET_LINE);
   GL::LineWidth(1);
   GL::Disable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
   GL::Disable(GL_BLEND);
   GL::DepthMask(GL_TRUE);
   GL::Disable(GL_ALPHA_TEST);
}

void ARBPerFragmentToonShader::uploadLights(FragmentRecord& record) const
{
   // These values stand when there is no light manager: black ambient light and no lights.
   ColorF ambient{0, 0, 0, 1};
   ManagedLight* const* selected = nullptr;
   U32 count = 0;
   if (const LightManager* lights = ShaderManager::getLightManager())
      lights->getLights(ambient, selected, count);
   upload(record.ambientLight, ambient.red, ambient.green, ambient.blue, 0);
   // Both limits matter: lightCount bounds the parameter entries that were looked up, count bounds
   // the selected array.
   for (U32 i = 0; i < record.lightCount && i < count; i++)
   {
      const ManagedLight& light = *selected[i];
      // A radius of 0 would make the attenuation infinite; it is held at the smallest reach.
      const F32 radius = std::max(light.radius, LightManager::MinAttenuationRadius);
      const Point3F& p = light.viewPosition;
      const Point3F& axis = light.viewBasis[1];
      // The fourth component shrinks with the square of the radius: above the minimum, a radius of
      // 20 gives 4 / 400 = 0.01, and doubling it divides that by four.
      upload(record.lights[i][0], p.x, p.y, p.z, 4.0f / (radius * radius));
      // The inner cone is about two thirds of the spot angle. For 45 degrees it is about 30, so
      // the cosine here is about 0.866, while the outer one sent next is about 0.707; the inner
      // cosine is the larger.
      upload(record.lights[i][1], -axis.x, -axis.y, -axis.z, cosDegrees(light.spotAngle - 0.3333f * light.spotAngle));
      upload(record.lights[i][2], light.color.red, light.color.green, light.color.blue, cosDegrees(light.spotAngle));
      // The first component is set for vector lights alone and the third for spots alone; the
      // second and fourth are set for spots and for the remaining types.
      if (light.type == LightVector)
         upload(record.lights[i][3], 1, 0, 0, 0);
      else if (light.type == LightSpot)
         upload(record.lights[i][3], 0, 1, 1, 1);
      else
         upload(record.lights[i][3], 0, 1, 0, 1);
   }
}

void ARBPerFragmentToonShader::uploadMaterial(FragmentRecord& record) const
{
   const ToonMaterial& m = mMaterial;
   if (m.crapShader)
   {
      upload(record.redColor, m.redColor.red, m.redColor.green, m.redColor.blue, 0);
      upload(record.greenColor, m.greenColor.red, m.greenColor.green, m.greenColor.blue, 0);
      upload(record.blueColor, m.blueColor.red, m.blueColor.green, m.blueColor.blue, 0);
      record.customColorsLoaded = true;
   }
   else if (!record.lastShader || record.customColorsLoaded)
   {
      // Plain channel colours are sent on the program's first material or after custom ones;
      // otherwise it holds them already and the three uploads are saved.
      upload(record.redColor, 1, 0, 0, 0);
      upload(record.greenColor, 0, 1, 0, 0);
      upload(record.blueColor, 0, 0, 1, 0);
      record.customColorsLoaded = false;
   }
   upload(record.lineColor, m.lineColor.red, m.lineColor.green, m.lineColor.blue, 0);
   // The two weights add up to 1: a contribution of 0.25 is sent as 0.25 and 0.75.
   upload(record.envContribution, m.envContribution, 1 - m.envContribution, 0, 0);
}

// Relies on apply having bound a fragment record, because the texture units are read from
// gFamily.bound.
void ARBPerFragmentToonShader::setInstanceState() const
{
   const ToonMaterial& m = mMaterial;
   if (m.lineOn)
   {
      // The outline consists of back faces, so culling has to be off for it to appear; without an
      // outline, culling removes them.
      GL::Disable(GL_CULL_FACE);
      const Resolution screen = Video::getResolution();
      GL::LineWidth(outlineWidth(m.lineWidth, screen.w, screen.h));
   }
   else
      GL::Enable(GL_CULL_FACE);
   const FragmentRecord& record = *gFamily.bound;
   activateUnitOf(record.baseTexture);
   bindToonTexture(GL_TEXTURE_2D, m.baseTexture);
   TextureRef base = m.baseTexture;
   base.setAnisotropy(8, true);
   activateUnitOf(record.envTexture);
   bindToonTexture(GL_TEXTURE_CUBE_MAP_ARB, m.envOr(gFamily.defaultEnv));
   activateUnit(0);
   if (m.useBlending)
   {
      GL::Enable(GL_BLEND);
      // Blended surfaces are tested against depth but don't write it, so they don't hide what is
      // drawn behind them later.
      GL::DepthMask(GL_FALSE);
   }
   else
   {
      GL::Disable(GL_BLEND);
      GL::DepthMask(GL_TRUE);
   }
   // The alpha test stays enabled from activate, so the threshold does the switching. At 0 just
   // fully transparent fragments are dropped; at 0.5 those with an alpha of exactly 0.5 go too,
   // since the test is strictly greater.
   GL::AlphaFunc(GL_GREATER, m.useAlphaTest ? 0.5f : 0.0f);
}
