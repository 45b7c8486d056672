#!/usr/bin/env bash
# Compiles every file of the core, each header on its own too, for the other three platforms: the
# Windows console (mingw-w64), the PC in real mode (clang, 16-bit code, no C library) and the web
# (clang for wasm32, freestanding, where the wasm32 C++ headers are installed). A core file that
# needs an operating system, a heap or exceptions fails here.
#   cross_compile_core.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
windows=(x86_64-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Werror -Isrc)
dos=(clang++ -m16 -march=i386 -std=c++20 -ffreestanding -fno-exceptions -fno-rtti -Wall -Wextra -Werror -Isrc)
web=(clang++ --target=wasm32-wasi -std=c++20 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics -nostdlib
  -Wall -Wextra -Werror -Isrc)
targets=(windows dos)
[[ -e /usr/include/wasm32-wasi/c++/v1/array ]] && targets+=(web)
capacity=(-DTEXTSHOW_TEXT_CAPACITY=20000)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
count=0
for file in src/{document,machine,screen,prompts,output,viewer}/*.{h,cpp}; do
  [[ -e $file ]] || continue
  count=$((count + 1))
  for target in "${targets[@]}"; do
    declare -n compiler=$target
    if [[ $file == *.h ]]; then
      # A header alone, as a file that includes it.
      args=(-x c++ -fsyntax-only -include "${file#src/}" /dev/null)
    else
      args=("${capacity[@]}" -c "$file" -o "$out/$target.o")
    fi
    if ! "${compiler[@]}" "${args[@]}"; then
      echo "FAILED for $target: $file"
      failed=$((failed + 1))
    fi
  done
done
echo "$count core files compiled for ${targets[*]}; $failed failures"
((failed == 0))
