#!/usr/bin/env bash
# Checks the layering of app/: a layer includes only its own headers and
# those of the layers below it, and the logic layers include no Qt Gui or
# Widgets header, so they build and run without a window.
#
#   check_layers.sh APP_DIR QT_HEADERS_DIR
set -euo pipefail
app="$1"
qt="$2"
layers=(core models settings services history capture instance platform/linux ui/common ui/history ui/shell main)
logic_top=6 # core .. instance
failed=0

rank_of() { # a path below app/ -> its layer's rank, or -1
    local i
    for i in "${!layers[@]}"; do
        [[ "$1" == "${layers[$i]}/"* ]] && { echo "$i"; return; }
    done
    echo -1
}

for i in "${!layers[@]}"; do
    dir="$app/${layers[$i]}"
    [ -d "$dir" ] || continue
    while IFS= read -r file; do
        rel="${file#"$app"/}"
        while IFS= read -r line; do
            if [[ "$line" =~ ^#include\ \"([^\"]+)\" ]]; then
                target="${BASH_REMATCH[1]}"
                rank="$(rank_of "$target")"
                if (( rank > i )); then
                    echo "$rel includes \"$target\" from a layer above it"
                    failed=1
                fi
            elif [[ "$line" =~ ^#include\ \<([A-Za-z/]+)\> ]] && (( i <= logic_top )); then
                header="${BASH_REMATCH[1]}"
                header="${header#QtWidgets/}"
                header="${header#QtGui/}"
                for module in QtWidgets QtGui; do
                    if [ -f "$qt/$module/$header" ]; then
                        echo "$rel includes <${BASH_REMATCH[1]}> from $module"
                        failed=1
                    fi
                done
            fi
        done < "$file"
    done < <(find "$dir" -maxdepth 1 -name '*.h' -o -maxdepth 1 -name '*.cpp')
done
if (( failed )); then
    echo "layering: FAILED"
    exit 1
fi
echo "layering: every include points to the same layer or one below"
