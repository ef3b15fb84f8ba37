#!/usr/bin/env bash
# Every shell script of the project, checked by shellcheck as it is run: from the project root,
# following the files the scripts source.
#   check-scripts.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: $0 SOURCE_DIR}"
scripts=()
while IFS= read -r file; do
  if [[ $file == *.sh ]] || head -n1 "$file" | grep -qE '^#!.*\b(ba)?sh\b'; then
    scripts+=("$file")
  fi
done < <(git ls-files --cached --others --exclude-standard 2>/dev/null || find . -type f -not -path './build/*' -not -path './.git/*')
shellcheck -x "${scripts[@]}"
echo "shellcheck finds nothing in ${#scripts[@]} scripts"
