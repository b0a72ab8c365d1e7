#!/usr/bin/env bash
# Says which SDL a program of the compat build runs on, and fails unless it
# is the compatibility layer from the private prefix: the SDL 1.2 that the
# dynamic loader resolves for it, the version that library reports
# (SDL_Linked_Version) and the SDL 2 under it.
# Usage: compat-report.sh PROGRAM COMPAT_LIBDIR
set -euo pipefail
program=${1:?usage: compat-report.sh PROGRAM COMPAT_LIBDIR}
libdir=$(realpath "${2:?usage: compat-report.sh PROGRAM COMPAT_LIBDIR}")

sdl12=$(LD_LIBRARY_PATH=$libdir ldd "$program" | awk '$1 == "libSDL-1.2.so.0" {print $3}')
if [[ -z "$sdl12" || "$(realpath "$sdl12")" != "$libdir"/* ]]; then
  echo "check-compat: $program does not load the compat layer from $libdir (libSDL-1.2.so.0 => ${sdl12:-none})"
  exit 1
fi
LD_LIBRARY_PATH=$libdir SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy python3 - "$(realpath "$sdl12")" <<'PY'
import ctypes, sys
class Version(ctypes.Structure):
    _fields_ = [("major", ctypes.c_uint8), ("minor", ctypes.c_uint8), ("patch", ctypes.c_uint8)]
sdl = ctypes.CDLL(sys.argv[1])
sdl.SDL_Linked_Version.restype = ctypes.POINTER(Version)
sdl.SDL_Init(0)
v = sdl.SDL_Linked_Version().contents
sdl2 = ""
with open("/proc/self/maps") as maps:
    for line in maps:
        if "libSDL2-2.0.so" in line:
            sdl2 = line.split()[-1]
            break
sdl.SDL_Quit()
if not sdl2:
    print("check-compat: %s reports SDL %d.%d.%d but loaded no SDL 2" % (sys.argv[1], v.major, v.minor, v.patch))
    sys.exit(1)
print("check-compat: ran on SDL %d.%d.%d, the compatibility layer %s over %s" % (v.major, v.minor, v.patch, sys.argv[1], sdl2))
PY
