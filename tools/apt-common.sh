# Sourced by install-deps.sh and install-web-deps.sh: what both need before
# they install anything. quib_missing PACKAGE... sets `missing` to those not
# installed; quib_root_for WHAT sets `SUDO` to what runs a command as root
# (nothing for root, sudo otherwise) and, when neither is there, says what
# was to be done and ends the script. Both first make sure this is a
# Debian-like machine with dpkg and apt.
QUIB_SCRIPT=$(basename "$0")
SUDO=()

quib_need_apt() {
  local tool
  for tool in dpkg-query apt-get; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$QUIB_SCRIPT: $tool not found: this script installs Debian packages with apt" >&2
      echo "$QUIB_SCRIPT: install by hand: $*" >&2
      exit 1
    fi
  done
}

quib_missing() {
  missing=()
  local pkg status
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
      *"install ok installed"*) ;;
      *) missing+=("$pkg") ;;
    esac
  done
}

# quib_root_for WHAT: WHAT says what needs root ("to install: PACKAGES").
quib_root_for() {
  SUDO=()
  if [ "$(id -u)" -eq 0 ]; then
    return 0
  fi
  if command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
    return 0
  fi
  echo "$QUIB_SCRIPT: run as root or install sudo $1" >&2
  exit 1
}
