#!/usr/bin/env bash
# Lays the built suite out as the product's setup does, in this system's stand-ins
# for the Windows and Program Files folders, then seeds the shared settings:
#   <Windows>/kelvara.scr                         the screensaver (KVScr)
#   <Windows>/libkv_media_audio.so                the audio module every program loads
#                                                 when it first plays (found there also
#                                                 by screensavers copied anywhere else)
#   <Program Files>/Quorvel/Kelvara/KVScr.html    its help page
#   <Program Files>/Quorvel/Common/Files/*.kvp    the sample projects
#   <Program Files>/Quorvel/Common/Sounds/*.wav   the sound effects
#   <Program Files>/Quorvel/Common/music.mp3      the default music
#   <Program Files>/Quorvel/<product>/...         each other program in its folder,
#                                                 with its HTML help page beside it
#   .../GuiForge/help/KVCreator.html              the designer's help page (also beside KVCreator.dat)
#   .../GuiForge/images, .../KVCreatorPro/images  the designer's pictures for new controls,
#                                                 beside both copies of the designer
#   .../KVCreatorPro/GUI/ViziDudo.kui             the default skin of new creator projects
#                                                 (also in .../GuiForge/GUI)
#   kelvara.scr /INSTALL                          music list and sample playlist
# The folders are those the programs use: KV_WINDOWS_DIR and KV_PROGRAM_FILES_DIR
# when set (the registry store's ProgramFilesDir wins over the latter, as in the
# programs), else the defaults below $XDG_DATA_HOME/kelvara.
#   usage: install-local.sh [BUILD_DIR]      (default: build)
set -euo pipefail

build="${1:-build}"
if [ ! -d "$build" ]; then
  echo "install-local: no build folder '$build'; build first (make build)" >&2
  exit 1
fi
build="$(cd "$build" && pwd)"
bin="$build/bin"
samples="$build/samples"

# shellcheck source=scripts/kv-folders.sh
source "$(dirname "${BASH_SOURCE[0]}")/kv-folders.sh"
maker="$programs/Quorvel"
common="$maker/Common"

for need in "$bin/KVScr" "$bin/libkv_media_audio.so" "$samples/music.mp3" "$samples/Files" "$samples/Sounds"; do
  if [ ! -e "$need" ]; then
    echo "install-local: '$need' is missing; build first (make build)" >&2
    exit 1
  fi
done

echo "install-local: Windows folder:       $windows"
echo "install-local: Program Files folder: $programs"
mkdir -p "$windows" "$common/Files" "$common/Sounds" "$maker/Kelvara"

# The screensaver lives in the Windows folder under the name the studio looks for;
# its help page goes to its product folder, where the settings window opens it.
install -m 0755 "$bin/KVScr" "$windows/kelvara.scr"
# The audio module: sound and music in every program (loaded when something plays).
install -m 0755 "$bin/libkv_media_audio.so" "$windows/libkv_media_audio.so"
install -m 0644 "$(dirname "${BASH_SOURCE[0]}")/../player/KVScr.html" "$maker/Kelvara/KVScr.html"

# Shared content of the maker's common folder.
install -m 0644 "$samples"/Files/*.kvp "$common/Files/"
install -m 0644 "$samples"/Sounds/*.wav "$common/Sounds/"
install -m 0644 "$samples/music.mp3" "$common/music.mp3"

# The other programs, each in its product folder, with the engine copies they
# ship beside them. A program that is not built yet is left out.
put() { # put PROGRAM TARGET
  if [ -x "$bin/$1" ]; then
    mkdir -p "$(dirname "$2")"
    install -m 0755 "$bin/$1" "$2"
    echo "install-local: $1 -> $2"
  fi
}
put SylvarnStudio "$maker/SylvarnStudio/SylvarnStudio"
if [ -x "$bin/SylvarnStudio" ]; then
  install -m 0644 "$(dirname "${BASH_SOURCE[0]}")/../studio/SylvarnStudio.html" "$maker/SylvarnStudio/SylvarnStudio.html"
fi
put SoloScr "$maker/SylvarnStudio/SVScr.dat"
put KVCreatorPro "$maker/KVCreatorPro/KVCreatorPro"
# The creator builds screensavers from a copy of the packaged screensaver program,
# its engine template; it is laid out as soon as KVCSaver is built.
put KVCSaver "$maker/KVCreatorPro/KVCreatorPro.dat"
put GuiForge "$maker/KVCreatorPro/KVCreator.dat"
put GuiForge "$maker/GuiForge/GuiForge"
# The pictures the designer gives new controls (drawn by the build): in the
# designer's own folder, and beside its copy in the creator's folder when that is
# installed. Preview images take BlankImage.bmp from the program's folder itself.
put_designer_pictures() { # put_designer_pictures FOLDER
  mkdir -p "$1/images"
  install -m 0644 "$bin"/images/BlankImage.bmp "$bin"/images/DefButton{Up,Over,Down}.bmp "$1/images/"
  install -m 0644 "$bin/BlankImage.bmp" "$1/BlankImage.bmp"
  echo "install-local: designer pictures -> $1"
}
# The designer's help page, beside each copy of the designer.
put_designer_help() { # put_designer_help FOLDER
  mkdir -p "$1/help"
  install -m 0644 "$(dirname "${BASH_SOURCE[0]}")/../designer/help/KVCreator.html" "$1/help/KVCreator.html"
}
if [ -x "$bin/GuiForge" ]; then
  put_designer_help "$maker/GuiForge"
  put_designer_help "$maker/KVCreatorPro"
fi
if [ -x "$bin/GuiForge" ]; then
  # The default skin, also beside the designer's own copy, to open or start from.
  mkdir -p "$maker/GuiForge/GUI"
  install -m 0644 "$(dirname "${BASH_SOURCE[0]}")/../creator/workspace/GUI/ViziDudo.kui" \
    "$maker/GuiForge/GUI/ViziDudo.kui"
fi
if [ -f "$bin/images/BlankImage.bmp" ] && [ -f "$bin/BlankImage.bmp" ]; then
  put_designer_pictures "$maker/GuiForge"
  if [ -x "$maker/KVCreatorPro/KVCreator.dat" ]; then
    put_designer_pictures "$maker/KVCreatorPro"
  fi
fi
if [ -d "$maker/KVCreatorPro" ]; then
  mkdir -p "$maker/KVCreatorPro/GUI" "$maker/KVCreatorPro/Templates" "$maker/KVCreatorPro/sounds" \
    "$maker/KVCreatorPro/images"
  install -m 0644 "$samples/Sounds/Bird1.wav" "$maker/KVCreatorPro/sounds/default.wav"
  # The skin a new creator project starts with.
  install -m 0644 "$(dirname "${BASH_SOURCE[0]}")/../creator/workspace/GUI/ViziDudo.kui" \
    "$maker/KVCreatorPro/GUI/ViziDudo.kui"
  # The icon the build page proposes for a new screensaver.
  install -m 0644 "$(dirname "${BASH_SOURCE[0]}")/../creator/publish/images/Default.ico" \
    "$maker/KVCreatorPro/images/Default.ico"
  if [ -x "$bin/KVCreatorPro" ]; then
    install -m 0644 "$(dirname "${BASH_SOURCE[0]}")/../creator/workspace/KVCreator.html" \
      "$maker/KVCreatorPro/KVCreator.html"
  fi
fi

# Seed the shared settings exactly as the setup does.
KV_WINDOWS_DIR="$windows" KV_PROGRAM_FILES_DIR="$programs" "$windows/kelvara.scr" /INSTALL
echo "install-local: samples and music added to $windows/Kelvara.ini"
