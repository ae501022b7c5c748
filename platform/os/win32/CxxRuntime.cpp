// The error paths of the statically linked C++ run-time, written small for the Windows
// programs. Two members of libstdc++ bring far more than they do when they are linked in:
//  - the default terminate handler (vterminate.o) names the uncaught exception's type through
//    the name demangler and MinGW's own printf: 80 KB of setup.exe for a line on a standard
//    error stream that a GUI program does not even have;
//  - the helpers through which the containers and strings throw their logic and range errors
//    (functexcept.o) construct std::logic_error and its kin, whose message is a copy-on-write
//    string: that brings the copy-on-write std::string, with it std::random_device and the
//    library's whole std::string instantiation: 78 KB more.
// The symbols are defined here, so the linker takes them from this unit and never pulls those
// members. Every one of the fifteen helpers of functexcept.o is here: were one missing, the
// member would come back for it and the link would fail on the duplicates, not grow quietly.
// What changes for a program:
//  - a library error (a substr past the end, a vector asked for more than it can hold) throws
//    ELibraryError, a std::exception whose what() is the message libstdc++ would give; every
//    handler of the system catches std::exception, none catches std::logic_error by name;
//  - the memory, cast and type errors throw the standard classes, as before;
//  - an exception that nobody catches writes "terminate called after throwing an instance of
//    'TYPE'" (the type's mangled name) and its what() to the standard error stream, and the
//    program aborts, as before.
// Windows builds only: on Linux the run-time is a shared library, and these names defined in
// a program would take the place of the library's own inside the library too.
#include "platform/os/win32/CxxRuntime.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

#include <bits/functexcept.h>
#include <cxxabi.h>

ELibraryError::ELibraryError(const char* message) {
    std::strncpy(Text, message, sizeof Text - 1);
    Text[sizeof Text - 1] = '\0';
}

const char* ELibraryError::what() const noexcept { return Text; }

namespace {

// The forms libstdc++ writes its range messages with: %s, %zu and %%. The text is cut to the
// buffer; a form it does not know is copied as it stands.
void FormatLibraryMessage(char* out, size_t size, const char* format, va_list args) {
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < size) out[n++] = c;
    };
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            for (const char* s = va_arg(args, const char*); *s; ++s) put(*s);
            ++p;
        } else if (p[0] == '%' && p[1] == 'z' && p[2] == 'u') {
            char digits[24];
            int count = 0;
            size_t value = va_arg(args, size_t);
            do {
                digits[count++] = static_cast<char>('0' + value % 10);
                value /= 10;
            } while (value != 0);
            while (count > 0) put(digits[--count]);
            p += 2;
        } else if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else {
            put(*p);
        }
    }
    out[n] = '\0';
}

}  // namespace

namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* message) { throw ELibraryError(message); }
void __throw_domain_error(const char* message) { throw ELibraryError(message); }
void __throw_invalid_argument(const char* message) { throw ELibraryError(message); }
void __throw_length_error(const char* message) { throw ELibraryError(message); }
void __throw_out_of_range(const char* message) { throw ELibraryError(message); }
void __throw_runtime_error(const char* message) { throw ELibraryError(message); }
void __throw_range_error(const char* message) { throw ELibraryError(message); }
void __throw_overflow_error(const char* message) { throw ELibraryError(message); }
void __throw_underflow_error(const char* message) { throw ELibraryError(message); }

void __throw_out_of_range_fmt(const char* format, ...) {
    char text[sizeof ELibraryError::Text];
    va_list args;
    va_start(args, format);
    FormatLibraryMessage(text, sizeof text, format, args);
    va_end(args);
    throw ELibraryError(text);
}

}  // namespace std

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    static bool terminating = false;
    if (terminating) {
        std::fputs("terminate called recursively\n", stderr);
        std::abort();
    }
    terminating = true;
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        std::fputs("terminate called after throwing an instance of '", stderr);
        const char* name = type->name();
        std::fputs(name[0] == '*' ? name + 1 : name, stderr);
        std::fputs("'\n", stderr);
        try {
            throw;
        } catch (const std::exception& e) {
            std::fputs("  what():  ", stderr);
            std::fputs(e.what(), stderr);
            std::fputs("\n", stderr);
        } catch (...) {
        }
    } else {
        std::fputs("terminate called without an active exception\n", stderr);
    }
    std::abort();
}

}  // namespace __gnu_cxx
