#pragma once

// Plain fields that one thread writes whole while another reads them (settings mirrors, tables
// the audio thread consults): each access is a relaxed atomic one, so a reader sees either the
// old or the new value and the compiler keeps every access.
template <typename T>
inline T relaxedLoad (const T& field) noexcept
{
    T value;
    __atomic_load (&field, &value, __ATOMIC_RELAXED);
    return value;
}

template <typename T>
inline void relaxedStore (T& field, T value) noexcept
{
    __atomic_store (&field, &value, __ATOMIC_RELAXED);
}
