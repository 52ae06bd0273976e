# Sourced by test.sh and run.sh: how a build tree is configured, so that
# ./run.sh's program folder and ./test.sh's trees are built the same way and
# share the compiler cache (the same flags give the same cached objects).
# Expects root (the checkout) to be set.

# configure <dir> <cmake args...>: warnings are errors here
configure() {
  local dir=$1; shift
  # Line tables only (-g1): enough for the sanitizers' and a crash's stack
  # traces with file and line, and a fifth less compile time than full debug
  # information (which a developer's own build keeps).
  # Unity builds: each library's sources compile in batches of sixteen, which
  # reads the shared headers once a batch and takes the trees' compile time
  # down by more than half (cmake/compile_alone.cmake lists the sources that
  # compile on their own). A developer's own tree builds source by source.
  cmake -S "$root" -B "$dir" -G Ninja -Wno-dev -DORV_WERROR=ON -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "$@" >/dev/null
}
