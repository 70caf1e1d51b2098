// The engine's one pattern test: '?' is any one character, '*' a run of
// characters. A '*' is tried only where the pattern character after it
// occurs exactly (case-sensitively, so "*?" looks for a literal '?'), and a
// trailing '*' needs at least one character: "a*" matches "ab", not "a".
// The empty pattern matches only the empty text.
#pragma once

/// Without caseSensitive, ASCII letters match their other case.
bool wildcardMatch(const char* pattern, const char* text, bool caseSensitive);
/// True when text matches any of the space- or tab-separated patterns.
bool wildcardMatchAny(const char* patterns, const char* text, bool caseSensitive);
