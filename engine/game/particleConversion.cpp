// convertParticleSystems: a content author's tool that writes every emitter
// block of the engine's particles (game/engineParticleEmitter.h) as blocks
// of the game's own particles (game/particleEmitter.h, game/particleSprite.h)
// to "quorl/server/newparticles.cs". Each old emitter block E becomes a
// NewParticleEmitterDataBlock of E's name and each of its first four
// particle blocks P a SpriteParticleDataBlock "E_P", written before the
// emitter block that names it. The new blocks exist only for the write;
// the file's writer escapes every value (texture names may have come from
// a server), so a quote or a semicolon in one stays text when it runs.
#include <string>

#include "console/console.h"
#include "game/engineParticleEmitter.h"
#include "game/particleEmitter.h"
#include "game/particleSprite.h"
#include "sim/simBase.h"

namespace
{
constexpr const char* ConvertedFile = "quorl/server/newparticles.cs";

/// A block's name, or its id as text when it has none.
std::string nameOrId(const SimObject* object)
{
   return object->getName() ? object->getName() : std::string(object->getIdString());
}

/// The sprite block of particle P as emitter E released it.
SpriteParticleDataBlock* spriteFrom(const ParticleEmitterData& e, const ParticleData& p)
{
   SpriteParticleDataBlock* s = new SpriteParticleDataBlock;
   s->lifetime = p.lifetimeMS;
   s->lifetimeVariance = p.lifetimeVarianceMS;
   s->ejectionVelocity = e.ejectionVelocity;
   s->ejectionVelocityVariance = e.velocityVariance;
   s->period = e.ejectionPeriodMS;
   s->periodVariance = e.periodVarianceMS;
   s->particlesPerPeriod = e.particlesPerPeriod;
   s->phi = e.phi;
   s->phiVariance = e.phiVariance;
   s->theta = e.theta;
   s->thetaVariance = e.thetaVariance;
   s->rho = e.ejectionOffset;
   s->rhoVariance = e.ejectionOffsetVariance;
   s->gravity = p.gravityCoefficient;
   s->drag = p.dragCoefficient;
   s->wind = p.windCoefficient;
   for (U32 k = 0; k < ParticleData::KeyCount; k++)
   {
      s->time[k] = p.times[k];
      s->sizeX[k] = s->sizeY[k] = s->sizeZ[k] = p.sizes[k];
      s->velocity[k] = p.constantAcceleration;
      s->spinRate[k] = p.spinSpeed;
      s->color[k] = p.colors[k];
   }
   s->sizeVariance = p.sizeVariance;
   // The old random addition is spread evenly over [min, max]: the new
   // symmetric spread takes its half width.
   s->spinRateVariance = (p.spinRandomMax - p.spinRandomMin) / 2;
   s->inheritedVelocityFactor = p.inheritedVelFactor;
   s->allowLighting = p.allowLighting;
   s->randomInitialSpin = p.randomInitialSpin;
   s->orientOnVelocity = e.orientOnVelocity;
   s->emitOnCreation = e.initialParticleCount != 0;
   s->lockScaleToX = true;
   s->batchedRender = true;
   s->hasTransparency = true;
   for (U32 i = 0; i < SpriteParticleDataBlock::Textures; i++)
      s->textureName[i] = p.animTexName[i] ? p.animTexName[i] : StringTable::EmptyString;
   s->animateTexture = p.animateTexture;
   s->animationRate = p.framesPerSec;
   s->randomTexture = p.randomTexture;
   s->inverseAlpha = p.useInvAlpha;
   s->billboard = !e.orientParticles;
   return s;
}

/// E's blocks into group: its sprite blocks, then the emitter block naming them.
void convertEmitter(const ParticleEmitterData& e, SimGroup& group)
{
   NewParticleEmitterDataBlock* n = new NewParticleEmitterDataBlock;
   const std::string emitterName = nameOrId(&e);
   n->assignName(emitterName.c_str());
   n->lifetime = e.lifetimeMS;
   for (U32 i = 0; i < NewParticleEmitterDataBlock::Slots && i < e.dataBlocks.size(); i++)
   {
      const ParticleData& p = *e.dataBlocks[i];
      n->name[i] = StringTable::insert((emitterName + "_" + nameOrId(&p)).c_str());
      SpriteParticleDataBlock* s = spriteFrom(e, p);
      s->assignName(n->name[i]);
      group.addObject(s);
   }
   group.addObject(n);
}
} // namespace

ConsoleFunction(convertParticleSystems, void, 1, 1,
                "Writes the engine particles' emitter blocks as blocks of the game's particles.")
{
   // Not registered: nothing of it reaches the simulation.
   SimGroup group;
   SimGroup* blocks = Sim::getDataBlockGroup();
   for (U32 i = 0; i < blocks->size(); i++)
      if (const ParticleEmitterData* e = dynamic_cast<const ParticleEmitterData*>(blocks->at(i)))
         convertEmitter(*e, group);
   if (!group.saveToFile(ConvertedFile, false, true, true))
      Con::errorf("convertParticleSystems: could not write %s", ConvertedFile);
}
