#!/usr/bin/env bash
# Builds the Debian package from a build folder and inspects it: the files it
# installs, its dependencies (dpkg-shlibdeps), and that the program it holds
# finds its private libraries.
#
#   check_package.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
deb="$(ls "$work"/tavelo_*.deb)"
failed=0
contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for path in ./usr/bin/tavelo ./usr/lib/tavelo/libAppLogic.so ./usr/lib/tavelo/libApp.so \
    ./usr/lib/tavelo/libtavelo_window.so ./usr/lib/tavelo/libtavelo_ocr.so ./usr/share/applications/tavelo.desktop \
    ./usr/share/metainfo/com.morvane.Tavelo.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/tavelo.svg \
    ./usr/share/icons/hicolor/16x16/apps/tavelo.png ./usr/share/icons/hicolor/256x256/apps/tavelo.png; do
    grep -qx "$path" <<<"$contents" || { echo "missing from the package: $path"; failed=1; }
done
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for package in libc6 libqt6core6 libqt6widgets6 libqt6sql6 libtesseract5 tesseract-ocr-eng tesseract-ocr-ara \
    libqt6sql6-sqlite; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || { echo "not a dependency: $package"; failed=1; }
done
# The packaged program runs from wherever it is unpacked (RPATH $ORIGIN).
dpkg-deb -x "$deb" "$work/root"
version="$("$work/root/usr/bin/tavelo" --version)" || { echo "the packaged program does not start"; failed=1; }
[[ "$version" == "tavelo $(dpkg-deb -f "$deb" Version)" ]] || { echo "version: $version"; failed=1; }
# Tesseract is loaded with the first recognition, not with the window.
if ldd "$work/root/usr/lib/tavelo/libtavelo_window.so" | grep -q libtesseract; then
    echo "the window module links Tesseract"
    failed=1
fi
for module in libtavelo_window.so libtavelo_ocr.so; do
    if ldd "$work/root/usr/lib/tavelo/$module" | grep "not found"; then failed=1; fi
done
if (( failed )); then
    echo "package: FAILED"
    exit 1
fi
echo "package: $(basename "$deb") holds what it should"
