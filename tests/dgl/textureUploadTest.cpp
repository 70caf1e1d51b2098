// Texture upload and sampling state through the recording GL table: the
// format table, levels, cube faces, palettes, filters, wraps and anisotropy.
#include "textureTestSupport.h"

#include "console/console.h"

using namespace textureTest;

namespace
{
class TextureUploadTest : public TextureTest
{
};

// Uploads a 2x2 bitmap of each format in the table and compares the arguments of glTexImage2D: 0
// is the target, 2 the internal format, 6 and 7 the layout and type of the pixels.
TEST_F(TextureUploadTest, EachFormatGoesToGLWithItsOwnFormats)
{
   struct Row
   {
      TextureFormat format;
      GLenum internalFormat;
      GLenum pixelFormat;
      GLenum type;
   };
   const Row rows[] = {
      {TextureFormat::Intensity, GL_INTENSITY8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
      {TextureFormat::RGB, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
      {TextureFormat::RGBA, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
      {TextureFormat::Alpha, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE},
      {TextureFormat::RGB565, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
      {TextureFormat::RGB5551, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
      {TextureFormat::Luminance, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
      {TextureFormat::BGR, GL_RGB8, GL_BGR_EXT, GL_UNSIGNED_BYTE},
      {TextureFormat::BGRA, GL_RGBA8, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
   };
   for (const Row& row : rows)
   {
      const char* name = getTextureFormatInfo(row.format).name;
      GLRecorder::clear();
      // The Bitmap type gets no levels, so exactly one upload is expected for each row.
      TextureRef texture(nullptr, makeBitmap(2, 2, row.format, 7), TextureType::Bitmap);
      const std::vector<GLCall> uploads = GLRecorder::callsTo("glTexImage2D");
      ASSERT_EQ(uploads.size(), 1u) << name;
      const GLCall& upload = uploads[0];
      EXPECT_EQ(upload.enumArg(0), GLenum(GL_TEXTURE_2D)) << name;
      EXPECT_EQ(upload.enumArg(2), row.internalFormat) << name;
      EXPECT_EQ(upload.enumArg(6), row.pixelFormat) << name;
      EXPECT_EQ(upload.enumArg(7), row.type) << name;
      EXPECT_EQ(upload.data.size(), texture.getBitmap()->byteSize) << name;
      EXPECT_EQ(texture->downloadedBytes, texture.getBitmap()->byteSize) << name;
      // Made, bound, filled, configured, unbound.
      const std::vector<std::string> order = GLRecorder::sequence({"glGenTextures", "glBindTexture", "glTexImage2D"});
      EXPECT_EQ(order, (std::vector<std::string>{"glGenTextures", "glBindTexture", "glTexImage2D", "glBindTexture"}));
      // The last bind is to name 0, so the new texture does not stay bound for the code that runs
      // next.
      EXPECT_EQ(GLRecorder::callsTo("glBindTexture").back().intArg(1), 0);
   }
}

// Sends a full chain of DXT1 levels and checks the byte size given to GL for each one.
TEST_F(TextureUploadTest, CompressedLevelsKeepTheirByteSizes)
{
   GBitmap* dxt = new GBitmap(64, 64, true, TextureFormat::DXT1);
   // Marks the levels in the bitmap as its own, to be sent as they are; none are generated for a
   // compressed bitmap.
   dxt->hasPrebuiltLevels = true;
   ASSERT_EQ(dxt->numMipLevels, 7u);
   TextureRef texture(nullptr, dxt, TextureType::Mesh);
   std::vector<F64> sizes, widths;
   for (const GLCall& call : GLRecorder::callsTo("glCompressedTexImage2DARB"))
   {
      EXPECT_EQ(call.enumArg(2), GLenum(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT));
      sizes.push_back(call.args[6]);
      widths.push_back(call.args[3]);
   }
   // DXT1 takes 8 bytes for each block of 4x4 pixels: 64x64 is 16 * 16 blocks, or 2048 bytes. The
   // 2x2 and 1x1 levels still need a whole block, so the sizes stop falling at 8.
   EXPECT_EQ(sizes, (std::vector<F64>{2048, 512, 128, 32, 8, 8, 8}));
   EXPECT_EQ(widths, (std::vector<F64>{64, 32, 16, 8, 4, 2, 1}));
   EXPECT_EQ(texture->downloadedBytes, 2048u + 512 + 128 + 32 + 8 + 8 + 8);
   EXPECT_EQ(GLRecorder::count("glTexImage2D"), 0u);
   EXPECT_TRUE(texture->mipmapped);
   EXPECT_EQ(lastParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
}

// Each face holds its own byte, so a face sent to the wrong target shows at once.
TEST_F(TextureUploadTest, CubeMapsUploadSixFacesAndCountOne)
{
   TextureRef cube(nullptr, makeCubeBitmap(32, TextureFormat::RGB), TextureType::Sky);
   EXPECT_EQ(cube->glTarget, U32(GL_TEXTURE_CUBE_MAP));
   const std::vector<GLCall> uploads = GLRecorder::callsTo("glTexImage2D");
   ASSERT_EQ(uploads.size(), 6u) << "cube maps get no generated levels";
   // The order in which the faces lie in the bitmap: face 0, filled with 1, goes to positive X,
   // and so on to face 5 at negative Z.
   const GLenum faces[] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
   for (U32 k = 0; k < 6; ++k)
   {
      EXPECT_EQ(uploads[k].enumArg(0), faces[k]);
      EXPECT_EQ(uploads[k].data, std::vector<U8>(3072, U8(k + 1))) << "face " << k;
   }
   // One face of 32 * 32 * 3 bytes, although six were sent; the totals below count in the same
   // way.
   EXPECT_EQ(cube->downloadedBytes, 3072u);
   EXPECT_EQ(TextureManager::getStatistics().residentBytes, 3072u);
   EXPECT_EQ(TextureManager::getStatistics().bitmapBytes, 3072u);
   EXPECT_EQ(GLRecorder::callsTo("glTexParameteri")[0].enumArg(0), GLenum(GL_TEXTURE_CUBE_MAP));
}

// Sends one two-pixel bitmap with palette indices 0 and 3 through three paths: expanded to RGB,
// expanded to RGBA, and as plain indices with a colour table.
TEST_F(TextureUploadTest, PalettizedBitmapsAreExpandedWithoutColourTables)
{
   auto makePalettized = [](U32 paletteType) {
      GBitmap* bitmap = makeBitmap(2, 1, TextureFormat::Palettized, 0);
      bitmap->pixels[1] = 3;
      GPalette* palette = new GPalette;
      palette->paletteType = paletteType;
      for (U32 i = 0; i < GPalette::ColorCount; ++i)
         palette->colors[i] = {U8(i), U8(i * 2), U8(i * 3), U8(255 - i)};
      bitmap->setPalette(palette);
      return bitmap;
   };
   struct Row
   {
      bool colourTables;
      U32 paletteType;
      GLenum internalFormat;
      GLenum pixelFormat;
      std::vector<U8> bytes;
   };
   const Row rows[] = {
      {false, 0, GL_RGB8, GL_RGB, {0, 0, 0, 3, 6, 9}},
      {false, 1, GL_RGBA8, GL_RGBA, {0, 0, 0, 255, 3, 6, 9, 252}},
      {true, 1, GL_COLOR_INDEX8_EXT, GL_COLOR_INDEX, {0, 3}},
   };
   for (const Row& row : rows)
   {
      caps->palettedTexture = row.colourTables;
      GLRecorder::clear();
      TextureRef texture(nullptr, makePalettized(row.paletteType), TextureType::Mesh);
      const std::vector<GLCall> uploads = GLRecorder::callsTo("glTexImage2D");
      ASSERT_EQ(uploads.size(), 1u) << "palettized bitmaps get no generated levels";
      EXPECT_EQ(uploads[0].enumArg(2), row.internalFormat);
      EXPECT_EQ(uploads[0].enumArg(6), row.pixelFormat);
      EXPECT_EQ(uploads[0].data, row.bytes);
      EXPECT_EQ(texture->downloadedBytes, U32(row.bytes.size()));
      EXPECT_EQ(GLRecorder::count("glColorTableEXT"), row.colourTables ? 1u : 0u);
   }
   const GLCall table = GLRecorder::callsTo("glColorTableEXT")[0];
   EXPECT_EQ(table.enumArg(1), GLenum(GL_RGBA));
   EXPECT_EQ(table.intArg(2), 256);
   EXPECT_EQ(table.data.size(), 1024u);
   // Entry 3 starts at byte 12 with 4 bytes for each entry, so byte 14 is its blue, 3 * 3 = 9.
   EXPECT_EQ(table.data[4 * 3 + 2], 9);
}

// Checks which filters follow from the type, the nearest flag and the mipmap flag, and whether a
// setter that changes nothing stays silent towards GL.
TEST_F(TextureUploadTest, FilterRule)
{
   struct Row
   {
      const char* what;
      TextureType type;
      U32 size;
      bool levels;
      // A plain function pointer, so the lambdas in the table cannot capture; null leaves the
      // texture as uploaded.
      void (*change)(TextureRef&);
      // False where the setter is expected to make no GL call, because the resulting filters are
      // those already set.
      bool changeCallsGL;
      GLint magnification;
      GLint minification;
   };
   const Row rows[] = {
      {"bitmap with levels", TextureType::Bitmap, 4, true, nullptr, false, GL_LINEAR, GL_LINEAR},
      {"bitmap asked for mipmaps", TextureType::Bitmap, 4, true, [](TextureRef& t) { t.setUseMipmaps(true); }, false,
       GL_LINEAR, GL_LINEAR},
      {"mesh of 8 levels", TextureType::Mesh, 128, false, nullptr, false, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
      {"mesh, nearest", TextureType::Mesh, 128, false, [](TextureRef& t) { t.setFilterNearest(true); }, true,
       GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
      {"mesh without mipmaps", TextureType::Mesh, 128, false, [](TextureRef& t) { t.setUseMipmaps(false); }, true,
       GL_LINEAR, GL_LINEAR},
      {"bitmap, nearest", TextureType::Bitmap, 4, false, [](TextureRef& t) { t.setFilterNearest(true); }, true,
       GL_NEAREST, GL_NEAREST},
      {"mesh, nearest again", TextureType::Mesh, 1, false,
       [](TextureRef& t) { t.setFilterNearest(false); }, false, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
   };
   for (const Row& row : rows)
   {
      GLRecorder::clear();
      TextureRef texture(nullptr, makeBitmap(row.size, row.size, TextureFormat::RGB, 1, row.levels), row.type);
      if (row.size == 128)
         EXPECT_EQ(texture.getBitmap()->numMipLevels, 8u);
      // Taken after the upload, so that any growth in the record comes from the setter alone.
      const size_t uploadCalls = GLRecorder::calls().size();
      if (row.change)
         row.change(texture);
      EXPECT_EQ(GLRecorder::calls().size() > uploadCalls, row.changeCallsGL) << row.what;
      // The last values GL was given, by the upload or by the change.
      EXPECT_EQ(lastParameter(GL_TEXTURE_MAG_FILTER), row.magnification) << row.what;
      EXPECT_EQ(lastParameter(GL_TEXTURE_MIN_FILTER), row.minification) << row.what;
   }
}

// Runs both clamp flags against both answers of the driver: clamping uses the edge mode where
// there is one and GL_CLAMP otherwise, while repeating does not depend on it.
TEST_F(TextureUploadTest, WrapRule)
{
   struct Row
   {
      bool clamp;
      bool edgeClamp;
      GLint wrap;
   };
   const Row rows[] = {{false, true, GL_REPEAT}, {false, false, GL_REPEAT}, {true, true, GL_CLAMP_TO_EDGE},
                       {true, false, GL_CLAMP}};
   for (const Row& row : rows)
   {
      // Set before the texture is made, because the wrap is chosen during the upload.
      caps->textureEdgeClamp = row.edgeClamp;
      GLRecorder::clear();
      TextureRef texture(nullptr, makeBitmap(4, 4, TextureFormat::RGB), TextureType::Bitmap, row.clamp);
      for (GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
         EXPECT_EQ(lastParameter(axis), row.wrap) << row.clamp << row.edgeClamp;

      // setClamp moves the object to the other dictionary key.
      TextureRef named("wrap/named", makeBitmap(4, 4, TextureFormat::RGB), TextureType::Bitmap, row.clamp);
      GLRecorder::clear();
      // The clamp flag is part of the dictionary key. If the object stayed under the old one, a
      // later load with the old flag would be given a texture that wraps the other way.
      named.setClamp(!row.clamp);
      EXPECT_NE(lastParameter(GL_TEXTURE_WRAP_S), row.wrap);
      const char* name = StringTable::insert("wrap/named");
      EXPECT_EQ(TextureManager::find(name, TextureType::Bitmap, !row.clamp), named.getObject());
      EXPECT_EQ(TextureManager::find(name, TextureType::Bitmap, row.clamp), nullptr);
   }
}

// Counts the binds around each setter, since a bind too many would disturb a caller in the middle
// of drawing.
TEST_F(TextureUploadTest, SettersBindUnlessTheCallerDidAndReachTheSmallName)
{
   TextureRef texture(nullptr, makeBitmap(4, 4, TextureFormat::RGB), TextureType::Bitmap);
   const U32 name = texture->glName;
   GLRecorder::clear();
   texture.setFilterNearest(true);
   // Two parameters, magnification and minification, between the bind and the unbind.
   EXPECT_EQ(GLRecorder::sequence(), (std::vector<std::string>{"glBindTexture", "glTexParameteri", "glTexParameteri",
                                                               "glBindTexture"}));
   EXPECT_EQ(GLRecorder::calls()[0].intArg(1), S32(name));
   EXPECT_EQ(GLRecorder::calls()[3].intArg(1), 0);

   GLRecorder::clear();
   // The second argument says that the caller has bound the texture already, so neither a bind nor
   // an unbind may be made.
   texture.setFilterNearest(false, true);
   EXPECT_EQ(GLRecorder::sequence(), (std::vector<std::string>{"glTexParameteri", "glTexParameteri"}));

   // A second GL name gets the same parameter.
   texture->smallGLName = name + 100;
   GLRecorder::clear();
   texture.setClamp(true);
   std::vector<S32> bound;
   for (const GLCall& call : GLRecorder::callsTo("glBindTexture"))
      bound.push_back(call.intArg(1));
   EXPECT_EQ(bound, (std::vector<S32>{S32(name), 0, S32(name + 100), 0}));
   // Three axes for each of the two names.
   EXPECT_EQ(GLRecorder::count("glTexParameteri"), 6u);

   // Deleting both names; a null handle does nothing.
   GLRecorder::clear();
   TextureManager::deleteGLTexture(texture.getObject());
   EXPECT_EQ(GLRecorder::count("glDeleteTextures"), 2u);
   TextureRef none;
   none.setFilterNearest(true);
   none.setClamp(true);
   none.setUseMipmaps(true);
   none.setAnisotropy(2);
}

// Follows the anisotropy through an upload, a repeated setter and a driver without the extension.
TEST_F(TextureUploadTest, AnisotropyFollowsTheCapability)
{
   caps->anisotropicFilter = true;
   TextureRef texture(nullptr, makeBitmap(4, 4, TextureFormat::RGB), TextureType::Mesh);
   std::vector<GLCall> set = GLRecorder::callsTo("glTexParameterf");
   ASSERT_EQ(set.size(), 1u);
   EXPECT_EQ(set[0].enumArg(1), GLenum(GL_TEXTURE_MAX_ANISOTROPY_EXT));
   EXPECT_EQ(set[0].floatArg(2), 1.0f);
   EXPECT_EQ(texture->anisotropy, 1.0f);

   GLRecorder::clear();
   texture.setAnisotropy(4);
   // The repeated value has to be filtered out, which is why just one call is recorded.
   texture.setAnisotropy(4);
   set = GLRecorder::callsTo("glTexParameterf");
   ASSERT_EQ(set.size(), 1u);
   EXPECT_EQ(set[0].floatArg(2), 4.0f);

   caps->anisotropicFilter = false;
   GLRecorder::clear();
   texture.setAnisotropy(8);
   EXPECT_TRUE(GLRecorder::calls().empty());
   // Without the capability the setter leaves the stored value alone too, so it goes on showing
   // what GL was last given.
   EXPECT_EQ(texture->anisotropy, 4.0f);
   TextureRef plain(nullptr, makeBitmap(4, 4, TextureFormat::RGB), TextureType::Mesh);
   EXPECT_EQ(GLRecorder::count("glTexParameterf"), 0u);
}

// Damages one offset in a chain of four levels, and expects the upload to stop before reading
// outside the pixels.
TEST_F(TextureUploadTest, ALevelLayoutThatLeavesTheBitmapIsNotUploaded)
{
   GBitmap* bitmap = makeBitmap(8, 8, TextureFormat::RGB, 5, true);
   // Keeps the offsets as they are; if the levels were generated again, the damage below could be
   // overwritten.
   bitmap->hasPrebuiltLevels = true;
   // The offset of level 3 is also where level 2 ends, so level 2 is the first that reaches past
   // the pixels: levels 0 and 1 go up, 2 is reported, and 3 is not tried.
   bitmap->mipLevelOffsets[3] = bitmap->byteSize + 64;
   TextureRef texture(nullptr, bitmap, TextureType::Mesh);
   EXPECT_EQ(GLRecorder::count("glTexImage2D"), 2u) << "levels 0 and 1 only";
   EXPECT_TRUE(console.mentions("damaged level 2 layout"));
   // The texture keeps its GL name with the levels that were sent, so the handle stays usable.
   EXPECT_NE(texture->glName, 0u);
}
} // namespace
