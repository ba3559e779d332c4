#!/bin/sh
# ridodi.dll exports exactly the names exports.map lists (the same interface
# as the shared library on Linux), and needs no DLL but the system's own.
# Usage: DllExports.sh OBJDUMP ridodi.dll exports.map
set -eu
objdump=$1
dll=$2
map=$3
table=$("$objdump" -p "$dll")
exports=$(printf '%s\n' "$table" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort | tr '\n' ' ')
expected=$(sed -n '/global:/,/local:/p' "$map" | sed -n 's/^[[:space:]]*\([A-Za-z]*\);$/\1/p' |
    sort | tr '\n' ' ')
echo "exports: $exports"
test -n "$expected"
test "$exports" = "$expected" || { echo "expected: $expected"; exit 1; }
imports=$(printf '%s\n' "$table" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f | tr '\n' ' ')
echo "imports: $imports"
test "$imports" = "KERNEL32.dll msvcrt.dll "
