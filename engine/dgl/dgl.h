// The dgl library: bitmaps and their files, textures, GL state, 2D drawing,
// fonts and text, material lists.
//
// Concepts: (each part adds its own line as it lands)
//
// Rules: main thread only, with the GL context current for anything that
// touches GL; readers of image and font files go through BoundedReader
// (core/boundedReader.h) and report a refused file on one console line.
#pragma once
