// Conversion of a character's 1-bit shadow coverage bitmap into the 8-bit
// alpha bitmap the shadow renderer uploads.
//
// Both bitmaps are dim x dim pixels in rows one after another, dim a multiple
// of 32. In the 1-bit source, pixel x of a row is bit (x mod 8) of byte
// (x div 8), least significant bit first; a set bit is in shadow. The 8-bit
// destination has one byte per pixel in the same order.
#pragma once

#include "platform/types.h"

/// Every source bit becomes one byte: 0xFF when set, 0x00 when clear.
/// A dim that is not a positive multiple of 32 is refused (nothing written).
void expandShadowBits(const U8* source, U8* destination, U32 dim);

/// Every destination byte is the 3x3 weighted count of set source bits
/// around the pixel (weights 17/34/17, 34/51/34, 17/34/17, summing to 255).
/// The source is walked as one continuous bit run, so a row's edge pixels
/// take their side neighbours from the adjacent rows; the first row, the
/// last row and the last 16 pixels of the row before it are 0.
/// A dim that is not a positive multiple of 32 is refused (nothing written).
void blurShadowBits(const U8* source, U8* destination, U32 dim);
