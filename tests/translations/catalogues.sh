#!/usr/bin/env bash
# Every language of po/LINGUAS has both catalogues, each complete: the Qt Linguist file holds a
# finished translation of every text lupdate finds in the sources and nothing the sources no
# longer have; the gettext file passes msgfmt's checks and translates every message of the
# desktop entry and the metadata, as xgettext finds them now (po/glimo.pot among them).
# Usage: catalogues.sh SOURCE_DIR LUPDATE LRELEASE TEXT_SOURCES...
set -euo pipefail
src=$1 lupdate=$2 lrelease=$3; shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

mapfile -t languages < <(grep -v '^#' "$src/po/LINGUAS" | tr -s ' \t' '\n' | grep .)
[[ ${#languages[@]} -gt 0 ]] || fail "po/LINGUAS names no language"
listed=$(printf '%s\n' "${languages[@]}" | sort)
diff -u <(echo "$listed") <(cd "$src/po" && ls *.po | sed 's/\.po$//' | sort) \
    || fail "po/*.po differ from po/LINGUAS (- listed, + present)"
diff -u <(echo "$listed") <(cd "$src/translations" && ls glimo_*.ts | sed 's/^glimo_//; s/\.ts$//' | sort) \
    || fail "translations/glimo_*.ts differ from po/LINGUAS (- listed, + present)"

data=$src/data
xgettext --from-code=UTF-8 --no-location -k -kGenericName -kComment -kKeywords -o "$scratch/now.pot" \
    "$data/io.github.glimo.Glimo.desktop.in" "$data/io.github.glimo.Glimo.metainfo.xml.in"
msgcmp --use-untranslated "$src/po/glimo.pot" "$scratch/now.pot" 2> "$scratch/err" \
    || fail "po/glimo.pot is not up to date with the templates (update_po): $(cat "$scratch/err")"

for language in "${languages[@]}"; do
    before=$failed failed=0
    po=$src/po/$language.po ts=$src/translations/glimo_$language.ts
    if [[ -f $po ]]; then
        LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2> "$scratch/err" || fail "$language.po: $(cat "$scratch/err")"
        grep -qvE '^[0-9]+ translated messages?\.$' "$scratch/err" && fail "$language.po: $(cat "$scratch/err")"
        msgcmp "$po" "$scratch/now.pot" 2> "$scratch/err" || fail "$language.po: $(cat "$scratch/err")"
    fi
    if [[ -f $ts ]]; then
        cp "$ts" "$scratch/$language.ts"
        "$lupdate" -silent -locations none "$@" -ts "$scratch/$language.ts" > "$scratch/err" 2>&1 \
            || fail "lupdate on glimo_$language.ts: $(cat "$scratch/err")"
        left=$(grep -E 'type="(unfinished|vanished|obsolete)"' -B2 "$scratch/$language.ts" | grep '<source>' || true)
        [[ -z $left ]] || fail "glimo_$language.ts: texts unfinished, missing or no longer in the sources: $left"
        "$lrelease" "$scratch/$language.ts" -qm "$scratch/$language.qm" > "$scratch/out" 2>&1 \
            || fail "lrelease on glimo_$language.ts: $(cat "$scratch/out")"
        grep -q ' 0 unfinished)' "$scratch/out" && ! grep -q 'Ignored' "$scratch/out" \
            || fail "glimo_$language.ts: $(cat "$scratch/out")"
    fi
    [[ $failed -eq 0 ]] && echo "$language: complete"
    (( failed |= before )) || true
done
exit $failed
