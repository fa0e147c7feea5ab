#!/usr/bin/env bash
# Installs what is needed, builds the plug-ins, installs them for the current user and renders
# the demo phrase to out/grimward-demo.wav.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

# Everything after the packages goes into the home folder of the account that runs this: run as
# the user who will use the plug-ins (install-deps.sh takes the packages through sudo).
if [ "$(id -u)" -eq 0 ]; then
    echo "main-job.sh: running as root: the plug-ins, the sample library and the settings go to $HOME," \
         "where a DAW run by another user does not look; run it as that user to install them for it" >&2
fi

bash tools/install-deps.sh
# The plug-ins and what this job runs, and the tools the README describes: the tab dump, the
# editor pictures, the AAX bundle and its test host (a minute more on two cores).
GRW_TARGETS="Grimward_All grw-render grw-gen-library grw-gen-demo-tab grw-install
             grw-tabdump grw-editor-shot Grimward_AAX grw-aax-test-host" bash tools/build.sh build -DCMAKE_BUILD_TYPE=Release

artefacts="build/Grimward_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Vornak Metal Grimward.vst3" "$HOME/.lv2/Vornak Metal Grimward.lv2"
cp -R "$artefacts/VST3/Vornak Metal Grimward.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Vornak Metal Grimward.lv2" "$HOME/.lv2/"
echo "Installed the VST3 and LV2 plug-ins into $HOME/.vst3 and $HOME/.lv2"
echo "Standalone: $here/$artefacts/Standalone/Vornak Metal Grimward"

# The user's folders, settings and shipped files (the translation table), keeping any that exist.
build/tools/install/grw-install

# The sample library: the product's default database, generated into the sample folder (the
# "InstDir" setting) when it is not there yet.
build/tools/gen-demo-library/grw-gen-library --if-missing

# The welcome song of the default tab path, written into the tab folder when it is not there yet.
build/tools/gen-demo-tab/grw-gen-demo-tab --if-missing

mkdir -p out
build/tools/grw-render --out out/grimward-demo.wav "$@"
