// The error paths of the C++ run-time as the Windows programs link them (CxxRuntime.cpp): the
// containers' and strings' errors reach a std::exception handler with libstdc++'s message,
// the throw helpers throw the classes their callers expect, and a long message is cut, never
// written past its buffer.
#ifdef _WIN32

#include "platform/os/win32/CxxRuntime.h"

#include <gtest/gtest.h>

#include <bits/functexcept.h>

#include <functional>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// What a call threw: the class's name and what().
struct TThrown {
    std::string Type;
    std::string What;
};

// The handlers go from the most derived class outward. bad_array_new_length must come before
// bad_alloc, which it derives from. Any other std::exception is reported by its type name, and a
// call that throws nothing returns "nothing".
TThrown Catch(const std::function<void()>& call) {
    try {
        call();
    } catch (const ELibraryError& e) {
        return {"ELibraryError", e.what()};
    } catch (const std::bad_array_new_length& e) {
        return {"bad_array_new_length", e.what()};
    } catch (const std::bad_alloc& e) {
        return {"bad_alloc", e.what()};
    } catch (const std::bad_cast& e) {
        return {"bad_cast", e.what()};
    } catch (const std::bad_typeid& e) {
        return {"bad_typeid", e.what()};
    } catch (const std::bad_exception& e) {
        return {"bad_exception", e.what()};
    } catch (const std::exception& e) {
        return {typeid(e).name(), e.what()};
    }
    return {"nothing", ""};
}

}  // namespace

// Each case makes the library's own check fail. The error must arrive as ELibraryError carrying
// libstdc++'s formatted text, as in substr(5) on "abc" naming position 5 and size 3.
TEST(CxxRuntime, LibraryErrorsReachStdExceptionWithTheLibrarysMessage) {
    const std::string abc = "abc";
    const std::vector<int> empty;
    std::string grown;
    std::vector<char> big;
    // The null is read through volatile, so the string is built from it at run time.
    const char* volatile none = nullptr;
    const struct {
        const char* Name;
        std::function<void()> Call;
        const char* What;
    } cases[] = {
        {"substr past the end", [&] { (void)abc.substr(5); },
         "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"},
        {"vector::at", [&] { (void)empty.at(2); },
         "vector::_M_range_check: __n (which is 2) >= this->size() (which is 0)"},
        {"string longer than it can be", [&] { grown.reserve(grown.max_size() + 1); }, "basic_string::_M_create"},
        {"vector longer than it can be", [&] { big.reserve(big.max_size() + 1); }, "vector::reserve"},
        {"string from a null pointer", [&] { std::string s(none); },
         "basic_string: construction from null is not valid"},
    };
    for (const auto& c : cases) {
        const TThrown thrown = Catch(c.Call);
        EXPECT_EQ(thrown.Type, "ELibraryError") << c.Name;
        EXPECT_EQ(thrown.What, c.What) << c.Name;
    }
}

// Helpers named after a standard class throw that class. Helpers that take a message throw
// ELibraryError.
TEST(CxxRuntime, EveryThrowHelperThrowsWhatItsCallersCatch) {
    const struct {
        std::function<void()> Call;
        const char* Type;
    } cases[] = {
        {[] { std::__throw_bad_exception(); }, "bad_exception"},
        {[] { std::__throw_bad_alloc(); }, "bad_alloc"},
        {[] { std::__throw_bad_array_new_length(); }, "bad_array_new_length"},
        {[] { std::__throw_bad_cast(); }, "bad_cast"},
        {[] { std::__throw_bad_typeid(); }, "bad_typeid"},
        {[] { std::__throw_logic_error("logic"); }, "ELibraryError"},
        {[] { std::__throw_domain_error("domain"); }, "ELibraryError"},
        {[] { std::__throw_invalid_argument("argument"); }, "ELibraryError"},
        {[] { std::__throw_length_error("length"); }, "ELibraryError"},
        {[] { std::__throw_out_of_range("range"); }, "ELibraryError"},
        {[] { std::__throw_out_of_range_fmt("%s %zu%%", "at", size_t{7}); }, "ELibraryError"},
        {[] { std::__throw_runtime_error("runtime"); }, "ELibraryError"},
        {[] { std::__throw_range_error("range error"); }, "ELibraryError"},
        {[] { std::__throw_overflow_error("overflow"); }, "ELibraryError"},
        {[] { std::__throw_underflow_error("underflow"); }, "ELibraryError"},
    };
    for (const auto& c : cases) EXPECT_EQ(Catch(c.Call).Type, c.Type);
    // %s, %zu and %% are formatted, giving "at 7%". 4294967295 shows the size_t argument printed
    // in full as unsigned.
    EXPECT_EQ(Catch([] { std::__throw_out_of_range_fmt("%s %zu%%", "at", size_t{7}); }).What, "at 7%");
    EXPECT_EQ(Catch([] { std::__throw_out_of_range_fmt("%zu %zu", size_t{0}, size_t{4294967295u}); }).What,
              "0 4294967295");
}

// A 1000-character message keeps only as many characters as Text holds less one for the
// terminator, whether it is plain or formatted.
TEST(CxxRuntime, LongMessagesAreCutToTheBuffer) {
    const std::string longText(1000, 'x');
    const TThrown plain = Catch([&] { std::__throw_length_error(longText.c_str()); });
    EXPECT_EQ(plain.What, longText.substr(0, sizeof ELibraryError::Text - 1));
    const TThrown formatted = Catch([&] { std::__throw_out_of_range_fmt("%s: %zu", longText.c_str(), size_t{5}); });
    EXPECT_EQ(formatted.What, longText.substr(0, sizeof ELibraryError::Text - 1));
}

#endif  // _WIN32
