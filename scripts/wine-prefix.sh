# Sourced by the Windows test scripts: Wine's environment for the tests, in
# the prefix $WINEPREFIX (build/wine unless set), set up once, and one Wine
# server for the caller's whole run, ended when the caller exits.
# Needs $root, the top of the source tree. A script called from such a run
# finds WENDAX_WINE_RUN set and uses the caller's server.
export WINEPREFIX="${WINEPREFIX:-$root/build/wine}" WINEARCH=win32 WINEDEBUG=-all
# No Mono or Gecko: the prompts to install them would wait for a user.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
# A prefix counts as set up once wineboot and every process it started have
# finished; one left half-made by an interrupted run is made anew.
if [ ! -f "$WINEPREFIX/.wendax-ready" ]; then
  echo "setting up the Wine prefix $WINEPREFIX" >&2
  rm -rf "$WINEPREFIX"
  mkdir -p "$root/build"
  wineboot -i >"$root/build/wineboot.log" 2>&1 || { cat "$root/build/wineboot.log" >&2; exit 1; }
  wineserver -w
  touch "$WINEPREFIX/.wendax-ready"
fi
# One server for the whole run, with Wine's background processes (services,
# devices, desktop) started here: started by the first test program instead,
# they would keep its output pipe open and CTest would wait for them.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot >/dev/null 2>&1 </dev/null
export WENDAX_WINE_RUN=1
