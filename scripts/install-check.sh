#!/usr/bin/env bash
# Installs the Debian package on this machine and checks that the installed program runs:
# the demo plant polled headless for two passes, the helper library bound from its installed
# folder, the data file type opened by the program, the systemd unit in place and disabled.
#   scripts/install-check.sh [PACKAGE.deb]   (default: build/package/vostrandnet_*.deb, built
#                                            by scripts/package.sh when missing)
# Needs root (or sudo): it installs the package and what it depends on with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=()
if ((EUID != 0)); then sudo=(sudo); fi

deb=${1:-}
if [[ -z "$deb" ]]; then
  shopt -s nullglob
  built=(build/package/vostrandnet_*.deb)
  if ((${#built[@]} == 0)); then
    scripts/package.sh
    built=(build/package/vostrandnet_*.deb)
  fi
  deb=${built[0]}
fi
deb=$(realpath "$deb")

export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
# --reinstall: a package of the same version built again replaces the one installed.
"${sudo[@]}" apt-get install --reinstall -y -qq "$deb" xdg-utils

failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "install-check: ok: $what"
  else
    echo "install-check: FAILED: $what" >&2
    failed=1
  fi
}

# A home of its own: the demo leaves nothing in the caller's configuration.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
run_demo() {
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    /usr/bin/vostrandnet --demo --headless --passes 2 >"$home/demo.out" 2>&1 &&
    grep -q '^data file: ' "$home/demo.out"
}
check "vostrandnet --demo --headless --passes 2" run_demo
sed 's/^/  /' "$home/demo.out"

check "the helper library found from /usr/bin" \
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" /usr/bin/vostrandnet --check-library

default_app() {
  local app
  app=$(env HOME="$home" XDG_DATA_HOME="$home/.local/share" xdg-mime query default "$1")
  echo "  $1 -> ${app:-nothing}"
  [[ "$app" == vostrandnet.desktop ]]
}
for type in application/x-vostrand-vst application/x-vostrand-vsa application/x-vostrand-vsb; do
  check "xdg-mime query default $type" default_app "$type"
done
# Other types claim *.vst too: the MIME database must rank ours first. (Without a desktop
# session xdg-mime asks file(1) instead of the database, so it is read here directly.)
first_type_of() {
  local type
  type=$(grep -E ":\*\.$1(:|$)" /usr/share/mime/globs2 | sort -t: -k1,1nr | head -n1 | cut -d: -f2)
  echo "  *.$1 -> ${type:-nothing}"
  [[ "$type" == "application/x-vostrand-$1" ]]
}
for extension in vst vsa vsb; do
  check "*.$extension files are application/x-vostrand-$extension" first_type_of "$extension"
done

check "the station's user exists" getent passwd vostrandnet
check "vostrandnet-headless.service installed" test -f /usr/lib/systemd/system/vostrandnet-headless.service
if command -v systemd-analyze >/dev/null; then
  check "the unit verifies" \
    systemd-analyze verify --man=no /usr/lib/systemd/system/vostrandnet-headless.service
fi
if [[ -d /run/systemd/system ]]; then
  check "the unit is not enabled" \
    bash -c '! systemctl is-enabled --quiet vostrandnet-headless.service'
fi

if ((failed)); then
  echo "install-check: some checks failed" >&2
  exit 1
fi
echo "install-check: all checks passed"
