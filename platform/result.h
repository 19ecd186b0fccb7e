// Result<T>: a value or the reason it could not be had, for calls where the world can fail.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace kor {

// Why an operation failed: a text for people and an optional code for callers
// that select on it (errno, a WinINet-style code, a Win32 error number...).
struct Error {
    std::string message;
    int code = 0;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T v) : m_v(std::move(v)) {}  // NOLINT: implicit on purpose
    Result(Error error) : m_v(std::move(error)) {}  // NOLINT

    static Result Fail(std::string message, int code = 0) { return Result(Error{std::move(message), code}); }

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok() && "Result::value() on a failure"); return std::get<0>(m_v); }
    const T& value() const& { assert(ok() && "Result::value() on a failure"); return std::get<0>(m_v); }
    T&& value() && { assert(ok() && "Result::value() on a failure"); return std::get<0>(std::move(m_v)); }
    T value_or(T fallback) const { return ok() ? std::get<0>(m_v) : std::move(fallback); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    const Error& error() const { assert(!ok() && "Result::error() on a success"); return std::get<1>(m_v); }

private:
    std::variant<T, Error> m_v;
};

// Result<void>: success or an Error.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}  // NOLINT

    static Result Fail(std::string message, int code = 0) { return Result(Error{std::move(message), code}); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { assert(m_failed && "Result::error() on a success"); return m_error; }

private:
    Error m_error;
    bool m_failed = false;
};

using Status = Result<void>;

}  // namespace kor
