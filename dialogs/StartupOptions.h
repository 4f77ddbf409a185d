#pragma once
// The two start-up options (section "SETTING" of the settings file, which the application
// reads and writes).

struct StartupOptions {
    // The title window plays the start-up pattern.
    bool playInStarting = true;
    // Opening a song opens a window for every pattern.
    bool openOnLoad = true;
    bool operator==(const StartupOptions&) const = default;
};
