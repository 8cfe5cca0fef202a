#pragma once

// A hook of a context struct that whoever builds the struct must give: it has no default, so a
// designated initializer that leaves it out does not compile. A builder that truly has nothing
// to give says so with an explicit nullptr, which the view reads as "not offered". It is called
// and tested like a std::function and turns into one when a std::function is initialized from
// it by copy (a parameter, "= hook"); it holds one rather than being one, so that such a copy is
// the hook itself. A std::function made from it with parentheses, or assigned it, would wrap it
// instead, and an empty hook would pass for a set one: assign it to a Required only. It lives in
// the lowest layer because views of every layer declare their contexts with it.

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace quorvel {

template <class Signature>
class Required;

template <class R, class... Args>
class Required<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    Required() = delete;
    Required(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Required> && std::is_constructible_v<Function, F>>>
    Required(F &&f) : m_function(std::forward<F>(f))
    {
    }

    R operator()(Args... args) const { return m_function(std::forward<Args>(args)...); }
    explicit operator bool() const { return bool(m_function); }
    // One for each kind of object, so that each matches exactly as std::function's constructor
    // from a callable does, and wins over it as the function that is not a template.
    operator Function() & { return m_function; }
    operator Function() const & { return m_function; }
    operator Function() && { return std::move(m_function); }
    const Function &function() const { return m_function; }

private:
    Function m_function;
};

} // namespace quorvel
