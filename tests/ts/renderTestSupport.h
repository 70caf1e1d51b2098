// What the drawing tests share: a shader that notes what it was asked to
// draw with, a one-object shape, the recorder and a camera looking along +y.
#pragma once

#include <memory>
#include <vector>

#include "dgl/glRecorder.h"
#include "dgl/glState.h"
#include "instanceTest.h"
#include "sceneGraph/shader.h"

namespace renderTest
{
/// Draws nothing; notes every pass it was applied for (with the model-view
/// then current and the model-view stack's depth) and the parameters set.
class NotingShader : public Shader
{
public:
   struct Pass
   {
      S32 pass;
      Point3F translation;
      U32 depth;
   };
   explicit NotingShader(U32 passes = 1) : mPasses(passes) {}
   Shader* clone() const override { return new NotingShader(mPasses); }
   const char* getName() const override { return "NotingShader"; }
   U32 getTypeId() const override { return ShaderManager::hashName(getName()); }
   U32 getPassCount() const override { return mPasses; }
   void activate() override {}
   void apply(S32 pass) override
   {
      passes.push_back({pass, GLState::getModelview().getPosition(), GLState::getStackDepth(GLState::ModelviewStack)});
   }
   void deactivate() override {}
   void setParameter(U32 hash, const ShaderParamValue& value) override
   {
      if (hash == ShaderManager::hashName("meshIndex"))
         meshIndex = value.intValue;
      if (hash == ShaderManager::hashName("useVertexColors"))
         vertexColors = value.boolValue;
   }
   bool getParameter(ShaderParamValue&, U32) const override { return false; }

   std::vector<Pass> passes;
   S32 meshIndex = -1;
   bool vertexColors = false;

private:
   U32 mPasses;
};

/// A triangle (3 vertices, 3 indices) of material 0.
shapeWriter::MeshDesc triangle(bool withColours = false, U32 material = 0);
/// One object on a root node with these meshes (one per detail), detail "detail0".
shapeWriter::ShapeDesc oneObject(const std::vector<shapeWriter::MeshDesc>& meshes);

/// An instance fixture over the recorder with fresh GL stacks; the override
/// stack and the render statics are cleared afterwards.
class RecordedRenderTest : public shapeFixtures::InstanceTest
{
protected:
   void SetUp() override;
   void TearDown() override;
   /// A 800 x 600 view, the camera at (0, -10, 0) looking along +y; the log cleared.
   static void lookAlongY();
   /// Pushes the shader as the override for the rest of the test; TearDown
   /// still uses it, so it must outlive the test body (a fixture member).
   void override(Shader& shader);
   /// A noting shader, owned by the fixture, pushed as the override.
   NotingShader& overrideWithNotingShader();

   ScopedGLRecorder recorder;
   bool mOverridden = false;
   std::unique_ptr<NotingShader> mOwnedOverride;
};
} // namespace renderTest
