/*
 * Holds the percussion table in one file-level pointer, filled on the first request. Lookups by
 * note go through GetDrumInstrumentMap, so whichever accessor is called first builds the table.
 * Entries stay at the same address until DestroyDrumInstrumentMap, which lets other code keep
 * pointers to them and compare those pointers.
 */
#include "songdata/DrumInstrument.h"

#include <memory>

namespace {

std::unique_ptr<DrumInstrumentMap> table;

std::unique_ptr<DrumInstrumentMap> BuildTable() {
    // Each entry is note, name, picture index; index 0 is the blank picture. Groove texts find
    // instruments by these exact names, so renaming one makes the texts that use it fail.
    static const DrumInstrument kEntries[] = {
        {35, "Acoustic_Bass_Drum", 9}, {36, "Bass_Drum1", 9},     {37, "Side_Stick", 3},
        {38, "Acoustic_Snare", 3},     {39, "Hand_Clap", 0},      {40, "Electric_Snare", 3},
        {41, "Low_Floor_Tom", 4},      {42, "Closed_Hi_Hat", 8},  {43, "High_Floor_Tom", 4},
        {44, "Pedal_Hi_Hat", 8},       {45, "Low_Tom", 4},        {46, "Open_Hi_Hat", 8},
        {47, "Low_Mid_Tom", 5},        {48, "Hi_Mid_Tom", 5},     {49, "Crash_Cymbal1", 7},
        {50, "High_Tom", 6},           {51, "Ride_Cymbal1", 7},   {52, "Chinese_Cymbal", 7},
        {53, "Ride_Bell", 7},          {54, "Tambourine", 0},     {55, "Splash_Cymbal", 7},
        {56, "Cowbell", 10},           {57, "Crash_Cymbal2", 7},  {58, "Vibraslap", 0},
        {59, "Ride_Cymbal2", 7},       {60, "Hi_Bongo", 11},      {61, "Low_Bongo", 11},
        {62, "Mute_Hi_Conga", 11},     {63, "Open_Hi_Conga", 11}, {64, "Low_Conga", 11},
        {65, "High_Timbale", 0},       {66, "Low_Timbale", 0},    {67, "High_Agogo", 0},
        {68, "Low_Agogo", 0},          {69, "Cabasa", 0},         {70, "Maracas", 0},
        {71, "Short_Whistle", 0},      {72, "Long_Whistle", 0},   {73, "Short_Guiro", 0},
        {74, "Long_Guiro", 0},         {75, "Clavas", 0},         {76, "Hi_Wood_Block", 0},
        {77, "Low_Wood_Block", 0},     {78, "Mute_Cuica", 0},     {79, "Open_Cuica", 0},
        {80, "Mute_Triangley", 0},     {81, "Open_Triangle", 0},
    };
    auto built = std::make_unique<DrumInstrumentMap>();
    for (const DrumInstrument& entry : kEntries) {
        // The map sorts by note whatever the order here; for a repeated note, emplace would keep
        // the first entry.
        built->emplace(static_cast<std::uint16_t>(entry.note), entry);
    }
    return built;
}

} // namespace

const DrumInstrumentMap& GetDrumInstrumentMap() {
    if (!table) {
        table = BuildTable();
    }
    return *table;
}

const DrumInstrument* FindDrumInstrument(std::int32_t note) {
    const DrumInstrumentMap& map = GetDrumInstrumentMap();
    // The cast keeps the low 16 bits: 65574 finds note 38, while -1 becomes 65535 and finds
    // nothing.
    const auto found = map.find(static_cast<std::uint16_t>(note));
    return found == map.end() ? nullptr : &found->second;
}

void DestroyDrumInstrumentMap() {
    table.reset();
}
