// Bounds-checked key lookups of shape animation (internal to engine/ts).
// A key of item ordinal j at keyframe k sits at base + j x keyframes + k in
// its pool; an index outside the pool (a damaged or odd sequence) answers
// null so callers fall back to the neutral value.
#pragma once

#include <vector>

#include "platform/types.h"

namespace tsKeys
{
template <typename T> const T* at(const std::vector<T>& pool, S64 index)
{
   return index >= 0 && U64(index) < pool.size() ? &pool[size_t(index)] : nullptr;
}

template <typename T> const T* key(const std::vector<T>& pool, S32 base, S32 ordinal, S32 keyframes, S32 keyIndex)
{
   return at(pool, S64(base) + S64(ordinal) * keyframes + keyIndex);
}

template <typename T> T valueOr(const T* value, const T& fallback) { return value ? *value : fallback; }
} // namespace tsKeys
