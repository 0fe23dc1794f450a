# Sourced by the packaging scripts: the version of a build folder, which CMake
# took from project(VERSION) in CMakeLists.txt, the one place it is set.
project_version() {  # build dir
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
  [ -n "$version" ] || { echo "no project version in $1/CMakeCache.txt" >&2; return 1; }
  echo "$version"
}

# A manual page (roff, section 1) made from a program's --help, and from the
# --help of each of its subcommands when its help lists them.
#   man_page NAME VERSION SUMMARY COMMAND...
man_page() {
  local name=$1 version=$2 summary=$3 date sub
  shift 3
  date=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" +%Y-%m-%d)
  echo ".TH ${name^^} 1 \"$date\" \"VornProxyApi $version\" \"User Commands\""
  echo ".SH NAME"
  echo "$name \\- $summary"
  echo ".SH DESCRIPTION"
  "$@" --help | roff_text
  for sub in $("$@" --help | sed -n '/^Subcommands:/,$s/^  \([a-z][a-z-]*\) .*/\1/p'); do
    echo ".SS $name $sub"
    "$@" "$sub" --help | roff_text
  done
  echo ".SH SEE ALSO"
  echo "The user's guide and the API reference come with the library's"
  echo "development files (libvornproxyapi-dev) and with the release archives."
}

# Help text as it is printed: unfilled, backslashes and minus signs escaped,
# no line read as a request.
roff_text() {
  echo ".nf"
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
  echo ".fi"
}

# The pages a user of the Linux archives reads: README.md in FOLDER, the
# docs in FOLDER/docs.
user_docs() {  # folder
  local top
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  mkdir -p "$1/docs"
  cp "$top/README.md" "$1/"
  cp "$top"/docs/*.md "$1/docs/"
}
