// TCallback<R(Args...)>: an owning, copyable callable like std::function, for the events and
// hooks of the system's own types. A callable that is trivially copyable and small (a lambda
// that captures `this` or a few pointers and references, as nearly every handler does) is kept
// inside the object and copied as bytes: its type costs one calling function and nothing more.
// Any other is kept on the heap, with one more function that copies and destroys it.
// std::function costs a managing function and the callable's type information for every one.
// Calling an empty callback throws std::bad_function_call, as std::function does.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

template <typename Signature>
class TCallback;

template <typename R, typename... Args>
class TCallback<R(Args...)> {
public:
    TCallback() noexcept = default;
    TCallback(std::nullptr_t) noexcept {}

    template <typename F, typename Fn = std::decay_t<F>,
              typename = std::enable_if_t<!std::is_same_v<Fn, TCallback> && std::is_invocable_r_v<R, Fn&, Args...>>>
    TCallback(F&& f) {
        using Given = std::remove_cvref_t<F>;  // a function itself (not a pointer) is never null
        if constexpr (std::is_pointer_v<Given> || std::is_member_pointer_v<Given> || IsCallback<Given>::value) {
            if (!f) return;  // a null function pointer is an empty callback, as in std::function
        }
        if constexpr (Inline<Fn>) {
            ::new (static_cast<void*>(FData)) Fn(std::forward<F>(f));
            FInvoke = &InvokeInline<Fn>;
        } else {
            ::new (static_cast<void*>(FData)) Fn*(new Fn(std::forward<F>(f)));
            FInvoke = &InvokeHeld<Fn>;
            FManage = &ManageHeld<Fn>;
        }
    }

    TCallback(const TCallback& other) { CopyFrom(other); }
    TCallback(TCallback&& other) noexcept { TakeFrom(other); }
    ~TCallback() { Clear(); }

    TCallback& operator=(const TCallback& other) {
        if (this != &other) {
            TCallback copy(other);
            Clear();
            TakeFrom(copy);
        }
        return *this;
    }
    TCallback& operator=(TCallback&& other) noexcept {
        if (this != &other) {
            Clear();
            TakeFrom(other);
        }
        return *this;
    }
    TCallback& operator=(std::nullptr_t) noexcept {
        Clear();
        return *this;
    }
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TCallback> &&
                                                      std::is_invocable_r_v<R, std::decay_t<F>&, Args...>>>
    TCallback& operator=(F&& f) {
        return *this = TCallback(std::forward<F>(f));
    }

    explicit operator bool() const noexcept { return FInvoke != nullptr; }
    friend bool operator==(const TCallback& c, std::nullptr_t) noexcept { return !c; }

    // The callable when it is an F (as std::function's target), else null.
    template <typename F>
    const F* target() const noexcept {
        if constexpr (Inline<F>)
            return FInvoke == &InvokeInline<F> ? std::launder(reinterpret_cast<const F*>(FData)) : nullptr;
        else
            return FInvoke == &InvokeHeld<F> ? *std::launder(reinterpret_cast<F* const*>(FData)) : nullptr;
    }

    R operator()(Args... args) const {
        if (!FInvoke) throw std::bad_function_call();
        return FInvoke(FData, std::forward<Args>(args)...);
    }

private:
    static constexpr size_t Room = 3 * sizeof(void*);
    enum TOperation { opCopy, opDestroy };
    using TInvoke = R (*)(const unsigned char* data, Args&&... args);
    using TManage = void (*)(TOperation op, unsigned char* to, const unsigned char* from);

    template <typename T>
    struct IsCallback : std::false_type {};
    template <typename S>
    struct IsCallback<TCallback<S>> : std::true_type {};
    template <typename S>
    struct IsCallback<std::function<S>> : std::true_type {};

    template <typename Fn>
    static constexpr bool Inline = sizeof(Fn) <= Room && alignof(Fn) <= alignof(void*) &&
                                   std::is_trivially_copyable_v<Fn> && std::is_trivially_destructible_v<Fn>;

    template <typename Fn>
    static R InvokeInline(const unsigned char* data, Args&&... args) {
        // The callable is called as std::function calls it: as an lvalue, not const.
        return std::invoke(*const_cast<Fn*>(std::launder(reinterpret_cast<const Fn*>(data))), std::forward<Args>(args)...);
    }
    template <typename Fn>
    static R InvokeHeld(const unsigned char* data, Args&&... args) {
        return std::invoke(**std::launder(reinterpret_cast<Fn* const*>(data)), std::forward<Args>(args)...);
    }
    template <typename Fn>
    static void ManageHeld(TOperation op, unsigned char* to, const unsigned char* from) {
        if (op == opCopy)
            ::new (static_cast<void*>(to)) Fn*(new Fn(**std::launder(reinterpret_cast<Fn* const*>(from))));
        else
            delete *std::launder(reinterpret_cast<Fn**>(to));
    }

    void CopyFrom(const TCallback& other) {
        if (other.FManage)
            other.FManage(opCopy, FData, other.FData);
        else
            std::memcpy(FData, other.FData, Room);
        FInvoke = other.FInvoke;
        FManage = other.FManage;
    }
    void TakeFrom(TCallback& other) noexcept {
        std::memcpy(FData, other.FData, Room);  // a held callable's pointer moves with the bytes
        FInvoke = other.FInvoke;
        FManage = other.FManage;
        other.FInvoke = nullptr;
        other.FManage = nullptr;
    }
    void Clear() noexcept {
        if (FManage) FManage(opDestroy, FData, nullptr);
        FInvoke = nullptr;
        FManage = nullptr;
    }

    alignas(void*) unsigned char FData[Room] = {};
    TInvoke FInvoke = nullptr;
    TManage FManage = nullptr;
};
