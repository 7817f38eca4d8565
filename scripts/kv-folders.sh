# Sourced by the local install and run scripts: sets $windows and $programs to the
# Windows and Program Files folders the suite's programs use (see platform/core/Folders.h
# and GetProgramFilesDir): KV_WINDOWS_DIR / KV_PROGRAM_FILES_DIR when set, the
# registry store's ProgramFilesDir over the latter, else below $XDG_DATA_HOME/kelvara.
data="${XDG_DATA_HOME:-$HOME/.local/share}/kelvara"
windows="${KV_WINDOWS_DIR:-$data/Windows}"
programs="${KV_PROGRAM_FILES_DIR:-$data/Program Files}"

# ProgramFilesDir from the registry store, as GetProgramFilesDir reads it.
registry="${KV_REGISTRY_FILE:-${XDG_CONFIG_HOME:-$HOME/.config}/kelvara/registry.ini}"
if [ -f "$registry" ]; then
  stored="$(awk '
    BEGIN { want = tolower("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]") }
    { sub(/\r$/, "") }
    /^\[/ { insec = (tolower($0) == want); next }
    insec {
      i = index($0, "=")
      if (i > 0) {
        k = $0; sub(/=.*/, "", k); gsub(/^[ \t]+|[ \t]+$/, "", k)
        if (tolower(k) == "programfilesdir") { v = substr($0, i + 1); gsub(/^[ \t]+|[ \t]+$/, "", v); print v; exit }
      }
    }' "$registry")"
  if [ -n "$stored" ]; then programs="$stored"; fi
fi
windows="${windows%/}"
programs="${programs%/}"
