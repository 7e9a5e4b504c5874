#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` does for a distribution,
# and checks what a desktop finds there.
#
#   install_test.sh layout BUILD-DIR NAME DATA-DIR
#       the layout of the installed files, the menu entry, the metainfo and the icons
#       (validated where their validators are installed), the manual page rendered, and
#       the installed command's --help and --version
#   install_test.sh run BUILD-DIR NAME DATA-DIR SMOKE-SCRIPT
#       the installed program started in its window from an empty folder (the game, then
#       the editor), and a copy of the command with no data near it (see xvfb_smoke.sh)
set -u

mode=${1:?mode}
build=${2:?build folder}
name=${3:?installed name}
data=${4:?the shipped data}
smoke=${5:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL ($mode): $*"
    exit 1
}
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -5 "$work/install.log")"
command=$prefix/games/$name
shipped=$prefix/share/games/$name

if [ "$mode" = run ]; then
    status=0
    for case_name in installed installed-editor copied; do
        bash "$smoke" "$case_name" "$command" "$shipped"
        rc=$?
        [ "$rc" -eq 77 ] && exit 77
        [ "$rc" -eq 0 ] || status=1
    done
    exit "$status"
fi

# The files, where a Debian system keeps a game's.
[ -x "$command" ] || fail "no command at games/$name"
for f in "$data"/*.kvt "$data"/*.ibg "$data"/game.lvl; do
    cmp -s "$f" "$shipped/$(basename "$f")" || fail "share/games/$name/$(basename "$f") differs"
done
desktop=$prefix/share/applications/$name.desktop
[ -f "$desktop" ] || fail "no share/applications/$name.desktop"
metainfo=$(compgen -G "$prefix/share/metainfo/*.metainfo.xml")
[ -n "$metainfo" ] || fail "no metainfo in share/metainfo"
[ -f "$prefix/share/doc/$name/copyright" ] || fail "no share/doc/$name/copyright"
manpage=$prefix/share/man/man6/$name.6.gz
[ -f "$manpage" ] || fail "no manual page in share/man/man6"

# The icon in every size the hicolor theme looks for, each a square PNG of that size.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'; }
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$name.png
    [ -f "$icon" ] || fail "no ${size}x$size icon"
    [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "the ${size}x$size icon is no PNG file"
    [ "$(png_size "$icon")" = "$size $size" ] ||
        fail "the ${size}x$size icon is $(png_size "$icon")"
done

# The menu entry starts the installed command and shows the installed icon.
grep -qx "Exec=$name" "$desktop" || fail "the menu entry does not start $name"
grep -qx "Icon=$name" "$desktop" || fail "the menu entry does not show the $name icon"
grep -q "<launchable type=\"desktop-id\">$name.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not name the menu entry"
grep -q '<image>[^<]*/docs/[^<]*\.png</image>' "$metainfo" ||
    fail "the metainfo shows no screenshot from docs/"
for shot in $(grep -o '/docs/[^<]*\.png' "$metainfo"); do
    [ -f "$data/..$shot" ] || fail "the metainfo's screenshot $shot is not in the project"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the menu entry"
else
    echo "note: desktop-file-validate is not installed; the menu entry is not validated"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
        fail "appstreamcli refuses the metainfo: $(cat "$work/appstream.log")"
else
    echo "note: appstreamcli is not installed; the metainfo is not validated"
fi

# The manual page renders without complaint and lists every switch the program lists.
command -v man >/dev/null 2>&1 || fail "man is not installed"
LC_ALL=C MANWIDTH=80 man --warnings -l "$manpage" >"$work/man.txt" 2>"$work/man.err" ||
    fail "man cannot render the page: $(cat "$work/man.err")"
[ -s "$work/man.err" ] && fail "man warns: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT 'EXIT STATUS'; do
    grep -qx "$section" "$work/man.txt" || fail "the manual page has no $section section"
done
"$command" --help >"$work/help.txt" || fail "--help does not exit with 0"
"$command" -h | cmp -s - "$work/help.txt" || fail "--help does not print what -h prints"
for switch in $(tr -d '\r' <"$work/help.txt" | grep -o '^-[a-z0-9?]'); do
    grep -qe "$switch" "$work/man.txt" || fail "the manual page does not list $switch"
done
version=$("$command" --version | tr -d '\r') || fail "--version does not exit with 0"
[[ "$version" =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version prints '$version'"
echo "OK (layout)"
