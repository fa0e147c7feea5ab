#pragma once

#include "EditorShots.h"

namespace GrwShots
{
// The preset browser's pictures: the browser windows on a generated library, the save dialogs,
// the overwrite question and the preset bars.
void addPresetShots (std::vector<Shot>& list);
} // namespace GrwShots
