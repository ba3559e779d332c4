#!/bin/sh
# The install tree of a build, checked file by file and run. Settings come
# from the environment (see CMakeLists.txt); PROGRAMS and MAN_PAGES list what
# the build made.
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() {
    for file; do [ -e "$prefix/$file" ] || fail "the install tree lacks $file"; done
}

# Under umask 000, which would leave every folder the install makes writable
# by everyone unless their permissions are set.
(umask 000 && "$CMAKE_COMMAND" --install "$BUILD_DIR" --prefix "$prefix" >"$prefix/install.log") ||
    { cat "$prefix/install.log" >&2; fail "cmake --install"; }
lib="$prefix/$LIBDIR"
writable=$(find "$prefix" -mindepth 1 -perm -0002 ! -type l ! -name install.log)
[ -z "$writable" ] || fail "writable by everyone after an install under umask 000: $writable"

# The runtime file under its soname, and the unversioned link for building.
expect "$LIBDIR/libridodi.so.1" include/ridodi.h include/ridodi_version.h "$LIBDIR/pkgconfig/ridodi.pc" \
    share/doc/rampgen/LICENSE share/man/man3/ridodi.3
[ ! -L "$lib/libridodi.so.1" ] || fail "libridodi.so.1 is a link, not the library"
[ "$(readlink "$lib/libridodi.so")" = libridodi.so.1 ] || fail "libridodi.so does not link to libridodi.so.1"
readelf -d "$lib/libridodi.so.1" | grep -q 'SONAME.*\[libridodi\.so\.1\]' || fail "libridodi's soname is not libridodi.so.1"

for program in $PROGRAMS; do
    expect "bin/$program"
    ! readelf -d "$prefix/bin/$program" | grep -E 'RPATH|RUNPATH' || fail "$program keeps a RUNPATH"
    # The system's library dir is searched by default; this prefix is not.
    resolved=$(LD_LIBRARY_PATH="$lib" ldd "$prefix/bin/$program")
    ! echo "$resolved" | grep 'not found' || fail "$program misses a library"
    echo "$resolved" | grep -q "libridodi\.so\.1 => $lib/libridodi\.so\.1 " ||
        fail "$program does not load the installed libridodi.so.1: $resolved"
done
case " $PROGRAMS " in
*" rampgen "*)
    expect "share/applications/$APP_ID.desktop" "share/metainfo/$APP_ID.metainfo.xml" \
        "share/icons/hicolor/scalable/apps/$APP_ID.svg"
    grep -qx "Icon=$APP_ID" "$prefix/share/applications/$APP_ID.desktop" ||
        fail "the desktop entry names another icon"
    grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" \
        "$prefix/share/metainfo/$APP_ID.metainfo.xml" || fail "the metainfo launches another entry"
    ;;
esac
case " $PROGRAMS " in
*" rampctl "*)
    expect lib/systemd/system/rampctl-serve.service etc/default/rampctl-serve \
        lib/sysusers.d/rampctl.conf
    # The unit finds the program and its settings where this install put them.
    unit="$prefix/lib/systemd/system/rampctl-serve.service"
    grep -qx "EnvironmentFile=-$prefix/etc/default/rampctl-serve" "$unit" ||
        fail "the unit's EnvironmentFile is not the installed settings file: $(grep EnvironmentFile "$unit")"
    grep -q "^ExecStart=$prefix/bin/rampctl serve" "$unit" ||
        fail "the unit's ExecStart is not the installed rampctl: $(grep ExecStart "$unit")"
    ;;
esac
for page in $MAN_PAGES; do expect "share/man/man1/$page"; done
case " $PROGRAMS " in *" rampctl "*) expect "$COMPLETIONS_DIR/rampctl" ;; esac

# A third-party C program, built with what pkg-config says of the installed
# library: the file names the prefix given to cmake --install, not the
# configured one.
pc_prefix=$(PKG_CONFIG_PATH="$lib/pkgconfig" pkg-config --dont-define-prefix --variable=prefix ridodi)
[ "$pc_prefix" = "$prefix" ] || fail "ridodi.pc says prefix=$pc_prefix, installed under $prefix"
flags=$(PKG_CONFIG_PATH="$lib/pkgconfig" pkg-config --dont-define-prefix --cflags --libs ridodi)
case "$flags" in *"-I$prefix/include"*"-L$lib "*) ;; *) fail "pkg-config gives '$flags'" ;; esac
# shellcheck disable=SC2086
"$CC" -Wall -Werror $PROBE_FLAGS -o "$prefix/use-installed-library" \
    "$SOURCE_DIR/tests/install/UseInstalledLibrary.c" $flags
LD_LIBRARY_PATH="$lib" RIDODI_DEVICE=sim "$prefix/use-installed-library" ||
    fail "a program built against the installed library"

# The Python package, imported from the install tree by Debian's interpreter.
if [ -n "${PYTHON_DIR:-}" ]; then
    package="$PYTHON_DIR/rampgen"
    expect "$package/__init__.py" "$package/__init__.pyi" "$package/py.typed"
    module=$(echo "$prefix/$package"/_rampgen*.so)
    [ -e "$module" ] || fail "the install tree lacks the compiled module in $package"
    ! readelf -d "$module" | grep -E 'RPATH|RUNPATH' || fail "the Python module keeps a RUNPATH"
    # A sanitized module needs its runtimes loaded before the interpreter's
    # own libraries, and the interpreter's memory at exit is not ours.
    preload=""
    case "$PROBE_FLAGS" in *sanitize=address*)
        preload="$("$CC" -print-file-name=libasan.so):$("$CC" -print-file-name=libubsan.so)" ;;
    esac
    LD_PRELOAD="$preload" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    LD_LIBRARY_PATH="$lib" PYTHONPATH="$prefix/$PYTHON_DIR" /usr/bin/python3 -c '
import sys, rampgen
assert rampgen.__file__.startswith(sys.argv[1]), rampgen.__file__
with rampgen.Device("sim") as device:
    assert len(device.read(length=16)) == 16
' "$prefix" || fail "the installed Python module"
fi

case " $PROGRAMS " in *" rampgen "* | *" rampctl "*)
    LD_LIBRARY_PATH="$lib" sh "$SOURCE_DIR/scripts/smoke-installed" "$prefix/bin" "$VERSION" ;;
esac
