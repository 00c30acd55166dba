#!/usr/bin/env bash
# The demo as a user runs it: a run whose step fails (svnadmin broken), then twice in the same
# folder (each run starts clean), from another working folder, with a folder name holding a
# blank; then on a machine without svn.
#   demo-test.sh BUILD_FOLDER
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d -t "tavro demo test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
folder="$work/the demo"
check() {
  if ! eval "$1"; then
    echo "FAILED: $2" >&2
    exit 1
  fi
}

# A step that fails: svnadmin cannot make the repository. The demo stops at that step, says
# which and why, and exits with an error; the runs below start in the same folder after it.
broken="$work/broken-bin"
mkdir -p "$broken"
printf '#!/bin/sh\necho "svnadmin: E200030: the disk is full" >&2\nexit 1\n' > "$broken/svnadmin"
chmod +x "$broken/svnadmin"
set +e
(cd "$work" && PATH="$broken:$PATH" TAVRO_BUILD_DIR="$build" bash "$root/scripts/demo-run" "$folder") > "$work/broken.txt" 2>&1
code=$?
set -e
cat "$work/broken.txt"
check '[[ $code -ne 0 ]]' "the demo must fail when svnadmin fails"
check 'grep -q "step \"Put the database under version control.*failed" "$work/broken.txt"' \
  "the demo must name the step that failed"
check 'grep -q "TortoiseProc: svnadmin: E200030: the disk is full" "$work/broken.txt"' \
  "the demo must say why the step failed"
check '! grep -q "^ 6\. " "$work/broken.txt"' "the demo must stop at the failed step"

for run in 1 2; do
  echo "--- run $run"
  (cd "$work" && TAVRO_BUILD_DIR="$build" bash "$root/scripts/demo-run" "$folder") > "$work/out$run.txt" 2>&1 || {
    cat "$work/out$run.txt"
    echo "FAILED: the demo's run $run ended with an error" >&2
    exit 1
  }
  cat "$work/out$run.txt"
  revisions=$(svn log -q "file://$folder/appdata/TAVRO/Repositories/Orders" | grep -c '^r[0-9]')
  check '[[ $revisions -eq 2 ]]' "run $run: the repository should hold the two commits, it holds $revisions"
  check '[[ -z "$(svn status "$folder/project")" ]]' "run $run: the working copy is not clean"
  check 'grep -q "scripts/demo --gui" "$work/out$run.txt"' "run $run: the demo does not end with the --gui command"
  check 'grep -q "each the same as in the original" "$work/out$run.txt"' \
    "run $run: the fresh database was not compared with the original"
done

# The committed files hold what the database held, in the project folder's names.
project="$folder/project"
check 'ls "$project" | grep -q "frmCustomers"' "the form's file is missing: $(ls "$project")"
check 'svn cat "$project"/*frmCustomers* | iconv -f UTF-16LE -t UTF-8 2>/dev/null | grep -q "Our customers" ||
       svn cat "$project"/*frmCustomers* | grep -q "Our customers"' "the committed form lacks the changed caption"
check 'grep -rq "Bremen" "$project"' "the committed table data lacks the changed city"
# What the navigation pane does not show went through the dialog's export, and the fresh
# database built from the folder holds it again.
check 'svn cat "$project/L_CustomersOrders.def" | grep -q "foreignname=\"CustomerID\""' \
  "the committed relation lacks its field pair"
check 'svn cat "$project/B_tbOrders.def" | grep -q "Caption value=\"Orders\""' \
  "the committed command bar lacks the button in its popup"
check 'svn cat "$project/X_Orders Import.def" | grep -c "INSERT INTO \[MSysIMEXColumns\]" | grep -qx 3' \
  "the committed specification lacks its three columns"
check 'svn cat "$project/Y_Properties.def" | grep -q "OrderTools.accdb"' \
  "the committed properties lack the reference"
check 'svn cat "$project/Y_Properties.def" | grep -q "name=\"AppTitle\""' \
  "the committed properties lack the database property"
rebuilt="$folder/logs/compare-rebuilt.out"
for line in $'relation\tCustomersOrders' $'commandbar\ttbOrders' $'specification\tOrders Import' \
  $'3\tOrderTools\t'; do
  check 'grep -qF "$line" "$rebuilt"' "the fresh database lacks: $line"
done

# Without svn the demo says what to install and fails before doing anything.
bin="$work/bin"
mkdir -p "$bin"
for tool in bash dirname cat sed mkdir pwd; do ln -sf "$(command -v "$tool")" "$bin/$tool"; done
set +e
PATH="$bin" TAVRO_BUILD_DIR="$build" "$bin/bash" "$root/scripts/demo-run" "$work/no-svn" > "$work/nosvn.txt" 2>&1
code=$?
set -e
cat "$work/nosvn.txt"
check '[[ $code -ne 0 ]]' "without svn the demo must fail"
check 'grep -q "apt-get install subversion" "$work/nosvn.txt"' "without svn the demo must say what to install"
echo "demo test passed"
