// The player's parsed movie: characters (shapes, bitmaps, sprites, fonts,
// texts, sounds), timelines of frames with their control tags, and the
// movie definition that owns them. Shared by the player's source files only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "swf/gameswf.h"

namespace gameswf::detail
{
/// The most the player reads of a movie or cache file (and inflates of one).
constexpr U32 MaxMovieBytes = 16u << 20;

enum class CharacterKind : U8
{
   Shape,
   Bitmap,
   Sprite,
   Font,
   Text,
   Sound,
};

struct CharacterDef
{
   CharacterDef(CharacterKind kind, U16 id) : kind(kind), id(id) {}
   virtual ~CharacterDef() = default;
   CharacterKind kind;
   U16 id;
};

// ---- shapes ------------------------------------------------------------------------------------

struct FillStyle
{
   enum Type : U8
   {
      Solid,
      BitmapRepeat,
      BitmapClip,
   };
   Type type = Solid;
   rgba color;
   U16 bitmapId = 0;
   /// Bitmap pixels to shape coordinates, as the file gives it.
   matrix bitmapMatrix;
};

struct LineStyle
{
   /// Twips.
   U16 width = 20;
   rgba color;
};

/// A straight edge to (ax, ay), or a quadratic curve through control (cx, cy).
struct Edge
{
   F32 cx = 0, cy = 0, ax = 0, ay = 0;
   bool curve = false;
};

/// Edges from a start point; fill0 lies left of them, fill1 right; styles
/// count from 1 in the layer's lists, 0 is none.
struct Path
{
   U32 fill0 = 0, fill1 = 0, line = 0;
   F32 startX = 0, startY = 0;
   std::vector<Edge> edges;
};

/// Paths that share one set of styles (a shape starts a layer at every new style list).
struct ShapeLayer
{
   std::vector<FillStyle> fills;
   std::vector<LineStyle> lines;
   std::vector<Path> paths;
};

/// The triangles of one fill style, as float (x, y) pairs in twips.
struct Mesh
{
   bool present = false;
   std::vector<F32> triangles;
   std::vector<F32> strip;
};

struct LineStrip
{
   /// 1-based in the layer's line styles.
   U32 style = 0;
   /// (x, y) pairs in twips.
   std::vector<S16> coords;
};

struct MeshLayer
{
   /// One per fill style of the layer.
   std::vector<Mesh> meshes;
   std::vector<LineStrip> lines;
};

/// A shape tessellated at one error tolerance.
struct MeshSet
{
   F32 tolerance = 0;
   std::vector<MeshLayer> layers;
};

struct ShapeDef : CharacterDef
{
   explicit ShapeDef(U16 id) : CharacterDef(CharacterKind::Shape, id) {}
   rect bounds;
   std::vector<ShapeLayer> layers;
   /// Tessellated on first display, or read from the cache.
   std::vector<MeshSet> meshSets;
};

// ---- bitmaps, fonts, texts, sounds ------------------------------------------------------------

struct BitmapDef : CharacterDef
{
   explicit BitmapDef(U16 id) : CharacterDef(CharacterKind::Bitmap, id) {}
   ~BitmapDef() override;
   image pixels;
   /// Made by the render handler (at load, or at first display without one then).
   bitmap_info* info = nullptr;
};

/// Where a glyph lies in its font's image: its box in glyph units and its part of the image.
struct GlyphImage
{
   rect coords;
   rect uv;
   bool empty = true;
};

struct FontDef : CharacterDef
{
   explicit FontDef(U16 id) : CharacterDef(CharacterKind::Font, id) {}
   ~FontDef() override;
   /// Each glyph's outline: paths in a 1024-unit em square, baseline at y 0.
   std::vector<std::vector<Path>> glyphs;
   /// The glyphs drawn into one alpha image, made at first display.
   bitmap_info* atlas = nullptr;
   std::vector<GlyphImage> images;
   bool atlasTried = false;
};

struct GlyphEntry
{
   U32 index = 0;
   /// Twips.
   F32 advance = 0;
};

struct TextRecord
{
   U16 fontId = 0;
   /// Twips.
   F32 height = 0;
   rgba color;
   F32 x = 0, y = 0;
   std::vector<GlyphEntry> glyphs;
};

struct TextDef : CharacterDef
{
   explicit TextDef(U16 id) : CharacterDef(CharacterKind::Text, id) {}
   rect bounds;
   matrix textMatrix;
   std::vector<TextRecord> records;
};

struct SoundDef : CharacterDef
{
   explicit SoundDef(U16 id) : CharacterDef(CharacterKind::Sound, id) {}
   ~SoundDef() override;
   /// The sound handler's handle, -1 when it made none.
   S32 handle = -1;
   sound_handler* owner = nullptr;
};

// ---- timelines ---------------------------------------------------------------------------------

struct PlaceRecord
{
   U16 depth = 0;
   bool move = false;
   bool hasCharacter = false, hasMatrix = false, hasCxform = false, hasClipDepth = false, hasName = false;
   U16 characterId = 0;
   matrix m;
   cxform cx;
   U16 clipDepth = 0;
   std::string name;
};

struct SoundStart
{
   U16 soundId = 0;
   bool stop = false;
   U16 loops = 0;
};

enum class TagKind : U8
{
   Place,
   Remove,
   Actions,
   StartSound,
   Background,
};

/// One tag that acts when its frame runs.
struct ControlTag
{
   TagKind kind = TagKind::Place;
   PlaceRecord place;
   /// Remove: the depth.
   U16 depth = 0;
   std::vector<U8> actions;
   SoundStart sound;
   rgba color;
};

struct Frame
{
   std::vector<ControlTag> tags;
};

struct Timeline
{
   std::vector<Frame> frames;
   std::vector<std::pair<std::string, S32>> labels;
   /// The frame of a label (letter case ignored), -1 when none.
   S32 findLabel(const char* label) const;
};

struct SpriteDef : CharacterDef
{
   explicit SpriteDef(U16 id) : CharacterDef(CharacterKind::Sprite, id) {}
   Timeline timeline;
};

// ---- the definition ------------------------------------------------------------------------------

class MovieDefinitionImpl : public movie_definition
{
public:
   S32 version = 0;
   rect frameRect;
   F32 frameRate = 12;
   S32 frameCount = 0;
   rgba background{255, 255, 255, 255};
   Timeline timeline;
   /// In definition order (the cache's record order).
   std::vector<std::unique_ptr<CharacterDef>> characters;
   std::unordered_map<U16, CharacterDef*> byId;
   std::vector<BitmapDef*> bitmaps;
   bool cacheLoaded = false;

   /// A character of that id and kind; none otherwise.
   CharacterDef* find(U16 id) const;
   template <class T> T* findAs(U16 id, CharacterKind kind) const
   {
      CharacterDef* c = find(id);
      return c && c->kind == kind ? static_cast<T*>(c) : nullptr;
   }
   /// Adds a character; false (and nothing kept) when the id is taken.
   bool add(std::unique_ptr<CharacterDef> character);

   S32 get_version() const override { return version; }
   S32 get_width_pixels() const override;
   S32 get_height_pixels() const override;
   S32 get_frame_count() const override { return frameCount; }
   F32 get_frame_rate() const override { return frameRate; }
   S32 get_bitmap_info_count() const override { return S32(bitmaps.size()); }
   bitmap_info* get_bitmap_info(S32 index) const override;
   movie_root* create_instance() override;
   void output_cached_data(tu_file* out, const cache_options& options) override;
   bool is_cache_loaded() const override { return cacheLoaded; }
};

// ---- shared helpers --------------------------------------------------------------------------------

/// Log lines through the host's log callback.
void logMessage(const char* format, ...) PRINTF_FORMAT(1, 2);
void logError(const char* format, ...) PRINTF_FORMAT(1, 2);
player_counters& counters();

/// The header of a movie file and its body after the eight header bytes
/// (inflated for a compressed file); false when it is not a movie file.
bool readMovieHeader(const U8* data, size_t size, std::vector<U8>& body, S32& version, U32& declaredLength);
/// Parses a whole movie file (plain or compressed) into def; false with a
/// logged reason when it is not a movie the player reads.
bool readMovie(const U8* data, size_t size, MovieDefinitionImpl& def);
/// Reads cached data into the definition's shapes; false (and no cached
/// data kept) when the cache does not fit the movie or is damaged.
bool readCachedData(MovieDefinitionImpl& def, const U8* data, size_t size);
} // namespace gameswf::detail
