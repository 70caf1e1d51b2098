// The engine particles' drawing over the recording GL table: animated and
// random textures, blend switches only between differing neighbours, lit
// mode and its combiners only when a particle allows lighting, camera-facing
// and oriented quads, and the GUI's screen quads.
#include <algorithm>
#include <cmath>

#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "engineParticleTestSupport.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"

namespace
{
using namespace engineParticleTest;

// Tests set particle fields by hand and then draw, without advancing time, so each recorded call
// follows from the values the test wrote.
class EngineParticleRenderTest : public EngineParticleTest
{
protected:
   void SetUp() override
   {
      EngineParticleTest::SetUp();
      // Set explicitly so that the combiner expectations do not depend on what the capability held
      // before.
      gGLCapabilities.textureEnvCombine = true;
      // The camera at the origin looking along +y: camera and world axes agree.
      SceneStateSetup setup;
      setup.cameraPosition = {0, 0, 0};
      state.reset(setup);
      GLState::setMatrixMode(GL_MODELVIEW);
      // With an identity modelview, recorded vertices can be compared directly with world
      // positions.
      GLState::loadIdentity();
   }

   /// An emitter holding count particles at point, each of data.
   ParticleEmitter* emitterWith(U32 count, ParticleData* data, const std::string& emitterBody = "",
                                bool guiMode = false, const Point3F& point = {0, 5, 0})
   {
      // The serial number keeps block names distinct when one test makes several emitters.
      ParticleEmitterData* emitter =
         emitterData(("Draws" + std::to_string(mSerial++)).c_str(), data->getName(), emitterBody);
      if (!emitter)
         return nullptr;
      ParticleEmitter* e = makeEmitter(emitter, guiMode);
      // A speed of zero leaves the particles exactly at point.
      e->emitBurst(point, {0, 0, 1}, 0, {}, count);
      // Size 2 makes a quad reach one unit to each side of its centre, which keeps the expected
      // corners simple.
      for (Particle* p = e->getParticles(); p; p = p->next)
         p->size = 2;
      return e;
   }

   // Keeps the emitter's list order, which is also the order of drawing that the neighbour tests
   // rely on. The pointers last only while the particles live.
   std::vector<Particle*> particles(ParticleEmitter* e)
   {
      std::vector<Particle*> list;
      for (Particle* p = e->getParticles(); p; p = p->next)
         list.push_back(p);
      return list;
   }

   /// The textures bound on unit 0 (glBindTexture of GL_TEXTURE_2D) while drawing.
   static std::vector<GLuint> boundTextures()
   {
      std::vector<GLuint> names;
      for (const GLCall& call : GLRecorder::callsTo("glBindTexture"))
         names.push_back(GLuint(call.args[1]));
      return names;
   }

   static std::vector<Point3F> vertices()
   {
      std::vector<Point3F> points;
      for (const GLCall& call : GLRecorder::callsTo("glVertex3fv"))
      {
         const std::vector<F32> v = call.floats();
         points.push_back({v[0], v[1], v[2]});
      }
      return points;
   }

   // Clears the recording first, so counts and lists cover this one draw only.
   void draw(ParticleEmitter* e)
   {
      GLRecorder::clear();
      e->renderObject(&state, nullptr);
   }

   SceneState state;
   int mSerial = 0;
};

TEST_F(EngineParticleRenderTest, AnAnimatedTextureShowsEachFrameForItsTimeThenStartsOver)
{
   for (const char* name : {"epr/f0", "epr/f1", "epr/f2"})
      registerTexture(name);
   // Ten frames a second gives each texture 100 ms, and the three of them repeat every 300 ms.
   ParticleData* data = particle("Flicker", "animateTexture = true; framesPerSec = 10; textureName = \"epr/f0\";"
                                            "animTexName[1] = \"epr/f1\"; animTexName[2] = \"epr/f2\";");
   ASSERT_NE(data, nullptr);
   ParticleEmitter* e = emitterWith(1, data);
   ASSERT_NE(e, nullptr);
   struct Case
   {
      U32 age;
      U32 frame;
   };
   // The ages sit on and around the changes: 99 still shows frame 0 and 100 shows frame 1. At 300
   // the cycle restarts, and 1150 is 250 into its fourth round, so it shows frame 2.
   for (const Case& c : {Case{0, 0}, Case{99, 0}, Case{100, 1}, Case{250, 2}, Case{300, 0}, Case{1150, 2}})
   {
      SCOPED_TRACE(c.age);
      e->getParticles()->age = c.age;
      draw(e);
      EXPECT_EQ(boundTextures(), std::vector<GLuint>{data->textures[c.frame].getGLName()});
   }
}

TEST_F(EngineParticleRenderTest, WithoutATextureTheQuadIsDrawnUntextured)
{
   for (const char* body : {"lifetimeMS = 900;", "animateTexture = true;", "randomTexture = true;"})
   {
      SCOPED_TRACE(body);
      // emitterWith raises mSerial on every pass, so the name differs each time.
      ParticleData* data = particle(("Bare" + std::to_string(mSerial)).c_str(), body);
      ASSERT_NE(data, nullptr);
      ParticleEmitter* e = emitterWith(2, data);
      draw(e);
      // Name 0 is GL's default texture, meaning none. Two particles need just one bind, because
      // the second finds the same texture already bound.
      EXPECT_EQ(boundTextures(), std::vector<GLuint>{0});
      EXPECT_EQ(GLRecorder::count("glBegin"), 2u);
   }
}

TEST_F(EngineParticleRenderTest, TheBlendFunctionSwitchesOnlyWhereNeighboursDiffer)
{
   ParticleData* add = particle("Adds", "useInvAlpha = false;");
   ParticleData* blend = particle("Blends", "useInvAlpha = true;");
   ASSERT_TRUE(add && blend);
   struct Case
   {
      const char* pattern;
      std::vector<GLenum> destinations;
   };
   // The leading GL_ONE is the state set before the first particle. In "aabab" the two a's then
   // change nothing, and b, a and b each switch once, giving four calls. "bbbb" switches once and
   // then stays.
   const Case cases[] = {
      {"aaaa", {GL_ONE}},
      {"bbbb", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
      {"aabab", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
      {"bbaab", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.pattern);
      const std::string pattern = c.pattern;
      ParticleEmitter* e = emitterWith(U32(pattern.size()), add);
      ASSERT_NE(e, nullptr);
      std::vector<Particle*> list = particles(e);
      // Swapping the data pointer mixes both kinds in one emitter, without needing a block that
      // lists them.
      for (size_t i = 0; i < list.size(); i++)
         list[i]->data = pattern[i] == 'a' ? add : blend;
      draw(e);
      std::vector<GLenum> destinations;
      for (const GLCall& call : GLRecorder::callsTo("glBlendFunc"))
      {
         EXPECT_EQ(call.enumArg(0), GLenum(GL_SRC_ALPHA));
         destinations.push_back(call.enumArg(1));
      }
      EXPECT_EQ(destinations, c.destinations);
      EXPECT_EQ(GLRecorder::count("glBegin"), pattern.size());
   }
}

TEST_F(EngineParticleRenderTest, UnlitParticlesMakeNoLightingOrCombinerCalls)
{
   ParticleData* data = particle("Unlit");
   ASSERT_NE(data, nullptr);
   ParticleEmitter* e = emitterWith(3, data);
   draw(e);
   EXPECT_FALSE(e->wasLit());
   for (const GLCall& call : GLRecorder::callsTo("glTexEnvi"))
      EXPECT_NE(call.intArg(2), GL_COMBINE);
   EXPECT_EQ(GLRecorder::count("glActiveTextureARB"), 0u);
   EXPECT_EQ(GLRecorder::count("glTexEnvfv"), 0u);
   // An unlit particle passes its colour as the vertex colour, once per quad.
   EXPECT_EQ(GLRecorder::count("glColor4fv"), 3u);
   std::vector<GLenum> switched;
   for (const GLCall& call : GLRecorder::calls())
      if (std::string(call.function) == "glEnable" || std::string(call.function) == "glDisable")
         switched.push_back(call.enumArg(0));
   EXPECT_EQ(std::count(switched.begin(), switched.end(), GLenum(GL_LIGHTING)), 0);
   EXPECT_EQ(std::count(switched.begin(), switched.end(), GLenum(GL_BLEND)), 2) << "on and off once";
}

TEST_F(EngineParticleRenderTest, LitParticlesCombineThroughTheLightingTextureAndSwitchLightingBetweenNeighbours)
{
   registerTexture(ParticleEmitter::LightingTextureName);
   ParticleData* lit = particle("Lit", "allowLighting = true;");
   ParticleData* unlit = particle("Flat", "allowLighting = false;");
   ASSERT_TRUE(lit && unlit);
   // Static so that the lambda can count without capturing anything. It is zeroed on the next line
   // because its value outlives a single run of the test.
   static int lightSetups = 0;
   lightSetups = 0;
   particleLightingServices().setupDynamicLights = [](SceneObject*) { lightSetups++; };
   ParticleEmitter* e = emitterWith(4, lit);
   std::vector<Particle*> list = particles(e);
   // The middle two become unlit, which gives one change each way and one pair of equal
   // neighbours.
   list[1]->data = unlit;
   list[2]->data = unlit;
   draw(e);
   // The services are shared, so the hook is removed before any check can end the test early.
   particleLightingServices().setupDynamicLights = nullptr;
   EXPECT_TRUE(e->wasLit());
   // Lights are set up once for the whole emitter, not for each particle.
   EXPECT_EQ(lightSetups, 1);
   std::vector<GLint> modes;
   for (const GLCall& call : GLRecorder::callsTo("glTexEnvi"))
      if (call.enumArg(1) == GL_TEXTURE_ENV_MODE)
         modes.push_back(call.intArg(2));
   EXPECT_GE(std::count(modes.begin(), modes.end(), GL_COMBINE), 2);
   // This includes the two unlit particles: once one particle allows lighting, all of them take
   // their colour through the combiner.
   EXPECT_EQ(GLRecorder::count("glTexEnvfv"), 4u) << "each particle's colour is the constant";
   EXPECT_EQ(GLRecorder::count("glColor4fv"), 0u);
   // Lit, unlit, unlit, lit: lighting goes off once and on once.
   std::vector<std::string> switches;
   for (const GLCall& call : GLRecorder::calls())
      if ((std::string(call.function) == "glEnable" || std::string(call.function) == "glDisable") &&
          call.enumArg(0) == GL_LIGHTING)
         switches.push_back(call.function);
   // The first lit particle causes no switch of its own, so the list opens with the glDisable for
   // the second one.
   EXPECT_EQ(switches, (std::vector<std::string>{"glDisable", "glEnable", "glDisable"})) << "the last is the reset";
   ASSERT_EQ(GLRecorder::count("glColor4f"), 1u);
   EXPECT_EQ(GLRecorder::callsTo("glColor4f")[0].floatArg(0), 0.5f);
   const GLuint lighting = TextureRef(ParticleEmitter::LightingTextureName, TextureType::Mesh).getGLName();
   const std::vector<GLuint> bound = boundTextures();
   ASSERT_GE(bound.size(), 2u);
   // The lighting texture takes the first two binds, ahead of any particle's own texture.
   EXPECT_EQ(bound[0], lighting);
   EXPECT_EQ(bound[1], lighting);
}

TEST_F(EngineParticleRenderTest, BillboardsFaceTheCameraAndTurnWithTheirSpin)
{
   ParticleData* data = particle("Facing");
   ASSERT_NE(data, nullptr);
   ParticleEmitter* e = emitterWith(1, data);
   Particle* p = e->getParticles();
   draw(e);
   // The camera looks along +y, so the quad spans x and z around (0, 5, 0), from the lower left
   // corner counterclockwise.
   EXPECT_EQ(vertices(), (std::vector<Point3F>{{-1, 5, -1}, {1, 5, -1}, {1, 5, 1}, {-1, 5, 1}}));
   const std::vector<GLCall> coords = GLRecorder::callsTo("glTexCoord2f");
   ASSERT_EQ(coords.size(), 4u);
   // The lower corners take the texture's 1 in the second coordinate, so the image stands upright.
   EXPECT_EQ(coords[0].floatArg(1), 1);
   EXPECT_EQ(coords[3].floatArg(0), 0);
   // 90 degrees a second for one second.
   p->spinSpeed = 90;
   p->age = 1000;
   draw(e);
   const std::vector<Point3F> turned = vertices();
   ASSERT_EQ(turned.size(), 4u);
   EXPECT_NEAR(turned[0].x, 1, 1e-5f);
   EXPECT_NEAR(turned[0].z, -1, 1e-5f);
   EXPECT_NEAR(turned[1].x, 1, 1e-5f);
   EXPECT_NEAR(turned[1].z, 1, 1e-5f);
}

TEST_F(EngineParticleRenderTest, OrientedQuadsStretchAlongTheirDirectionAndSkipParticlesAtRest)
{
   ParticleData* data = particle("Streak");
   ASSERT_NE(data, nullptr);
   ParticleEmitter* e = emitterWith(3, data, "orientParticles = true; orientOnVelocity = true;", false, {0, 10, 0});
   std::vector<Particle*> list = particles(e);
   list[0]->velocity = {0, 0, 3};
   // Not quite zero, but slow enough to count as at rest, since so small a velocity gives no
   // dependable direction.
   list[1]->velocity = {0.005f, 0, 0};
   list[2]->velocity = {0, 0, 0};
   draw(e);
   EXPECT_EQ(GLRecorder::count("glBegin"), 1u) << "the two at rest are skipped";
   // The quad's length runs along the velocity, here z, and its width across both velocity and
   // line of sight, here x. Each reaches one unit from the centre.
   EXPECT_EQ(vertices(), (std::vector<Point3F>{{1, 10, -1}, {-1, 10, -1}, {-1, 10, 1}, {1, 10, 1}}));
   // On the birth direction, still particles are drawn too.
   e->getEmitterData()->orientOnVelocity = false;
   for (Particle* p : list)
      p->birthDirection = {0, 0, 1};
   draw(e);
   EXPECT_EQ(GLRecorder::count("glBegin"), 3u);
}

TEST_F(EngineParticleRenderTest, AGuiEmitterDrawsScreenQuadsAsWideAsTheControlAndNothingInTheScene)
{
   ParticleData* data = particle("Sparkle");
   ASSERT_NE(data, nullptr);
   ParticleEmitter* e = emitterWith(1, data, "", true, {100, 80, 1});
   // For a GUI emitter, size is a multiple of the control's width, so 1 means 200 pixels.
   e->getParticles()->size = 1;
   draw(e);
   // The ordinary scene pass must skip a GUI emitter, which is drawn only through renderGui.
   EXPECT_EQ(GLRecorder::count("glBegin"), 0u);
   GLRecorder::clear();
   e->renderGui({200, 50});
   // Half of 200 on each side of (100, 80) gives x from 0 to 200 and y from -20 to 180. The
   // control's height of 50 plays no part, and the depth of 1 is drawn as 0.
   EXPECT_EQ(vertices(), (std::vector<Point3F>{{0, -20, 0}, {200, -20, 0}, {200, 180, 0}, {0, 180, 0}}));
   // The GUI's own projection and viewport are already in place, so drawing must leave both alone.
   EXPECT_EQ(GLRecorder::count("glMatrixMode"), 0u);
   EXPECT_EQ(GLRecorder::count("glViewport"), 0u);
}

} // namespace
