#!/usr/bin/env bash
# Builds the libraries the web player calls, from pinned Debian source packages, into a prefix.
# Usage: web/build-deps.sh [BUILD_DIR]   (default: build-web beside this folder)
# DEMOPLAYER_WEB_SDL2=1 adds SDL2, which the player does not use.
# Each library is built once: a stamp file in BUILD_DIR/deps/stamps skips it on later runs.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$repo/build-web}")
deps=$build_dir/deps
prefix=$deps/prefix
jobs=${DEMOPLAYER_JOBS:-2}
export NODE_PATH=/usr/share/nodejs
# emcc runs under the system's Python, not a python3 found first on PATH: a version manager's shim
# there costs more than half a second a call, and configure scripts call emcc hundreds of times.
if [ -x /usr/bin/python3 ]; then export EMSDK_PYTHON=${EMSDK_PYTHON:-/usr/bin/python3}; fi
# Configure checks run emitted code under node, whose fetch would shadow emscripten's.
export NODE_OPTIONS=--no-experimental-fetch
# emconfigure sets pkg-config's own paths to the sysroot's and takes ours from EM_PKG_CONFIG_PATH.
export EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig

# Versions that the archive still serves (the security updates of zlib and libpng answer 404).
declare -A version=(
  [zlib]=1:1.2.13.dfsg-1
  [libpng1.6]=1.6.39-2+deb12u5
  [libjpeg-turbo]=1:2.1.5-2
  [libogg]=1.3.5-3
  [libvorbis]=1.3.7-1
  [mpg123]=1.31.2-1+deb12u1
  [libopenmpt]=0.6.9-1
  [lib3ds]=1.3.0-10
  [libdeflate]=1.14-1
  [libsdl2]=2.26.5+dfsg-1
)
order=(zlib libpng1.6 libjpeg-turbo libogg libvorbis mpg123 libopenmpt lib3ds libdeflate)
# The page's window, events and sound talk to the browser directly; SDL2 is built only on request.
if [ "${DEMOPLAYER_WEB_SDL2:-0}" = 1 ]; then
  order+=(libsdl2)
fi
# DEMOPLAYER_WEB_ONLY=PACKAGE builds that one alone (beside another run: its own answer cache).
config_cache=$deps/config.cache
if [ -n "${DEMOPLAYER_WEB_ONLY:-}" ]; then
  order=("$DEMOPLAYER_WEB_ONLY")
  config_cache=$deps/config-$DEMOPLAYER_WEB_ONLY.cache
fi

install_tools() {
  if command -v emcc >/dev/null && command -v dpkg-source >/dev/null && [ -f /usr/include/glm/mat4x4.hpp ] \
      && [ -n "$(apt-cache showsrc zlib 2>/dev/null)" ]; then
    return
  fi
  local list=/etc/apt/sources.list.d/demoplayer-web-src.sources
  if [ ! -f "$list" ]; then
    cat > "$list" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q emscripten dpkg-dev cmake make pkg-config libglm-dev
}

# Unpacks the pinned source of package $1 into $deps/src/$1 and prints that folder.
fetch_source() {
  local pkg=$1 dir=$deps/src/$1
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    # lib3ds's debian.tar.xz answers 404: its upstream tarball alone is fetched.
    local only=()
    [ "$pkg" = lib3ds ] && only=(--tar-only)
    # mpg123's upstream signature (.asc) answers 404: apt has checked the files it fetched
    # against the signed index, and dpkg-source unpacks them without the missing signature.
    if ! (cd "$dir" && apt-get source -q --only-source "${only[@]}" "$pkg=${version[$pkg]}" >fetch.log 2>&1); then
      (cd "$dir" && ls ./*.dsc >/dev/null 2>&1 && dpkg-source --no-check -x ./*.dsc >>fetch.log 2>&1) \
        || { cat "$dir/fetch.log" >&2; return 1; }
    fi
    if [ "$pkg" = lib3ds ]; then
      (cd "$dir" && tar xf ./*.orig.tar.gz)
    fi
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1
}

em_cmake_configure() {  # source dir, build dir, then extra cmake arguments
  local src=$1 out=$2; shift 2
  rm -rf "$out"
  nice -n 10 emcmake cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@"
}

em_cmake() {  # source dir, then extra cmake arguments
  local src=$1; shift
  local out=$deps/build/$(basename "$src")
  em_cmake_configure "$src" "$out" "$@" \
    && nice -n 10 cmake --build "$out" -j"$jobs" && cmake --install "$out"
}

# Compiles sources (paths under SOURCE_DIR) $jobs at a time and archives them into $prefix/lib/ARCHIVE.
# Libraries whose configure scripts would run hundreds of compiler checks under emcc (each a
# second or more) are built this way, from their own lists of sources.
em_archive() {  # ARCHIVE SOURCE_DIR COMPILER FLAGS... -- SOURCES...
  local archive=$1 src=$2 compiler=$3; shift 3
  local flags=()
  while [ "$1" != -- ]; do flags+=("$1"); shift; done
  shift
  local out=$deps/build/${archive%.a}
  rm -rf "$out" && mkdir -p "$out" "$prefix/lib" || return 1
  printf '%s\n' "$@" | COMPILE_SRC=$src COMPILE_OUT=$out nice -n 10 xargs -P "$jobs" -I{} \
    bash -c 'f={}; exec "$0" "$@" -c "$COMPILE_SRC/$f" -o "$COMPILE_OUT/${f//\//_}.o"' "$compiler" "${flags[@]}" \
    && rm -f "$prefix/lib/$archive" && emar rcs "$prefix/lib/$archive" "$out"/*.o
}

em_configure() {  # source dir, then extra configure arguments
  local src=$1; shift
  # One answer cache for every configure: the same checks of the same compiler run once.
  (cd "$src" && nice -n 10 emconfigure ./configure --prefix="$prefix" --disable-shared --enable-static \
      --cache-file="$config_cache" \
      CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" "$@" \
    && nice -n 10 emmake make -j"$jobs" && emmake make install)
}

build_zlib() { (cd "$1" && nice -n 10 emconfigure ./configure --prefix="$prefix" --static \
  && nice -n 10 emmake make -j"$jobs" libz.a && emmake make install); }
build_libpng1.6() { em_cmake "$1" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"; }
# CMake cannot run a wasm program to size size_t. Only the library is built: not its tools.
build_libjpeg-turbo() {
  local out=$deps/build/libjpeg-turbo
  em_cmake_configure "$1" "$out" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DSIZE_T=4 \
    && nice -n 10 cmake --build "$out" --target jpeg-static -j"$jobs" \
    && install -m 644 "$out/libjpeg.a" "$prefix/lib" \
    && install -m 644 "$out/jconfig.h" "$1/jpeglib.h" "$1/jerror.h" "$1/jmorecfg.h" "$prefix/include"
}
# CMake cannot run a wasm program to size a type: wasm32's sizes are given.
wasm32_sizes=()
for pair in INT16_SIZE=2 UINT16_SIZE=2 U_INT16_SIZE=2 INT32_SIZE=4 UINT32_SIZE=4 U_INT32_SIZE=4 \
            INT64_SIZE=8 UINT64_SIZE=8 SHORT_SIZE=2 INT_SIZE=4 LONG_SIZE=4 LONG_LONG_SIZE=8; do
  wasm32_sizes+=("-DHAVE_${pair%%=*}=TRUE" "-D$pair")
done
build_libogg() { em_cmake "$1" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF "${wasm32_sizes[@]}"; }
build_libvorbis() { em_cmake "$1" -DBUILD_TESTING=OFF -DOGG_INCLUDE_DIR="$prefix/include" \
  -DOGG_LIBRARY="$prefix/lib/libogg.a"; }
build_mpg123() { em_configure "$1" --with-cpu=generic_fpu --disable-components --enable-libmpg123 \
  --with-default-audio=dummy --disable-modules; }
# libopenmpt's sources are the lists its Makefile.am gives the library; the defines are the ones
# its configure sets with zlib, mpg123, Ogg and Vorbis found.
build_libopenmpt() {
  local src=$1 sources
  sources=$(sed -nE 's/^(MPT_FILES_(SRC_MPT|SRC_OPENMPT|COMMON|SOUNDBASE|SOUNDLIB|SOUNDDSP)|libopenmpt_la_SOURCES) \+= (.*\.cpp)$/\3/p' \
    "$src/Makefile.am") || return 1
  [ -n "$sources" ] || { echo "no sources found in $src/Makefile.am" >&2; return 1; }
  # shellcheck disable=SC2086 # one source per word
  em_archive libopenmpt.a "$src" em++ -std=c++17 -O2 -fexceptions -DLIBOPENMPT_BUILD -DMPT_PACKAGE=true \
    -DMPT_WITH_ZLIB -DMPT_WITH_MPG123 -DMPT_WITH_OGG -DMPT_WITH_VORBIS -DMPT_WITH_VORBISFILE -DHAVE_CXX17=1 \
    -I"$src/build/svn_version" -I"$src" -I"$src/src" -I"$src/common" -I"$prefix/include" -- $sources \
    && mkdir -p "$prefix/include/libopenmpt" \
    && install -m 644 "$src"/libopenmpt/libopenmpt{,_ext}.h "$src"/libopenmpt/libopenmpt{,_ext}.hpp \
      "$src"/libopenmpt/libopenmpt_{config,version}.h "$src"/libopenmpt/libopenmpt_stream_callbacks_*.h \
      "$prefix/include/libopenmpt"
}
# lib3ds's sources need no configured header: all of lib3ds/*.c, and its headers as lib3ds/*.h.
build_lib3ds() {
  local src=$1
  (cd "$src" && em_archive lib3ds.a "$src" emcc -O2 -I"$src" -- lib3ds/*.c) \
    && mkdir -p "$prefix/include/lib3ds" && install -m 644 "$src"/lib3ds/*.h "$prefix/include/lib3ds"
}
# libdeflate 1.14 has a plain Makefile; the static library and its one header are all the player needs.
build_libdeflate() { (cd "$1" && nice -n 10 emmake make -j"$jobs" libdeflate.a \
  && install -m 644 libdeflate.a "$prefix/lib" && install -m 644 libdeflate.h "$prefix/include"); }
build_libsdl2() { em_cmake "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF; }

build_package() {
  local pkg=$1
  local stamp=$deps/stamps/$pkg-${version[$pkg]}
  [ -f "$stamp" ] && return 0
  local start=$SECONDS src
  echo "== $pkg ${version[$pkg]}"
  src=$(fetch_source "$pkg") || return 1
  if ! "build_$pkg" "$src" >"$deps/logs/$pkg.log" 2>&1; then
    tail -n 40 "$deps/logs/$pkg.log" >&2
    echo "build-deps: $pkg failed; its log is $deps/logs/$pkg.log" >&2
    return 1
  fi
  echo "$pkg ${version[$pkg]}: $((SECONDS - start)) s" | tee -a "$deps/times.txt"
  touch "$stamp"
}

build_packages() {
  local pkg
  for pkg in "$@"; do
    build_package "$pkg" || return 1
  done
}

main() {
  install_tools
  mkdir -p "$deps/stamps" "$deps/logs" "$prefix"
  if [ -n "${DEMOPLAYER_WEB_ONLY:-}" ]; then
    build_packages "${order[@]}"
  else
    # Two lanes at once: a configure script keeps one core busy, and most of the time here is
    # configure checks. libopenmpt needs both lanes' libraries.
    local lanes=(zlib libpng1.6 libjpeg-turbo lib3ds libdeflate) status=0
    build_packages libogg libvorbis mpg123 & local other=$!
    build_packages "${lanes[@]}" || status=1
    wait "$other" || status=1
    [ "$status" = 0 ] || return 1
    build_packages libopenmpt "${order[@]}" || return 1
  fi
  echo "build-deps: libraries in $prefix"
}

main
