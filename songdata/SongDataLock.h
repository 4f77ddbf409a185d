#pragma once
// The song-data lock as a value, and the song fields that can be written only while it is held.
//
// Threads: the play thread reads a LockedField with SongDataMutex() held. The user-interface
// thread is its only writer: it reads it freely and writes it through Set, whose SongDataLock
// argument proves to the compiler that the lock is held.

#include <mutex>
#include <utility>

// Guards the registry, the presets, the slot maps and the song with its rows.
std::recursive_mutex& SongDataMutex();

// Holds SongDataMutex() from construction to destruction.
class SongDataLock {
public:
    SongDataLock() : lock_(SongDataMutex()) {}
    SongDataLock(const SongDataLock&) = delete;
    SongDataLock& operator=(const SongDataLock&) = delete;

private:
    std::lock_guard<std::recursive_mutex> lock_;
};

template <typename T> class LockedField {
public:
    LockedField(T value) : value_(std::move(value)) {}
    LockedField(const LockedField&) = default;
    // Only Set writes: an assignment could not show the lock.
    LockedField& operator=(const LockedField&) = delete;

    operator const T&() const { return value_; }
    const T& Get() const { return value_; }
    void Set(const SongDataLock&, T value) { value_ = std::move(value); }

private:
    T value_;
};
