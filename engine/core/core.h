// The core library: the building blocks every other engine folder stands on.
//
// Concepts:
// - Allocators: ChunkedAllocator (chunkedAllocator.h) carves records that are
//   never freed one by one out of large blocks; FrameAllocator
//   (frameAllocator.h) is the scratch buffer for temporary memory, taken and
//   given back through FrameAllocatorScope.
// - Arrays: DynamicArray (dynamicArray.h) grows in blocks of 16 elements
//   through resizeArrayStorage and holds plain values only.
// - Hash chains: moveChainedNodes (chainedBuckets.h) moves the nodes of a
//   chained table into its grown bucket array, each node read once.
// - Interned strings: StringTable (stringTable.h) keeps one copy of every
//   name; interned names are compared by pointer, and StringTable::EmptyString
//   means "no name".
// - Streams: Stream (stream.h) reads and writes typed values, short strings,
//   lines and colours and never throws; each operation reports success and
//   leaves a status, and a read that cannot deliver every byte fails.
//   MemStream (memStream.h) covers a caller's memory block, FileStream
//   (fileStream.h) a file through one 8 KB buffer, ResizeFilterStream
//   (filterStream.h) a window of another stream.
// - Files: relative paths are written to the user folder and read from it
//   first, then from the working directory (platform/platformFile.h).
// - Resources and archives: the resource manager finds a data file among the
//   loaded resources, the packed archives, the user folder and the working
//   directory, and opens it as a stream.
// - Bit streams: packet data written and read bit by bit.
// - Unicode: text is UTF-8; unicode.h converts to and from UTF-16 (Basic
//   Multilingual Plane only) and StringBuffer (stringBuffer.h) is the editable
//   UTF-16 text.
// - Fixed ticks: ITickable (iTickable.h) objects advance in 32 ms ticks once
//   per frame. crc32Buffer (crc.h) checksums packet data.
//
// Rules: main thread only unless a header says otherwise; bad input gives a
// console error and a failure result, never a crash; every fixed-size buffer
// is filled with bounded copies.
//
// This header includes only the light basics; include the others by name.
#pragma once

#include "core/dynamicArray.h"
#include "core/stringTable.h"
