# Sourced by the repository checks: repo_sources <check> <pattern>... fills
# the array `files` with the sources git knows in the current folder (tracked,
# or untracked and not ignored) that exist. Outside a git checkout there is no
# list to check against: it says so and answers non-zero, so a check fails
# instead of passing on nothing.
repo_sources() {
  local check=$1 listing f
  shift
  if ! listing=$(git -c core.quotePath=off ls-files -co --exclude-standard -- "$@" 2>&1); then
    echo "$check: cannot list the sources (not a git checkout?): $listing"
    return 1
  fi
  files=()
  while IFS= read -r f; do
    [ -f "$f" ] && files+=("$f")
  done <<<"$listing"
  return 0
}
