#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
build_dir=${BEXAL_BUILD_DIR:-build}
# Tests draw and play for real, headless: OpenGL on Mesa through EGL, sound on OpenAL's null device.
# Mesa's software rasterizer draws on the thread that draws (LP_NUM_THREADS=0) instead of handing
# each frame's small windows to threads of its own, one a core: the suite keeps every core busy
# with tests already, and the hand-overs cost a fifth to a third of a program test's CPU.
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0
ctest_options=()
# The sanitized suite leaves out the entries labelled "plain-only" (cmake/BexalTargets.cmake): long
# runs of the real program whose code paths other sanitized tests cover. The plain suite runs all.
if [[ -n "${BEXAL_SANITIZE:-}" ]]; then
  ctest_options+=(--label-exclude plain-only)
fi
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 1800 "${ctest_options[@]}"
