#pragma once
// The questions the preset library asks before it changes an own preset.

#include <filesystem>
#include <string>
#include <vector>

class QWidget;

// Before SAVE writes a preset named `name` into the last of `presetFolders` (the own presets'):
// true to go on. A shipped preset of the name refuses with a message; an own one asks whether to
// replace it.
bool ConfirmPresetSave(QWidget* parent, const std::vector<std::filesystem::path>& presetFolders,
                       const std::string& name);
