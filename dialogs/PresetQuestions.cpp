/*
 * Decides whether a preset may be saved under a name, asking the user when it would replace an own
 * preset.
 */
#include "dialogs/PresetQuestions.h"

#include "platform/ui/MessageBox.h"
#include "songdata/PresetLibrary.h"

#include <QString>

bool ConfirmPresetSave(QWidget* parent, const std::vector<std::filesystem::path>& presetFolders,
                       const std::string& name) {
    // asprintf reads %s as UTF-8, so the name must be in that encoding.
    const QString registered = QString::asprintf(
        "すでに%sという名前でプリセットパターンが登録されています。\n", name.c_str());
    switch (FindPresetName(presetFolders, name)) {
    case PresetNameUse::Free:
        return true;
    case PresetNameUse::Shipped:
        platform::MessageBox(parent, registered + "別の名前を付けてから保存してください");
        return false;
    case PresetNameUse::Own:
        // Any answer but OK, including closing the box, stops the save.
        return platform::MessageBox(parent, registered + "置き換えますか？",
                                    platform::MessageButtons::OkCancel,
                                    platform::MessageIcon::Question) == platform::MessageResult::Ok;
    }
    // Reached only by a value outside the cases above; it refuses.
    return false;
}
