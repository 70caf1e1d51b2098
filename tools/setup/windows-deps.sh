#!/usr/bin/env bash
# Cross-builds the Windows program's libraries from Debian's source packages
# (the versions pinned in tools/setup/windows-deps.txt) into a prefix outside
# the clone, keyed by those versions and the build recipe, and prints the
# prefix on its last line. A prefix that is already complete is reused.
#
#   windows-deps.sh            (as root, or with sudo for apt)
#   WINDOWS_DEPS_ROOT=dir      where prefixes are kept (default ~/.cache/halcyne)
#   JOBS=n                     parallel build jobs (default 4)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
list="$here/windows-deps.txt"
jobs=${JOBS:-4}
root=${WINDOWS_DEPS_ROOT:-${HOME:-/root}/.cache/halcyne}

key=$(cat "$list" "$here/windows-deps/CMakeLists.txt" "$here/windows-deps/giflib/CMakeLists.txt" "$here/windows-deps/include-case/Windows.h" \
   "$repo/cmake/mingw-w64-x86_64.cmake" | sha256sum | cut -c1-16)
prefix="$root/windows-deps-$key"
if [ -f "$prefix/.complete" ]; then
   echo "windows-deps: $prefix is complete"
   echo "$prefix"
   exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# A deb-src stanza for every Debian stanza of the present sources, so that
# apt-get source finds the same suites the binaries come from.
write_source_stanzas() {
   local file uris suites comps signed types line
   for file in /etc/apt/sources.list.d/*.sources; do
      [ -f "$file" ] || continue
      case "$file" in */halcyne-deb-src.sources) continue ;; esac
      types="" uris="" suites="" comps="" signed=""
      while IFS= read -r line || [ -n "$line" ]; do
         case "$line" in
         Types:*) types=${line#Types:} ;;
         URIs:*) uris=${line#URIs:} ;;
         Suites:*) suites=${line#Suites:} ;;
         Components:*) comps=${line#Components:} ;;
         Signed-By:*) signed=${line#Signed-By:} ;;
         "")
            emit_stanza
            types="" uris="" suites="" comps="" signed="" ;;
         esac
      done <"$file"
      emit_stanza
   done
   if [ -f /etc/apt/sources.list ]; then
      # One-line form: deb [options] URI suite components...
      sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*debian[^[:space:]]*\)[[:space:]]\+\([^[:space:]]\+\)[[:space:]]\+\(.*\)$/\2|\3|\4/p' \
         /etc/apt/sources.list | while IFS='|' read -r uris suites comps; do
         printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' "$uris" "$suites" "$comps"
      done
   fi
}
emit_stanza() {
   case " $types " in *" deb "*) ;; *) return 0 ;; esac
   case "$uris" in *debian*) ;; *) return 0 ;; esac
   printf 'Types: deb-src\nURIs:%s\nSuites:%s\nComponents:%s\n' "$uris" "$suites" "$comps"
   [ -n "$signed" ] && printf 'Signed-By:%s\n' "$signed"
   printf '\n'
}

stanzas=$(write_source_stanzas)
target=/etc/apt/sources.list.d/halcyne-deb-src.sources
if [ ! -f "$target" ] || [ "$(cat "$target")" != "$stanzas" ]; then
   echo "windows-deps: adding the Debian source stanzas ($target)"
   printf '%s\n' "$stanzas" | $SUDO tee "$target" >/dev/null
   $SUDO apt-get update -qq
fi

# The pinned sources, unpacked (with Debian's patches) beside the prefix.
work="$prefix.work"
rm -rf "$work"
mkdir -p "$work/src"
specs=()
while read -r name version; do
   case "$name" in "" | "#"*) continue ;; esac
   specs+=("$name=$version")
done <"$list"
echo "windows-deps: apt-get source ${specs[*]}"
(cd "$work/src" && apt-get source -qq "${specs[@]}" >"$work/apt-source.log" 2>&1) || {
   cat "$work/apt-source.log"
   exit 1
}

echo "windows-deps: cross-building into $prefix"
cmake -S "$here/windows-deps" -B "$work/build" -G "Unix Makefiles" \
   -DDEPS_PREFIX="$prefix" -DSOURCE_ROOT="$work/src" >"$work/configure.log"
cmake --build "$work/build" -j"$jobs"
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
