#!/usr/bin/env bash
# Which Debian packages scripts/setup chooses, for a fake `apt-cache` answering as Debian 12 and 13
# would and a fake `clang` on PATH (or none).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# What each release's apt knows: the clang major its `clang` package brings, and the majors it
# offers runtimes for.
declare -A release_clang=([bookworm]=14 [trixie]=19)
declare -A release_runtimes=([bookworm]="14 15 16" [trixie]="17 18 19 22")

# A bin folder in $1 with grep, an apt-cache answering as release $2 and, unless $3 is "none", a
# clang whose --version prints $3.
fake_bin() {
  local dir="$1" release="$2" clang="$3"
  mkdir -p "$dir"
  ln -s "$(command -v grep)" "$dir/grep"
  cat >"$dir/apt-cache" <<FAKE
#!/bin/bash
[[ \$1 == show && \$2 == --no-all-versions ]] || exit 64
case "\$3" in
  clang) printf 'Package: clang\nVersion: 1:${release_clang[$release]}.0-1\nDepends: clang-${release_clang[$release]} (>= ${release_clang[$release]}~)\n' ;;
  $(for major in ${release_runtimes[$release]}; do printf 'libclang-rt-%s-dev|' "$major"; done)__none__) printf 'Package: %s\n' "\$3" ;;
  *) echo "E: No packages found" >&2; exit 100 ;;
esac
FAKE
  chmod +x "$dir/apt-cache"
  if [[ $clang != none ]]; then
    printf '#!/bin/sh\necho "%s"\necho "Target: x86_64-pc-linux-gnu"\n' "${clang//_/ }" >"$dir/clang"
    chmod +x "$dir/clang"
  fi
}

# The packages setup_packages prints for purpose $2 with PATH=$1, or "fails".
plan() {
  local packages
  packages="$(PATH="$1" "$BASH" -c 'source "$1"; setup_packages "$2"' _ "$repo/scripts/debian-packages.sh" "$2" \
    2>/dev/null)" || packages=fails
  echo "$packages"
}

failures=0
case_number=0
# purpose  release   clang on PATH (_ for spaces)                  clang runtime chosen
while read -r purpose release clang expected; do
  case_number=$((case_number + 1))
  dir="$work/$case_number"
  fake_bin "$dir" "$release" "$clang"
  packages="$(plan "$dir" "$purpose")"
  if [[ $packages == fails ]]; then
    chosen=fails
  else
    chosen="$(grep -x 'libclang-rt-.*' <<<"$packages" || echo none)"
  fi
  if [[ $chosen != "$expected" ]]; then
    echo "FAIL: $purpose on $release, clang $clang: runtime '$chosen', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
  # Someone who only runs Ovra gets no test tools.
  if [[ $purpose == run ]] && grep -qxE 'clang|libgtest-dev|xvfb|imagemagick' <<<"$packages"; then
    echo "FAIL: run on $release installs test tools: $(tr '\n' ' ' <<<"$packages")" >&2
    failures=$((failures + 1))
  fi
done <<'EOF_CASES'
test  bookworm  none                                     libclang-rt-14-dev
test  trixie    none                                     libclang-rt-19-dev
test  bookworm  Debian_clang_version_14.0.6              libclang-rt-14-dev
test  trixie    Debian_clang_version_19.1.7_(3+b1)       libclang-rt-19-dev
test  bookworm  Debian_clang_version_16.0.6_(15~deb12u1) libclang-rt-16-dev
test  trixie    Debian_clang_version_17.0.6_(5)          libclang-rt-17-dev
test  bookworm  clang_version_21.1.0                     fails
test  trixie    not_a_compiler                           fails
run   bookworm  none                                     none
run   trixie    Debian_clang_version_19.1.7_(3+b1)       none
EOF_CASES

echo "$case_number cases, $failures failed"
((failures == 0))
