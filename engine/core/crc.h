// CRC-32 of the reflected polynomial 0xEDB88320, used to checksum packet data.
#pragma once

#include "platform/types.h"

/// Updates a running CRC over len bytes. Start with 0xFFFFFFFF; no final inversion.
U32 crc32Buffer(const void* buffer, U32 len, U32 crcVal = 0xFFFFFFFFu);
