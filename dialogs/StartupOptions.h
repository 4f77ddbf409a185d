#pragma once
// The two start-up options, kept in section "SETTING" of the settings file.

class StartupOptions {
public:
    // The title window plays the start-up pattern.
    bool playInStarting = true;
    // Opening a song opens a window for every pattern.
    bool openOnLoad = true;

    // Reads "PLAYINSTARTING" and "OPENONLOAD" (default "TRUE"); an option is on exactly when
    // its text is "TRUE" in any letter case.
    void Load();
    // Writes both keys as "TRUE" or "FALSE" in one write of the settings file, and nothing when
    // the file holds them already. A failure is shown to the user.
    void Save() const;
};
