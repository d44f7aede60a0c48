#!/usr/bin/env bash
# The Debian package: built with CPack from the build tree, then read with dpkg-deb: its name,
# version, dependencies and files, and the programs in it run where it unpacks.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/package_test_XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >cpack.log 2>&1) ||
  fail "cpack failed: $(cat "$work/cpack.log")"
deb=$work/out/voqbrush_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $(basename "$deb"): $(ls "$work/out")"

[[ $(dpkg-deb -f "$deb" Package) == voqbrush ]] || fail "the package is not named voqbrush"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl2-2.0-0 libstdc++6; do
  grep -q "\b$lib (>= " <<<"$depends" || fail "Depends lacks $lib: $depends"
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/voqbrush ./usr/bin/fmconv ./usr/bin/voqtool ./usr/lib/voqbrush/voqtool-record ./usr/lib/voqbrush/voqtool-window \
  ./usr/share/man/man1/voqbrush.1.gz ./usr/share/man/man1/fmconv.1.gz ./usr/share/man/man1/voqtool.1.gz \
  ./usr/share/applications/voqbrush.desktop ./usr/share/mime/packages/voqbrush.xml \
  ./usr/share/thumbnailers/voqbrush.thumbnailer ./usr/share/bash-completion/completions/voqtool \
  ./usr/share/icons/hicolor/48x48/apps/voqbrush.png ./usr/share/icons/hicolor/128x128/apps/voqbrush.png \
  ./usr/share/icons/hicolor/256x256/apps/voqbrush.png ./usr/share/doc/voqbrush/changelog.gz \
  ./usr/share/doc/voqbrush/copyright; do
  grep -qx -- "$f" <<<"$files" || fail "the package lacks $f"
done

# Unpacked, the thumbnailer names the program where the package puts it, the changelog is
# this version's, and the programs run.
dpkg-deb -x "$deb" "$work/root"
grep -qx 'Exec=/usr/bin/voqtool thumbnail %i %o --size %s' "$work/root/usr/share/thumbnailers/voqbrush.thumbnailer" ||
  fail "the thumbnailer's Exec is $(grep Exec "$work/root/usr/share/thumbnailers/voqbrush.thumbnailer")"
gzip -dc "$work/root/usr/share/doc/voqbrush/changelog.gz" | head -n 1 | grep -q "^voqbrush ($version) " ||
  fail "the changelog does not begin with version $version"
printf 'I#C>1,4:L>0,0,639,349:' >"$work/pic.voq"
"$work/root/usr/bin/voqtool" render "$work/pic.voq" || fail "the packaged voqtool does not render"
[[ -s $work/pic.png ]] || fail "the packaged voqtool wrote no picture"
