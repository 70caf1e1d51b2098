#include "sceneGraph/toonShader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/console.h"
#include "math/mMathFn.h"
#include "sceneGraph/arbPerFragmentToonShader.h"
#include "sceneGraph/fixedFunctionToonShader.h"

namespace
{
const ToonShader::Adjustment RestingIntensity = {1, 1, 1, 0, 0, 0, 0, 0};
const ToonShader::Adjustment RestingHue = {0, 0, 0, 0, 0, 0, 0, 0};

struct ColorState
{
   ToonShader::Adjustment values[ToonShader::AdjustedValueCount] = {RestingIntensity, RestingIntensity, RestingHue};
   Matrix4F matrix;
   U32 serial = 0;
   F32 offsetFactor = 0.0f;
   F32 offsetUnits = 200.0f;
};

ColorState gColor;

void advance(ToonShader::Adjustment& a, F32 dt)
{
   // One phase per frame: time left over when a phase ends is not carried on.
   if (a.rampTime > 0)
   {
      const F32 step = std::min(a.rampTime, dt);
      a.rampTime -= step;
      a.current += step * a.rampRate;
   }
   else if (a.holdTime > 0)
      a.holdTime -= std::min(dt, a.holdTime);
   else if (a.returnTime > 0)
   {
      const F32 step = std::min(dt, a.returnTime);
      a.returnTime -= step;
      a.current += step * a.returnRate;
   }
}

Matrix4F rows(const F32 (&r)[3][3])
{
   Matrix4F m;
   for (U32 i = 0; i < 3; i++)
      for (U32 j = 0; j < 3; j++)
         m(i, j) = r[i][j];
   return m;
}

ToonShader::AdjustedValue valueOfLetter(char letter)
{
   return letter == 's' ? ToonShader::Saturation : letter == 'h' ? ToonShader::Hue : ToonShader::Intensity;
}
} // namespace

// ---- the shader ------------------------------------------------------------------------

ToonShader::ToonShader()
{
   mFixedFunction = new FixedFunctionToonShader(this);
   if (ShaderManager::isPerFragmentAvailable())
      mPerFragment = new ARBPerFragmentToonShader(this);
}

ToonShader::~ToonShader()
{
   delete mFixedFunction;
   delete mPerFragment;
}

ToonShader::ToonShader(const ToonShader& other)
   : Shader(), mFixedFunction(other.mFixedFunction->copyFor(this)),
     mPerFragment(other.mPerFragment ? other.mPerFragment->copyFor(this) : nullptr)
{
}

Shader* ToonShader::clone() const { return new ToonShader(*this); }

U32 ToonShader::getTypeId() const
{
   static const U32 id = ShaderManager::hashName("ToonShader");
   return id;
}

Shader* ToonShader::getActive() const
{
   if (mPerFragment && ShaderManager::getShadingModeHint() == 1 && ShaderManager::isPerFragmentAvailable())
      return mPerFragment;
   return mFixedFunction;
}

U32 ToonShader::getPassCount() const { return getActive()->getPassCount(); }
void ToonShader::activate() { getActive()->activate(); }
void ToonShader::apply(S32 pass) { getActive()->apply(pass); }
void ToonShader::deactivate() { getActive()->deactivate(); }

void ToonShader::setParameter(U32 nameHash, const ShaderParamValue& value)
{
   mFixedFunction->setParameter(nameHash, value);
   if (mPerFragment)
      mPerFragment->setParameter(nameHash, value);
}

bool ToonShader::getParameter(ShaderParamValue& value, U32 nameHash) const
{
   if (mFixedFunction->getParameter(value, nameHash))
      return true;
   return mPerFragment && mPerFragment->getParameter(value, nameHash);
}

// ---- the family --------------------------------------------------------------------------

bool ToonShader::initFamily()
{
   Con::printf("Initializing toon shader:");
   if (!FixedFunctionToonShader::initFamily())
   {
      FixedFunctionToonShader::terminateFamily();
      return false;
   }
   const bool perFragment = ARBPerFragmentToonShader::initFamily();
   ShaderManager::setPerFragmentAvailable(perFragment);
   if (!perFragment)
      ARBPerFragmentToonShader::terminateFamily();
   return true;
}

void ToonShader::terminateFamily()
{
   Con::printf("Terminating toon shader:");
   FixedFunctionToonShader::terminateFamily();
   if (ShaderManager::isPerFragmentAvailable())
      ARBPerFragmentToonShader::terminateFamily();
   ShaderManager::setPerFragmentAvailable(false);
}

// ---- colour adjustment ---------------------------------------------------------------------

void ToonShader::startAdjustment(AdjustedValue which, F32 target, F32 rampTime, F32 holdTime, F32 returnTime)
{
   Adjustment& a = gColor.values[which];
   a.target = target;
   a.rampTime = rampTime;
   a.rampRate = rampTime != 0 ? (target - a.current) / rampTime : 0;
   a.holdTime = holdTime;
   a.returnTime = returnTime;
   a.returnRate = returnTime != 0 ? (a.normal - target) / returnTime : 0;
}

void ToonShader::setNormal(AdjustedValue which, F32 value)
{
   gColor.values[which] = {value, value, value, 0, 0, 0, 0, 0};
}

const ToonShader::Adjustment& ToonShader::getAdjustment(AdjustedValue which) { return gColor.values[which]; }

void ToonShader::updateColorAdjustment(F32 dt)
{
   for (Adjustment& a : gColor.values)
      advance(a, dt);
   gColor.matrix = buildColorMatrix(gColor.values[Intensity].current, gColor.values[Saturation].current,
                                    gColor.values[Hue].current);
   gColor.serial++;
}

void ToonShader::resetColorAdjustment()
{
   gColor.values[Intensity] = RestingIntensity;
   gColor.values[Saturation] = RestingIntensity;
   gColor.values[Hue] = RestingHue;
   gColor.matrix = Matrix4F();
   gColor.serial++;
}

const Matrix4F& ToonShader::getColorMatrix() { return gColor.matrix; }
U32 ToonShader::getColorMatrixSerial() { return gColor.serial; }

Matrix4F ToonShader::buildColorMatrix(F32 intensity, F32 saturation, F32 hue)
{
   // Luminance weights of the saturation step.
   const F32 wr = 0.3086f, wg = 0.6094f, wb = 0.082f;
   const F32 u = 1 - saturation;
   const Matrix4F saturate = rows({{saturation + wr * u, wg * u, wb * u},
                                   {wr * u, saturation + wg * u, wb * u},
                                   {wr * u, wg * u, saturation + wb * u}});
   // The hue turns about the grey axis (1, 1, 1), taken without normalising.
   const F64 a = hue * 0.017453292519943295;
   const F32 s = F32(std::sin(a / 2)), c = F32(std::cos(a / 2));
   const F32 p = 2 * s * s + 2 * c * s, q = 2 * s * s - 2 * c * s, d = 1 - 4 * s * s;
   const Matrix4F turn = rows({{d, p, q}, {q, d, p}, {p, q, d}});

   Matrix4F m;
   m.mulScale({intensity, intensity, intensity});
   MathRoutines::multiplyMatrices(m, saturate, m);
   MathRoutines::multiplyMatrices(m, turn, m);
   return m;
}

void ToonShader::setPolygonOffset(F32 factor, F32 units)
{
   gColor.offsetFactor = factor;
   gColor.offsetUnits = units;
}

F32 ToonShader::getPolygonOffsetFactor() { return gColor.offsetFactor; }
F32 ToonShader::getPolygonOffsetUnits() { return gColor.offsetUnits; }

// ---- script functions ---------------------------------------------------------------------

namespace
{
F32 number(const char* text) { return F32(std::atof(text)); }

void startFromArguments(char letter, const char** argv)
{
   ToonShader::startAdjustment(valueOfLetter(letter), number(argv[1]), number(argv[2]), number(argv[3]),
                               number(argv[4]));
}
} // namespace

ConsoleFunction(setToonShaderPolygonOffset, void, 3, 3, "(factor, units) The offset of the toon outline lines.")
{
   ToonShader::setPolygonOffset(number(argv[1]), number(argv[2]));
}

ConsoleFunction(setToonShaderNormalIntensity, void, 2, 2, "(value) The resting intensity.")
{
   ToonShader::setNormal(ToonShader::Intensity, number(argv[1]));
}

ConsoleFunction(setToonShaderIntensity, void, 5, 5, "(target, rampTime, holdTime, returnTime) An intensity change.")
{
   startFromArguments('i', argv);
}

ConsoleFunction(setToonShaderNormalSaturation, void, 2, 2, "(value) The resting saturation.")
{
   ToonShader::setNormal(ToonShader::Saturation, number(argv[1]));
}

ConsoleFunction(setToonShaderSaturation, void, 5, 5, "(target, rampTime, holdTime, returnTime) A saturation change.")
{
   startFromArguments('s', argv);
}

ConsoleFunction(setToonShaderNormalHue, void, 2, 2, "(degrees) The resting hue.")
{
   ToonShader::setNormal(ToonShader::Hue, number(argv[1]));
}

ConsoleFunction(setToonShaderHue, void, 5, 5, "(target, rampTime, holdTime, returnTime) A hue change in degrees.")
{
   startFromArguments('h', argv);
}
