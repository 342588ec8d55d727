#!/usr/bin/env bash
# scripts/install and its --uninstall in a private profile, with the build folder BUILD_DIR as it
# is (no packages, no build): the layout, the menu entry and its icons, a second run that changes
# nothing, the user's result files and tivoran.conf kept, and an uninstall that keeps the user's
# data.
#   install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2

tmp=$(mktemp -d)
running=
trap '[ -z "$running" ] || kill "$running" 2>/dev/null; rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config
export TIVORAN_BUILD_DIR=$build_dir
mkdir -p "$HOME"
# A folder name with what a desktop entry's Exec has to escape.
prefix="$tmp/opt/tivoran 100% \$x"
datadir=$XDG_DATA_HOME/QuillmossSoft/K-PALLIMO
menu_entry=$XDG_DATA_HOME/applications/pallimo.desktop
autostart_entry=$XDG_CONFIG_HOME/autostart/K-PALLIMO.desktop
icon_theme=$XDG_DATA_HOME/icons/hicolor
icon_sizes="16 32 48 64 128 256"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

install() {
    "$source_dir/scripts/install" --no-build "$@" >"$tmp/install.log" 2>&1 ||
        { cat "$tmp/install.log" >&2; fail "scripts/install $* failed"; }
}

# WIDTHxHEIGHT of a PNG file; fails for another file.
png_size() {
    local header
    header=$(od -An -tx1 -N24 -- "$1" | tr -d ' \n')
    [ "${header:0:32}" = 89504e470d0a1a0a0000000d49484452 ] || return 1
    printf '%dx%d' "0x${header:32:8}" "0x${header:40:8}"
}

# The theme's icons of the install: each the program folder's copy, of its size.
expect_icons() {
    local n
    for n in $icon_sizes; do
        [ "$(png_size "$icon_theme/${n}x$n/apps/tivoran.png")" = "${n}x$n" ] ||
            fail "no ${n}x$n icon tivoran.png in the icon theme"
        cmp -s "$icon_theme/${n}x$n/apps/tivoran.png" "$1/icons/tivoran-$n.png" ||
            fail "the ${n}x$n icon is not the one of $1"
    done
}

expect_no_icons() {
    local left
    left=$(find "$icon_theme" -name tivoran.png 2>/dev/null | sort | tr '\n' ' ')
    [ -z "$left" ] || fail "the uninstall left icons: $left"
}

# Every file under the folders that the install touches, with its checksum.
snapshot() {
    (cd "$tmp" && find opt data config -type f -print0 | sort -z | xargs -0 sha256sum)
}

# The user's own draws of Numbers3: fewer than shipped, and an edit of their own.
mkdir -p "$datadir"
head -n 100 "$source_dir/data/dat_num3.pld" >"$datadir/dat_num3.pld"
printf 'edited\r\n' >>"$datadir/dat_num3.pld"
cp "$datadir/dat_num3.pld" "$tmp/own_num3"
mkdir -p "$XDG_CONFIG_HOME/QuillmossSoft"
printf 'REGEDIT4\r\n' >"$XDG_CONFIG_HOME/QuillmossSoft/user.reg"
# An icon of another program in the user's theme, and the theme's cache when the tool is there.
mkdir -p "$icon_theme/48x48/apps"
cp "$build_dir/pallimo/icons/tivoran-48.png" "$icon_theme/48x48/apps/other.png"
icon_cache=
if command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache --quiet --ignore-theme-index "$icon_theme"
    icon_cache=$icon_theme/icon-theme.cache
fi

install --prefix "$prefix"

for program in pallimo quendle sorrick; do
    [ -x "$prefix/$program" ] || fail "$program is not installed as a program"
done
for file in pallimo.chm pallimo.wav tivoran-sound.so; do
    [ -s "$prefix/$file" ] || fail "$file is not installed"
done
cmp -s "$prefix/tivoran.conf" "$source_dir/pallimo/tivoran.conf.in" ||
    fail "tivoran.conf is not the template"
grep -q 'name the maker.s server' "$tmp/install.log" ||
    fail "the install does not say that tivoran.conf names no server"
for f in dat_lot6.pld dat_mini.pld dat_num4.pld; do
    cmp -s "$datadir/$f" "$source_dir/data/$f" || fail "$f is not the shipped history"
done
cmp -s "$datadir/dat_num3.pld" "$tmp/own_num3" || fail "the user's dat_num3.pld was replaced"

[ -f "$menu_entry" ] || fail "no menu entry"
grep -qxF '[Desktop Entry]' "$menu_entry" || fail "the menu entry has no group"
grep -qxF 'Type=Application' "$menu_entry" || fail "the menu entry is not an application"
expected_exec="Exec=\"$tmp/opt/tivoran 100%% \\\\\$x/pallimo\""
grep -qxF "$expected_exec" "$menu_entry" ||
    fail "menu entry: want $expected_exec, have $(grep '^Exec=' "$menu_entry")"
grep -qxF 'Icon=tivoran' "$menu_entry" || fail "the menu entry does not name the icon tivoran"
expect_icons "$prefix"
[ -z "$icon_cache" ] || grep -aq tivoran "$icon_cache" || fail "the icon cache does not list tivoran"

# The user names a server; a second install keeps that and changes nothing else.
printf 'MainServer=127.0.0.1:8080\n' >>"$prefix/tivoran.conf"
cp "$prefix/tivoran.conf" "$tmp/own_conf"
snapshot >"$tmp/before"
install --prefix "$prefix"
snapshot >"$tmp/after"
diff "$tmp/before" "$tmp/after" >&2 || fail "a second install changed files"
! grep -q 'name the maker.s server' "$tmp/install.log" ||
    fail "the install asks for a server that tivoran.conf names"

# A program of the folder is running (a stand-in that sleeps, replaced on disk since it started):
# neither install nor uninstall touches the folder.
mv "$prefix/quendle" "$tmp/quendle"
cp "$(command -v sleep)" "$prefix/quendle"
"$prefix/quendle" 60 &
running=$!
# Replace the file only once the stand-in runs it, or the start could pick up the real quendle.
for _ in $(seq 100); do
    [ "$(readlink "/proc/$running/exe" 2>/dev/null)" = "$(realpath "$prefix/quendle")" ] && break
    sleep 0.05
done
rm "$prefix/quendle"
cp "$tmp/quendle" "$prefix/quendle"
for mode in "" --uninstall; do
    if "$source_dir/scripts/install" --no-build $mode --prefix "$prefix" \
        >"$tmp/install.log" 2>&1; then
        fail "scripts/install $mode ran while quendle was running"
    fi
    grep -q "quendle is running" "$tmp/install.log" || fail "no word that quendle is running"
done
kill "$running"
wait "$running" 2>/dev/null || true
running=
snapshot >"$tmp/after"
diff "$tmp/before" "$tmp/after" >&2 || fail "a refused install changed files"

# pallimo was set to start with the session.
mkdir -p "$(dirname "$autostart_entry")"
printf '[Desktop Entry]\nType=Application\nName=Tivoran\n%s\n' "$expected_exec" >"$autostart_entry"

install --uninstall --prefix "$prefix"
[ ! -e "$menu_entry" ] || fail "the uninstall left the menu entry"
expect_no_icons
[ -f "$icon_theme/48x48/apps/other.png" ] || fail "the uninstall removed another program's icon"
empty=$(find "$icon_theme" -mindepth 1 -type d -empty)
[ -z "$empty" ] || fail "the uninstall left empty icon folders: $empty"
[ -z "$icon_cache" ] || ! grep -aq tivoran "$icon_cache" || fail "the icon cache still lists tivoran"
[ -f "$prefix/tivoran.conf" ] || fail "the uninstall removed the edited tivoran.conf"
remaining=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$remaining" = "./tivoran.conf " ] || fail "the uninstall left in the program folder: $remaining"
cmp -s "$prefix/tivoran.conf" "$tmp/own_conf" ||
    fail "the uninstall changed the edited tivoran.conf"
cmp -s "$datadir/dat_num3.pld" "$tmp/own_num3" || fail "the uninstall changed the user's draws"
for f in dat_lot6.pld dat_mini.pld dat_num4.pld; do
    [ -f "$datadir/$f" ] || fail "the uninstall removed $f"
done
[ -f "$XDG_CONFIG_HOME/QuillmossSoft/user.reg" ] || fail "the uninstall removed user.reg"
[ -f "$autostart_entry" ] || fail "the uninstall removed the autostart entry"

# With the template as installed, the folder goes as a whole; a menu entry of another folder stays
# with its icons.
install --prefix "$prefix"
cp "$source_dir/pallimo/tivoran.conf.in" "$prefix/tivoran.conf"
install --prefix "$tmp/other"
install --uninstall --prefix "$prefix"
[ ! -e "$prefix" ] || fail "the uninstall left the program folder: $(ls -A "$prefix")"
grep -qxF "Exec=\"$tmp/other/pallimo\"" "$menu_entry" ||
    fail "the uninstall of one folder removed the menu entry of another"
expect_icons "$tmp/other"
# An icon the user put in place of one installed is theirs.
printf 'own' >"$icon_theme/16x16/apps/tivoran.png"
install --uninstall --prefix "$tmp/other"
[ "$(cat "$icon_theme/16x16/apps/tivoran.png")" = own ] || fail "the uninstall removed the user's icon"
rm "$icon_theme/16x16/apps/tivoran.png"
expect_no_icons
echo "install test passed"
