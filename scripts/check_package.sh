#!/usr/bin/env bash
# Builds the Debian package in a configured build directory and checks what it holds and declares,
# and that apt could install it here: scripts/check_package.sh build/test
set -euo pipefail
build=$(realpath "${1:?usage: $0 BUILD_DIR}")
cd "$build"
rm -f quirebay_*.deb
cpack -G DEB >cpack.log || { cat cpack.log >&2; exit 1; }
deb=$(ls quirebay_*.deb)
fail() { echo "check_package: $*" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(
  ./usr/bin/quirebay
  ./usr/share/applications/quirebay.desktop
  ./usr/share/quirebay/translations/quirebay_ru.qm
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/quirebay.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "$deb lacks $path"
done
# The window's half, which the program opens from the library folder.
grep -qE '^\./usr/lib/(.*/)?quirebay/quirebay-window\.so$' <<<"$contents" ||
  fail "$deb lacks the window module"
# Nothing of the build itself: no static libraries, headers or test programs.
if grep -E '\.(a|h)$|/tst_|/bench_' <<<"$contents"; then
  fail "$deb holds build files"
fi

info=$(dpkg-deb -I "$deb")
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[ "$(field Package)" = quirebay ] || fail "package name: $(field Package)"
[ "$(field Version)" = "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt)" ] ||
  fail "version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
depends=$(field Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 zlib1g libpugixml1v5 libc6 libstdc++6; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done

# The binary inside must be the stripped program, and it must start.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
"$tmp/usr/bin/quirebay" --version | grep -q "$(field Version)" || fail "packaged program does not run"
# Its window comes up to the first frame, offscreen, with settings and data kept in $tmp.
XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
  QT_QPA_PLATFORM=offscreen QUIREBAY_EXIT_AFTER_FIRST_FRAME=1 "$tmp/usr/bin/quirebay" \
  >"$tmp/window.log" 2>&1 || { cat "$tmp/window.log" >&2; fail "packaged window does not start"; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp/usr/share/applications/quirebay.desktop"
fi

# Every dependency resolves from the configured archives.
if [ -n "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]; then
  apt-get install --simulate --no-install-recommends "./$deb" >apt-simulate.log ||
    { cat apt-simulate.log >&2; fail "apt-get cannot install $deb"; }
fi
echo "check_package: $deb ok ($(du -h "$deb" | cut -f1))"
