#!/usr/bin/env bash
# Installs the build into a scratch folder and checks what lands where: exactly the program,
# its desktop entry, icons, metadata, manual page, copyright and changelog. The desktop entry
# and the metadata must pass the desktop's own validators, and speak every language of po/LINGUAS.
# Usage: install_tree.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake=$1 build=$2 source=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root "$cmake" --install "$build" --prefix /usr > /dev/null

id=io.github.glimo.Glimo
expected=(
    usr/bin/glimo
    usr/share/applications/$id.desktop
    usr/share/doc/glimo/changelog.gz
    usr/share/doc/glimo/copyright
    usr/share/man/man6/glimo.6.gz
    usr/share/metainfo/$id.metainfo.xml
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -printf '%P\n' | sort) \
    || fail "installed files differ from the expected list (- expected, + installed)"
[[ -x $root/usr/bin/glimo ]] || fail "the program is not executable"
# The loader finds every library in the system's folders; a search path of the program's own
# would send it to /usr/bin and /usr/lib first at every start.
paths=$(readelf --dynamic "$root/usr/bin/glimo" | grep -E '\((RPATH|RUNPATH)\)') && fail "library search path: $paths"
bad=$(find "$root" -mindepth 1 -type d ! -perm 755) && [[ -z $bad ]] || fail "folders not 755: $bad"
bad=$(find "$root" -type f ! -path '*/bin/*' ! -perm 644) && [[ -z $bad ]] || fail "files not 644: $bad"

entry=$root/usr/share/applications/$id.desktop
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed: $out"
[[ -z $out ]] || fail "desktop-file-validate: $out"
grep -qx "Exec=glimo" "$entry" || fail "Exec is not the installed program"
grep -qx "Icon=$id" "$entry" || fail "Icon is not the installed icon's name"
mapfile -t languages < <(grep -v '^#' "$source/po/LINGUAS" | tr -s ' \t' '\n' | grep .)
for language in "${languages[@]}"; do
    for key in GenericName Comment Keywords; do
        awk -F= -v key="$key[$language]" '$1 == key && $2 != "" {found = 1} END {exit !found}' "$entry" \
            || fail "the desktop entry has no $key[$language]"
    done
done

# The whole tree, as lintian validates it. AppStream 1.0 asks every application for a homepage
# address, so that software centres can link to it. Glimo has none, and names none: from
# AppStream 1.0 on, that one finding is lowered from a warning to a note (and where lintian
# checks it, the package overrides that check); anything else the validator finds still fails.
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
override=()
[[ $(appstreamcli --version) =~ version:\ ([0-9]+) ]] && (( BASH_REMATCH[1] >= 1 )) \
    && override=(--override=url-homepage-missing=info)
appstreamcli validate-tree --no-net "${override[@]}" "$root" || fail "appstreamcli validate-tree failed"

# gettext writes the language as po/LINGUAS names it (pt_BR), or from 0.22 on as a BCP 47 tag
# (pt-BR, zh-Hans-CN).
for language in "${languages[@]}"; do
    tag=${language%%_*}
    [[ $language == *_* ]] && tag+="(-[A-Z][a-z]{3})?[-_]${language#*_}"
    for element in summary p keyword; do
        grep -qE "<$element xml:lang=\"$tag\">" "$metainfo" || fail "the metadata has no $element in $language"
    done
done

# One release, one date: the changelog's top entry, the metadata and the manual page agree.
trailer=$(zcat "$root/usr/share/doc/glimo/changelog.gz" | grep -m1 '^ -- ')
date=$(date -u -d "${trailer#*>  }" +%F) || fail "no date in the changelog's top entry"
version=$(zcat "$root/usr/share/doc/glimo/changelog.gz" | head -1 | sed -n 's/^glimo (\([^)]*\)).*/\1/p')
grep -q "<release version=\"$version\" date=\"$date\">" "$metainfo" \
    || fail "the metadata's release is not $version of $date"
zcat "$root/usr/share/man/man6/glimo.6.gz" | head -1 | grep -qF ".TH GLIMO 6 $date \"Glimo $version\"" \
    || fail "the manual page is not of $version, $date"

for file in usr/share/man/man6/glimo.6.gz usr/share/doc/glimo/changelog.gz; do
    gzip -t "$root/$file" || fail "$file is not gzip"
    # No file name or time stamp in the header: flags byte 0, mtime 0.
    [[ $(od -An -tx1 -j3 -N5 "$root/$file" | tr -d ' \n') == 0000000000 ]] || fail "$file has a name or time stamp"
done
zcat "$root/usr/share/doc/glimo/changelog.gz" | head -1 | grep -q '^glimo (' || fail "changelog is not a Debian changelog"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$root/usr/share/doc/glimo/copyright" || fail "copyright is not machine-readable"
echo "install tree OK"
