#!/usr/bin/env bash
# Tests the editor kit: the TextMate grammar against the assertion files in
# editors/vscode/test/grammar, and the VS Code client against fakes of the
# editor. Then builds the .vsix once (EDITORS_PACKAGE=0 skips that), so a
# packaging break fails here too. Without npm it says so and succeeds.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v npm >/dev/null 2>&1; then
  echo "test-editors: npm not found, editor tests skipped (install nodejs and npm to run them)"
  exit 0
fi
(
  cd editors/vscode
  # No install script is needed, and the only one in the tree would download.
  npm ci --ignore-scripts --no-audit --no-fund
  npm test
)
if [ "${EDITORS_PACKAGE:-1}" != 0 ]; then
  bash scripts/package-vscode.sh
fi
