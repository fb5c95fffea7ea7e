# Sourced by tools/test.sh and tools/fuzz.sh (from the work tree's root).
#
# configure_clang_build <folder> <cmake option>...: configures <folder> with clang. cmake keeps the
# compiler a folder was first configured with whatever CC and CXX say later, so a folder
# configured before with another compiler is configured afresh (its compiled files are rebuilt).
configure_clang_build() {
  local folder=$1 cache=$1/CMakeCache.txt
  shift
  if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:FILEPATH=.*clang++' "$cache"; then
    echo "$folder was configured with another compiler: configuring it afresh with clang"
    rm -rf "$cache" "$folder/CMakeFiles"
  fi
  CC=clang CXX=clang++ cmake -S . -B "$folder" -G Ninja "$@" >/dev/null
}
