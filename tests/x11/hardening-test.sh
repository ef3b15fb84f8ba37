#!/usr/bin/env bash
# The ELF files of the kantrell package as Debian's hardening-check sees them: position
# independent, stack protector, fortified C library calls, read-only relocations, immediate
# binding, stack clash probes and control-flow protection. Each must be "yes", but where
# hardening-check cannot judge from the file alone; there the instructions are checked here:
#  - stack clash protection: hardening-check recognises only the probing loop, which code without
#    large or variable stack frames never needs. Here every frame of 4 KiB or more must be probed
#    (an "or $0x0" to the stack right after its "sub").
#  - control-flow protection: the linker marks a file IBT and SHSTK only when every object in it
#    is marked, and the C library's own start files (crt1.o, crti.o, crtn.o) are not on Debian 12.
#    Where they are not, every function of the program's own code that other files can reach must
#    begin with endbr64; where
#    they are (Debian 13), hardening-check must say yes.
#  - fortified calls: hardening-check says "no" when a file makes fortifiable calls but none that
#    the compiler could check. Accepted only where the unchecked calls are memcpy, memmove or
#    memset, which libstdc++'s inline containers make through the compiler's builtins.
#   hardening-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "hardening: $*" >&2; failures=$((failures + 1)); }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
dpkg-deb -x "$work"/out/kantrell_*_amd64.deb "$work/root"

crt_marked=false
crt=$(gcc -print-file-name=Scrt1.o)
readelf -n "$crt" | grep -q 'x86 feature: IBT, SHSTK' && crt_marked=true

# The same file as built, with its symbols: the package's copy is stripped.
built() {
  case "$1" in
    */bin/kantrell) echo "$build/bin/kantrell" ;;
    */kantrell-service) echo "$build/bin/kantrell-service" ;;
    */x11-drawing.so) echo "$build/$(cd "$build" && ls lib/*/kantrell/x11-drawing.so)" ;;
  esac
}

elves=0
while IFS= read -r file; do
  file -b "$file" | grep -q '^ELF' || continue
  elves=$((elves + 1))
  name=${file#"$work/root"}
  report=$(hardening-check -v "$file" || true)
  line() { grep -F "$1:" <<<"$report" | sed 's/^[^:]*: //'; }
  for check in "Stack protected" "Read-only relocations" "Immediate binding"; do
    [ "$(line "$check")" = yes ] || fail "$name: $check: $(line "$check")"
  done
  case "$(line "Position Independent Executable")" in
    yes | "no, regular shared library (ignored)") ;;
    *) fail "$name: not position independent" ;;
  esac

  case "$(line "Fortify Source functions")" in
    "yes"*) ;;
    "no, only unprotected functions found!")
      unchecked=$(sed -n 's/^\tunprotected: //p' <<<"$report" | tr ', ' '\n' | sort -u |
        grep -vxE 'memcpy|memmove|memset|' || true)
      [ -z "$unchecked" ] || fail "$name: unchecked calls to $(echo "$unchecked" | tr '\n' ' ')"
      ;;
    *) fail "$name: fortified calls: $(line "Fortify Source functions")" ;;
  esac

  disassembly=$(objdump -d --no-show-raw-insn "$(built "$file")")
  if [ "$(line "Stack clash protection")" != yes ]; then
    unprobed=$(awk '
      probe_due && !/orq? +\$0x0,.*\(%rsp\)/ { print fn; }
      { probe_due = 0 }
      /^[0-9a-f]+ <.*>:$/ { fn = $2 }
      match($0, /sub +\$0x[0-9a-f]+,%rsp/) {
        value = substr($0, RSTART, RLENGTH); sub(/^sub +\$0x/, "", value); sub(/,%rsp$/, "", value)
        if (length(value) > 3) probe_due = 1
      }' <<<"$disassembly")
    [ -z "$unprobed" ] || fail "$name: stack frames without probes in $unprobed"
  fi

  if [ "$(line "Control flow integrity")" != yes ]; then
    if $crt_marked; then
      fail "$name: no control-flow protection marked, though the C start files are"
    fi
    # Every function of the program's code visible outside its own file, which another file may
    # call through a pointer (functions the compiler keeps to one file get the mark only where
    # their address is taken). Not the start files' own: _init and _fini (why the file is not
    # marked) and _start (entered by the kernel, not through a pointer).
    marked=$(awk '/^ *[0-9a-f]+:\t *endbr64/ { sub(/:.*/, ""); sub(/^ */, ""); print }' \
      <<<"$disassembly")
    code=$(awk '/^[0-9a-f]+ <.*>:$/ { sub(/^0+/, "", $1); print $1 }' <<<"$disassembly")
    unmarked=$(awk 'FILENAME == ARGV[1] { marked[$1] = 1; next }
                    FILENAME == ARGV[2] { code[$1] = 1; next }
                    ($1 in code) && !($1 in marked) { print $2 }' \
      <(echo "$marked") <(echo "$code") \
      <(nm --defined-only "$(built "$file")" |
        awk '$2 ~ /^[TW]$/ && $3 !~ /^(_start|_init|_fini)$/ { sub(/^0+/, "", $1); print $1, $3 }'))
    [ -z "$unmarked" ] || fail "$name: functions without endbr64: $(echo "$unmarked" | head -5 | tr '\n' ' ')"
  fi
done < <(find "$work/root" -type f | sort)

[ "$elves" -ge 2 ] || fail "found $elves ELF files in the package, expected the program and its module"
[ "$failures" -eq 0 ] || exit 1
echo "hardening holds for the $elves ELF files of the package"
