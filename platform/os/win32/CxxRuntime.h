// The error a library function of the C++ run-time throws in the Windows programs where
// libstdc++ would throw std::logic_error or one of its kin (CxxRuntime.cpp says why).
#pragma once

#include <exception>

class ELibraryError : public std::exception {
public:
    explicit ELibraryError(const char* message);
    const char* what() const noexcept override;
    // The message, cut to the buffer: no allocation on the way to the handler.
    char Text[256];
};
