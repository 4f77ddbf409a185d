#pragma once
// The error raised when a MIDI output cannot be opened, carrying the text shown to the user.

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string text) : message(std::move(text)) {}
    ~Exception() override = default;

    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
};

// The two texts Open raises.
inline constexpr const char* kNoMidiDeviceMessage = "MIDIデバイスが見つかりません";
inline constexpr const char* kMidiOpenFailedMessage = "MIDIデバイスのOPENに失敗しました";
