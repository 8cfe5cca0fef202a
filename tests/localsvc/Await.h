#pragma once

// Blocking waits on tasks in tests. QCoro::waitFor of this QCoro version never returns from a
// task that throws, so the task's outcome is caught inside a task of its own and rethrown here.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace quorvel::test {

template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <class T>
QCoro::Task<Outcome<T>> captured(QCoro::Task<T> task)
{
    Outcome<T> out;
    try {
        out.value = co_await task;
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

template <class T>
T await(QCoro::Task<T> task)
{
    Outcome<T> outcome = QCoro::waitFor(captured(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

} // namespace quorvel::test
