// libFuzzer entry (clang builds only): the input is an archive image.
#include "archiveFuzzInput.h"
#include "core/frameAllocator.h"

extern "C" int LLVMFuzzerTestOneInput(const U8* data, size_t size)
{
   if (FrameAllocator::getSize() == 0)
      FrameAllocator::init(3u << 20);
   archiveTest::readArchiveImage(data, size);
   return 0;
}
