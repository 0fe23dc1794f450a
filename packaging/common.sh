# Sourced by the packaging scripts: the version of a build folder, which CMake
# took from project(VERSION) in CMakeLists.txt, the one place it is set.
project_version() {  # build dir
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
  [ -n "$version" ] || { echo "no project version in $1/CMakeCache.txt" >&2; return 1; }
  echo "$version"
}
