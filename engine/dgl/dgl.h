// The dgl library: bitmaps and their files, textures, GL state, 2D drawing,
// fonts and text, material lists.
//
// Concepts:
// - GBitmap (gBitmap.h): a picture in one of twelve TextureFormats (one
//   table, TEXTURE_FORMATS, gives names, sizes and GL forms), its levels and cube
//   faces back to back in one array; buildMipChain fills the levels through
//   GBitmap::mipFilterTable. GPalette (gPalette.h): 256 colours and a type.
// - GL dispatch (glDispatch.h): every GL and GLU call is GL::Name(...)
//   through one table of function pointers; tests swap in the recording
//   table (glRecorder.h) to count and check calls without a context.
// - GLState (glState.h): the engine's record of the six matrix stacks, the
//   viewport, the projection and the camera; matrices change only there.
// - GLResourceListeners (glResourceListeners.h): callback pairs that release
//   and rebuild GL objects other than textures around a video-mode change.
// - TextureManager (textureManager.h): bitmaps become GL textures shared by
//   case-insensitive name through counted TextureRefs; it keeps every bitmap
//   so the GL textures can be zombified and resurrected around a mode change.
// - RenderTexture (renderTexture.h): a texture filled from a rectangle of
//   the back buffer, remade after a mode change.
// - Bitmap files: one source per format (bitmapDbm/Bmp/Dds/Png/Jpeg/Gif);
//   BitmapFileTypes maps each extension to its reader for the resource
//   manager. Readers take the stream's rest into memory (fileBytes.h),
//   check every count against it and change the bitmap only on success.
// - MaterialList (materialList.h): material names, each with a TextureRef;
//   the ".dml" resource and the base of the shape material list.
// - MaterialPropertyMap (materialPropertyMap.h): extra properties by
//   material name, filled by the script function addMaterialMapping.
// - GSurface (gSurface.h): immediate-mode 2D drawing in window pixels (set
//   up by setClipRect): lines, rectangles, bitmaps in four BitmapModes
//   (modulate, blend environment, stencil-mask write and test), pies,
//   sprites, billboards, cubes, the stencil dealer and glyph-run text with
//   a TextDrawStyle (rotation, outline, shadow). It fills RenderTexture's
//   drawing services. png2jpg.cpp: the fast PNG writer and "png2jpg".
// - GFont (gFont.h): glyph-sheet fonts from ".fnt" descriptors
//   (fontDescriptor.cpp) with pages under "$fontPath"; create's exact,
//   nearest, family and fallback rules, scaled copies, strips
//   (gFontStrip.cpp), measuring and line breaking (gText.cpp). Our
//   tools/fontmaker makes every font the program and the tests read.
// - Drawing aids: VectorField (vectorField.h, a warp grid and its file),
//   FlareSet (lensFlare.h), spline beams and TriStripBatch (splineBeam.h).
//
// Rules: main thread only, with the GL context current for anything that
// touches GL; readers of image and font files go through BoundedReader
// (core/boundedReader.h) and report a refused file on one console line.
#pragma once
